// For tests: keep a picture of the screen when a test fails, so that the
// failure can be looked at. Header-only; include it from GoogleTest files.
//
//   Session s(options, entry);
//   DumpScreenOnFailure dump(s);   // declared after the session
//
// Pictures go to $TEST_OUTPUT_DIR, else test-screens/ under the working
// directory (the build's tests folder when run by ctest), named after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/headless/harness.h"

namespace platform::headless {

inline std::filesystem::path ScreenDumpDir() {
  if (const char* dir = std::getenv("TEST_OUTPUT_DIR"); dir && *dir) return dir;
  return std::filesystem::current_path() / "test-screens";
}

// Writes the screen now if the running test has failed so far; returns the path or empty.
inline std::filesystem::path DumpScreenIfFailed(const Session& session, const std::string& label = {}) {
  if (!::testing::Test::HasFailure()) return {};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screen";
  for (char& c : name)
    if (c == '/' || c == ' ') c = '_';
  if (!label.empty()) name += "-" + label;
  auto path = ScreenDumpDir() / (name + ".png");
  if (!session.SavePng(path)) return {};
  std::fprintf(stderr, "screen of the failed test: %s\n", path.string().c_str());
  return path;
}

class DumpScreenOnFailure {
 public:
  explicit DumpScreenOnFailure(const Session& session, std::string label = {})
      : session_(session), label_(std::move(label)) {}
  ~DumpScreenOnFailure() { DumpScreenIfFailed(session_, label_); }
  DumpScreenOnFailure(const DumpScreenOnFailure&) = delete;
  DumpScreenOnFailure& operator=(const DumpScreenOnFailure&) = delete;

 private:
  const Session& session_;
  std::string label_;
};

}  // namespace platform::headless
