// The all-or-nothing writer, in both of its forms (an unnamed temporary
// file, and the hidden named one of file systems without unnamed files).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/host_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class HostFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ors-hostfile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::vector<std::string> Names(const fs::path& dir) const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path root_;
};

TEST_P(HostFile, NamedOnlyWhenWholeAndNeverOverWhatIsThere) {
  fs::path dir = root_ / "made" / "here";
  std::string path;
  {
    HostFileWriter w;
    w.unnamed = GetParam();
    ASSERT_TRUE(w.Open(dir.string())) << w.why();
    ASSERT_TRUE(w.Write("first "));
    // Nothing is visible under any name before the commit (a hidden
    // temporary may be, never a final name).
    for (const auto& n : Names(dir)) EXPECT_EQ(n[0], '.') << n;
    ASSERT_TRUE(w.Write("job"));
    ASSERT_TRUE(w.Commit("job", ".txt", path)) << w.why();
  }
  EXPECT_EQ(path, (dir / "job.txt").string());
  EXPECT_EQ(Read(path), "first job");
  // Taken names: a file, a folder, a dangling link; each is passed by.
  fs::create_directory(dir / "job-2.txt");
  fs::create_symlink(root_ / "outside", dir / "job-3.txt");
  HostFileWriter w;
  w.unnamed = GetParam();
  ASSERT_TRUE(w.Open(dir.string()));
  ASSERT_TRUE(w.Write("second"));
  ASSERT_TRUE(w.Commit("job", ".txt", path)) << w.why();
  EXPECT_EQ(path, (dir / "job-4.txt").string());
  EXPECT_EQ(Read(dir / "job.txt"), "first job");
  EXPECT_EQ(Read(path), "second");
  EXPECT_FALSE(fs::exists(root_ / "outside"));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"job-2.txt", "job-3.txt", "job-4.txt", "job.txt"}));
}

TEST_P(HostFile, WhatIsNotCommittedLeavesNothing) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    {
      HostFileWriter w;
      w.unnamed = GetParam();
      ASSERT_TRUE(w.Open(root_.string()));
      ASSERT_TRUE(w.Write("half"));
      if (way == 1) w.Discard();
      if (way == 2) {
        // A name that cannot be given: its folder does not exist.
        std::string path;
        EXPECT_FALSE(w.Commit("no/such/x", ".txt", path));
        EXPECT_EQ(path, "");
        EXPECT_NE(w.why().find("No such file or directory"), std::string::npos) << w.why();
      }
    }  // way 0: the writer simply goes away
    EXPECT_TRUE(Names(root_).empty()) << Names(root_)[0];
  }
}

TEST_P(HostFile, AFolderThatCannotBeMadeIsTheReason) {
  std::ofstream(root_ / "file") << "x";
  HostFileWriter w;
  w.unnamed = GetParam();
  EXPECT_FALSE(w.Open((root_ / "file" / "sub").string()));
  EXPECT_EQ(w.why(), (root_ / "file" / "sub").string() + ": Not a directory");
  EXPECT_FALSE(w.Write("x"));
  // The folder named is itself a file (--print-dir=FILE): said so, not "File exists".
  HostFileWriter v;
  v.unnamed = GetParam();
  EXPECT_FALSE(v.Open((root_ / "file").string()));
  EXPECT_EQ(v.why(), (root_ / "file").string() + ": Not a directory");
}

INSTANTIATE_TEST_SUITE_P(Forms, HostFile, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Unnamed" : "HiddenName"; });

}  // namespace
}  // namespace platform
