// Runs a test body with a machine of the given adapter current, and fails
// the test when the body did not run to its end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/machine.h"

namespace platform {

inline void OnMachine(const std::function<void(Machine&)>& body, const std::string& adapter = "VGA") {
  HostSettings s;
  s.dir = "/nonexistent";
  s.adapter = adapter;
  Machine m(s, nullptr);
  bool ran = false;
  const RunResult r = RunProgram(m, [&] {
    body(m);
    ran = true;
  });
  EXPECT_TRUE(ran) << "the body ended early: exit code " << r.exitCode;
}

}  // namespace platform
