// Two windows on one data set: the lock of its state files, and the private
// view the second window runs on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/host/datalocation.h"
#include "platform/host/runtime_dir.h"
#include "platform/host/state_guard.h"
#include "tests/platform/runtime_fixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const StateFiles kMagazine{{"VMRUN.INI", "VM.INI"}, "VMRUN.INI"};

class StateGuardTest : public RuntimeFolderTest {
 protected:
  void SetUp() override {
    RuntimeFolderTest::SetUp();
    data_ = root_ / "issue";
    fs::create_directories(data_);
    Write(data_ / "ARTICLES.VMX", "index");
    Write(data_ / "VMRUN.INI", "");
    Write(data_ / "vm.ini", "18000\r\n");
  }
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string ReadFrom(DataLocation& d, const std::string& name) {
    int fd = -1;
    if (d.Open(name, O_RDONLY, 0, fd) != 0) return "(cannot open)";
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
  }
  static bool Named(DataLocation& d, const std::string& name) {
    auto names = d.Names();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  std::shared_ptr<DataLocation> Folder() { return OpenFolderLocation(data_.string(), false, nullptr); }

  fs::path data_;
};

TEST_F(StateGuardTest, TheLockIsTheFoldersHoweverItIsNamed) {
  fs::create_symlink(data_, root_ / "link");
  fs::create_directories(root_ / "sub");
  FolderLock first, second;
  std::string holder, why;
  ASSERT_EQ(first.Take(data_.string(), holder, why), FolderLock::Result::Taken) << why;
  // Another open of the same folder, by a link or a longer way round, is
  // refused as another process would be.
  for (const fs::path& other : {root_ / "link", root_ / "sub" / ".." / "issue"}) {
    EXPECT_EQ(second.Take(other.string(), holder, why), FolderLock::Result::Held) << other;
    EXPECT_EQ(holder, std::to_string(getpid())) << other;
  }
  first.Release();
  EXPECT_EQ(second.Take((root_ / "link").string(), holder, why), FolderLock::Result::Taken) << why;
  // Nothing was written for the lock.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_), {}), 3);
}

TEST_F(StateGuardTest, AMissingFolderIsMadeAndGoesAgainWhenNothingWasWritten) {
  const fs::path unused = root_ / "state" / "veltmoor" / "overlays" / "a";
  const fs::path written = root_ / "state" / "veltmoor" / "overlays" / "b";
  FolderLock a, b;
  std::string holder, why;
  ASSERT_EQ(a.Take(unused.string(), holder, why), FolderLock::Result::Taken) << why;
  ASSERT_EQ(b.Take(written.string(), holder, why), FolderLock::Result::Taken) << why;
  EXPECT_EQ(fs::status(unused).permissions() & fs::perms::all, fs::perms::owner_all);
  Write(written / "VM.INI", "6000\r\n");
  a.Release();
  EXPECT_FALSE(fs::exists(unused));
  b.Release();
  EXPECT_TRUE(fs::exists(written / "VM.INI"));
  // A folder that was there before is never removed, empty or not.
  fs::create_directories(root_ / "empty");
  ASSERT_EQ(a.Take((root_ / "empty").string(), holder, why), FolderLock::Result::Taken) << why;
  a.Release();
  EXPECT_TRUE(fs::is_directory(root_ / "empty"));
  // A file where the folder goes: a failure with its name and reason.
  Write(root_ / "file", "");
  EXPECT_EQ(a.Take((root_ / "file").string(), holder, why), FolderLock::Result::Failed);
  EXPECT_NE(why.find("file: Not a directory"), std::string::npos) << why;
}

TEST_F(StateGuardTest, ThePrivateViewKeepsTheSharedFilesWhole) {
  fs::create_directories(root_ / "own");
  std::string why;
  auto view =
      MakePrivateStateView(Folder(), OpenFolderLocation((root_ / "own").string(), false, nullptr), kMagazine, why);
  ASSERT_TRUE(view) << why;
  // The other window's live marker is not seen; its sound setting is, as a copy.
  DataEntry e;
  EXPECT_FALSE(view->Find("VMRUN.INI", e));
  EXPECT_FALSE(Named(*view, "VMRUN.INI"));
  EXPECT_TRUE(Named(*view, "vm.ini"));
  EXPECT_EQ(ReadFrom(*view, "vm.ini"), "18000\r\n");
  EXPECT_EQ(ReadFrom(*view, "ARTICLES.VMX"), "index");
  const std::vector<std::string> names = view->Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "ARTICLES.VMX"), 1);

  // What the magazine does at its start and end, in the view.
  int fd = -1;
  ASSERT_EQ(view->Open("VMRUN.INI", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd), 0);
  close(fd);
  ASSERT_EQ(view->Open("vm.ini", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd), 0);
  ASSERT_EQ(write(fd, "6000\r\n", 6), 6);
  close(fd);
  EXPECT_EQ(view->Erase("VMRUN.INI"), 0);
  EXPECT_EQ(view->Erase("vm.ini"), 0);
  // None of it reached the shared folder.
  EXPECT_TRUE(fs::exists(data_ / "VMRUN.INI"));
  EXPECT_EQ(Read(data_ / "vm.ini"), "18000\r\n");
  EXPECT_TRUE(fs::is_empty(root_ / "own"));
}

