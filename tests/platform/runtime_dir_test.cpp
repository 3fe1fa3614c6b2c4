// The per-window folders under the runtime folder: made private, removed at
// the end, and what a killed run left removed by the next start, but never
// a live window's folder nor anything a link points to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/host/runtime_dir.h"
#include "tests/platform/runtime_fixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class RuntimeDir : public RuntimeFolderTest {
 protected:
  // A pid that was a process a moment ago and is none now.
  static pid_t DeadPid() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
  }
};

TEST_F(RuntimeDir, LeftoversOfGoneProcessesOnly) {
  std::string why;
  const fs::path base = runtime::BaseFolder(why);
  ASSERT_EQ(base, run_ / "orvane") << why;
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "mine";

  // A live process of another pid namespace holds its folder's lock though
  // its pid means nothing here: a child stands in for it.
  const std::string lockedName = std::to_string(DeadPid()) + "-leafmere";
  fs::create_directories(base / lockedName);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open((base / lockedName).c_str(), O_RDONLY | O_DIRECTORY);
    flock(fd, LOCK_EX);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  struct Case {
    const char* what;
    std::string name;
    std::function<void(const fs::path&)> make;
    bool removed;
  };
  auto folderWithSwapFile = [](const fs::path& p) {
    fs::create_directories(p / "drive-c");
    std::ofstream(p / "drive-c" / "VMCDTMP.TMP") << "swap";
  };
  const Case cases[] = {
      {"a killed run's folder", std::to_string(DeadPid()) + "-veltmoor", folderWithSwapFile, true},
      {"a live process's folder", std::to_string(getppid()) + "-veltmoor", folderWithSwapFile, false},
      {"a locked folder", lockedName, nullptr, false},
      {"a link named like a folder: the link goes, not its target", std::to_string(DeadPid()) + "-veltmoor",
       [&](const fs::path& p) { fs::create_directory_symlink(outside, p); }, true},
      {"a link inside a leftover: the folder goes, not the target", std::to_string(DeadPid()) + "-veltmoor",
       [&](const fs::path& p) {
         fs::create_directories(p / "drive-c");
         fs::create_symlink(outside / "keep.txt", p / "drive-c" / "VMCDTMP.TMP");
       },
       true},
      {"not a process's folder", "locks", [](const fs::path& p) { fs::create_directories(p); }, false},
  };
  for (const Case& k : cases)
    if (k.make) k.make(base / k.name);
  int expected = 0;
  for (const Case& k : cases) expected += k.removed;
  EXPECT_EQ(runtime::RemoveLeftovers(base), expected);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(fs::exists(fs::symlink_status(base / k.name)), !k.removed);
  }
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(RuntimeDir, AKilledWindowsFolderGoesAtTheNextStart) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t window = fork();
  if (window == 0) {
    std::string why;
    std::string c = runtime::PrivateDriveC("veltmoor", why);
    std::string line = c + "\n";
    (void)!write(pipefd[1], line.data(), line.size());
    pause();
    _exit(0);
  }
  std::string path;
  char ch;
  while (read(pipefd[0], &ch, 1) == 1 && ch != '\n') path += ch;
  close(pipefd[0]);
  close(pipefd[1]);
  ASSERT_FALSE(path.empty());
  const fs::path folder = fs::path(path).parent_path();
  EXPECT_EQ(folder.filename(), std::to_string(window) + "-veltmoor");
  std::ofstream(fs::path(path) / "VMCDTMP.TMP") << "swap";

  // While that window lives, another one's start leaves its folder alone and
  // makes one of its own.
  std::string why;
  const std::string mine = runtime::PrivateDriveC("veltmoor", why);
  ASSERT_FALSE(mine.empty()) << why;
  EXPECT_NE(fs::path(mine).parent_path(), folder);
  EXPECT_TRUE(fs::exists(fs::path(path) / "VMCDTMP.TMP"));
  EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);

  kill(window, SIGKILL);
  waitpid(window, nullptr, 0);
  EXPECT_EQ(runtime::RemoveLeftovers(run_ / "orvane"), 1);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(mine));

  // The end of this run takes its own folder with it.
  runtime::RemoveProcessFolder();
  EXPECT_FALSE(fs::exists(fs::path(mine).parent_path()));
}

TEST_F(RuntimeDir, WithoutARuntimeFolderThePrivateOneUnderTmp) {
  // $XDG_RUNTIME_DIR naming no folder counts as unset.
  setenv("XDG_RUNTIME_DIR", (root_ / "missing").c_str(), 1);
  std::string why;
  std::string base = runtime::BaseFolder(why);
  EXPECT_EQ(base, "/tmp/orvane-" + std::to_string(getuid())) << why;
  if (!base.empty()) {
    EXPECT_EQ(fs::status(base).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

// A runtime folder that cannot hold ours is said, with where ours goes
// instead; an unset one is the normal case of a session without one.
TEST_F(RuntimeDir, AnUnusableRuntimeFolderIsSaid) {
  fs::create_directories(root_ / "real");
  fs::create_symlink(root_ / "real", root_ / "link");
  std::ofstream(root_ / "file") << "";
  const std::string tmp = "/tmp/orvane-" + std::to_string(getuid());
  struct Case {
    std::string value;
    std::string problem;  // empty: used as it is
  };
  for (const Case& c : std::initializer_list<Case>{{run_.string(), ""},
                                                   {(root_ / "missing").string(), "does not exist"},
                                                   {(root_ / "file").string(), "is a file, not a folder"},
                                                   {(root_ / "link").string(), "is a symbolic link"},
                                                   {"run/user", "is not an absolute path"}}) {
    EXPECT_EQ(runtime::RuntimeDirProblem(c.value.c_str()), c.problem) << c.value;
    const std::string note = runtime::RuntimeDirNote(c.value.c_str());
    if (c.problem.empty()) {
      EXPECT_EQ(runtime::BaseFolderName(c.value.c_str()), c.value + "/orvane");
      EXPECT_EQ(note, "") << c.value;
    } else {
      EXPECT_EQ(runtime::BaseFolderName(c.value.c_str()), tmp) << c.value;
      EXPECT_EQ(note, "XDG_RUNTIME_DIR " + c.value + " " + c.problem +
                          "; the runtime folder (drive C:, a second window's state files) is " + tmp);
    }
  }
  EXPECT_EQ(runtime::RuntimeDirNote(nullptr), "");
  EXPECT_EQ(runtime::RuntimeDirNote(""), "");
}

}  // namespace
}  // namespace platform
