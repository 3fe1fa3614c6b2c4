// A test with a private runtime folder ($XDG_RUNTIME_DIR, made under a
// temporary root) and this process's own folder in it removed at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/runtime_dir.h"

namespace platform {

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "ors-runtime-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    root_ = t;
    run_ = root_ / "run";
    std::filesystem::create_directories(run_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
  }
  void TearDown() override {
    runtime::RemoveProcessFolder();
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_, run_;

 private:
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace platform