TEST_F(StateGuardTest, TheSecondWindowGetsCopiesAndSaysSo) {
  auto first = std::make_unique<StateGuard>();
  StateGuard second, third, fourth;
  std::string line;
  auto data = Folder();
  EXPECT_EQ(first->Guard(data, kMagazine, "veltmoor", line), data);
  EXPECT_TRUE(first->holder());
  EXPECT_EQ(line, "");

  auto other = Folder();
  auto view = second.Guard(other, kMagazine, "veltmoor", line);
  ASSERT_TRUE(view);
  EXPECT_NE(view, other);
  EXPECT_FALSE(second.holder());
  EXPECT_NE(line.find("another veltmoor (pid " + std::to_string(getpid()) + ")"), std::string::npos) << line;
  EXPECT_NE(line.find("copies of its own"), std::string::npos) << line;
  DataEntry e;
  EXPECT_FALSE(view->Find("VMRUN.INI", e));
  EXPECT_EQ(view->Erase("vm.ini"), 0);
  EXPECT_EQ(Read(data_ / "vm.ini"), "18000\r\n");

  // Another data set is not guarded by this one's lock; a program with no
  // state files takes none.
  fs::create_directories(root_ / "other-issue");
  auto elsewhere = OpenFolderLocation((root_ / "other-issue").string(), false, nullptr);
  EXPECT_EQ(third.Guard(elsewhere, kMagazine, "veltmoor", line), elsewhere);
  EXPECT_TRUE(third.holder());
  auto plain = Folder();
  StateGuard books;
  EXPECT_EQ(books.Guard(plain, StateFiles{}, "leafmere", line), plain);
  EXPECT_FALSE(books.holder());

  // Another runtime folder, or none, meets the same lock.
  const std::string run2 = (root_ / "run2").string();
  for (const char* runtimeDir : {run2.c_str(), static_cast<const char*>(nullptr)}) {
    if (runtimeDir) {
      fs::create_directories(runtimeDir);
      setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    runtime::RemoveProcessFolder();
    StateGuard elsewhereToo;
    auto copies = elsewhereToo.Guard(Folder(), kMagazine, "veltmoor", line);
    EXPECT_FALSE(elsewhereToo.holder()) << (runtimeDir ? runtimeDir : "no runtime folder");
    EXPECT_NE(line.find("copies of its own"), std::string::npos) << line;
  }
  runtime::RemoveProcessFolder();

  // Once the first window has ended, the next one holds the lock again.
  first.reset();
  auto again = Folder();
  EXPECT_EQ(fourth.Guard(again, kMagazine, "veltmoor", line), again);
  EXPECT_TRUE(fourth.holder());
}

}  // namespace
}  // namespace platform
