// The host's file services as the host files (print jobs, screen shots) and
// the export both use them: the same environment gives both the same
// reason, named truly, and leaves nothing under a final name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/datalocation.h"
#include "platform/host/file_services.h"
#include "platform/host/host_file.h"
#include "platform/host/staged_output.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Root {
 public:
  Root() {
    char tmpl[] = "/tmp/ors-services-XXXXXX";
    path_ = mkdtemp(tmpl) ? tmpl : "";
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Environment {
  const char* name;
  int error;  // what both must say
  bool mounts;
  // Makes the environment under root (in a child process of its own);
  // returns the folder the files go to.
  std::function<fs::path(const fs::path& root)> make;
};

const std::string kMegabyte(1 << 20, 'x');

// What each service said and what was left under a final name.
struct Said {
  std::string writer, staged, left;
};

Said InChild(const Environment& e, const fs::path& root) {
  Said said;
  const fs::path folder = e.make(root);
  {
    HostFileWriter w;
    std::string path;
    if (w.Open(folder.string()) && w.Write(kMegabyte) && w.Commit("job", ".pdf", path)) said.writer = "written";
    if (said.writer.empty()) said.writer = w.why();
  }
  {
    OutputPlace place;
    PlaceError kind;
    std::string error = LocateOutput((folder / "out.pdf").string(), {}, false, false, place, kind);
    if (error.empty()) {
      StagedOutput out(place, "test", "pdf");
      error = out.Start();
      if (error.empty()) error = out.PutWhole(kMegabyte);
      if (error.empty()) error = out.Commit();
    }
    said.staged = error.empty() ? "written" : error;
  }
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(folder, ec)) said.left += f.path().filename().string() + " ";
  return said;
}

// body's lines, run in a child of its own (in a mount namespace of its own
// when asked): its limits and mounts end with it. False with skipped set
// when no mount namespace can be had.
bool Apart(bool mounts, const std::function<std::string()>& body, std::vector<std::string>& lines,
           std::string& skipped) {
  int pipe[2];
  if (::pipe(pipe) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    std::string text;
    if (mounts && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
      text = std::string("skip\n") + std::strerror(errno);
    else
      text = "ran\n" + body();
    (void)!write(pipe[1], text.data(), text.size());
    _exit(0);
  }
  close(pipe[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  lines.clear();
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  lines.push_back(text.substr(at));
  if (lines[0] == "skip") {
    skipped = lines.size() > 1 ? lines[1] : "?";
    return false;
  }
  return lines[0] == "ran";
}

bool RunApart(const Environment& e, const fs::path& root, Said& said, std::string& skipped) {
  std::vector<std::string> lines;
  const bool ran = Apart(
      e.mounts,
      [&] {
        const Said s = InChild(e, root);
        return s.writer + "\n" + s.staged + "\n" + s.left;
      },
      lines, skipped);
  if (!ran) return !skipped.empty();
  if (lines.size() < 4) return false;
  said = {lines[1], lines[2], lines[3]};
  return true;
}

class FileServices : public ::testing::TestWithParam<Environment> {};
// Named by its case, not by its bytes.
void PrintTo(const Environment& c, std::ostream* os) { *os << c.name; }

TEST_P(FileServices, TheHostFilesAndTheExportSayTheSameTrueReason) {
  const Environment& e = GetParam();
  Root root;
  ASSERT_FALSE(root.path().empty());
  Said said;
  std::string skipped;
  ASSERT_TRUE(RunApart(e, root.path(), said, skipped));
  if (!skipped.empty()) GTEST_SKIP() << "no mount namespace here: " << skipped;
  const std::string words = std::strerror(e.error);
  EXPECT_NE(said.writer.find(words), std::string::npos) << said.writer;
  EXPECT_NE(said.staged.find(words), std::string::npos) << said.staged;
  EXPECT_EQ(said.left, "");
}

void MountTmpfs(const fs::path& at, const char* options, unsigned long flags) {
  fs::create_directories(at);
  if (mount("tmpfs", at.c_str(), "tmpfs", flags, options) != 0) _exit(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileServices,
                         ::testing::Values(Environment{"AFolderOnTheWayIsAFile", ENOTDIR, false,
                                                       [](const fs::path& root) {
                                                         std::ofstream(root / "file") << "x";
                                                         return root / "file" / "sub";
                                                       }},
                                           Environment{"NoDescriptorLeft", EMFILE, false,
                                                       [](const fs::path& root) {
                                                         fs::create_directories(root / "out");
                                                         // The next descriptor is the last one allowed.
                                                         const int next = dup(0);
                                                         close(next);
                                                         const rlimit few{rlim_t(next), rlim_t(next)};
                                                         setrlimit(RLIMIT_NOFILE, &few);
                                                         return root / "out";
                                                       }},
                                           Environment{"AFileSizeLimit", EFBIG, false,
                                                       [](const fs::path& root) {
                                                         fs::create_directories(root / "out");
                                                         signal(SIGXFSZ, SIG_IGN);
                                                         const rlimit small{rlim_t(4096), rlim_t(4096)};
                                                         setrlimit(RLIMIT_FSIZE, &small);
                                                         return root / "out";
                                                       }},
                                           Environment{"AFullFileSystem", ENOSPC, true,
                                                       [](const fs::path& root) {
                                                         MountTmpfs(root / "full", "size=256k", 0);
                                                         return root / "full";
                                                       }},
                                           Environment{"AReadOnlyFileSystem", EROFS, true,
                                                       [](const fs::path& root) {
                                                         MountTmpfs(root / "ro", "size=256k", MS_RDONLY);
                                                         return root / "ro";
                                                       }}),
                         [](const ::testing::TestParamInfo<Environment>& p) { return p.param.name; });

// A read-only state home: the overlay folder cannot be made, and the line
// says why (not what a later look at the path found).
TEST(FileServiceHelpers, AReadOnlyStateHomeIsSaidAsSuch) {
  Root root;
  const fs::path& r = root.path();
  fs::create_directories(r / "data");
  std::ofstream(r / "data" / "ARTICLES.VMX") << "x";
  std::vector<std::string> lines;
  std::string skipped;
  const bool ran = Apart(
      true,
      [&] {
        fs::create_directories(r / "state");
        if (mount("tmpfs", (r / "state").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) return std::string("no tmpfs");
        std::string told;
        DataLocationOptions o;
        o.path = (r / "data").string();
        o.programName = "veltmoor";
        o.readOnly = true;
        o.stateDir = (r / "state").string();
        o.tell = [&](const std::string& line) { told += line + " "; };
        DataLocationResult opened = OpenDataLocation(o);
        if (!opened.location) return opened.error;
        int fd = -1;
        opened.location->Open("VMRUN.INI", O_WRONLY | O_CREAT | O_TRUNC, 0644, fd);
        if (fd >= 0) close(fd);
        return told;
      },
      lines, skipped);
  if (!skipped.empty()) GTEST_SKIP() << "no mount namespace here: " << skipped;
  ASSERT_TRUE(ran);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[1].find("cannot make the state folder"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(std::strerror(EROFS)), std::string::npos) << lines[1];
}

// The small services, one meaning each.
TEST(FileServiceHelpers, EachHasOneMeaning) {
  Root root;
  const fs::path& r = root.path();
  fs::create_directories(r / "real");
  fs::create_directory_symlink(r / "real", r / "link");

  // A link to a folder is a folder for the user's folders, never for private ones.
  EXPECT_TRUE(MakeFolders((r / "link").string()));
  errno = 0;
  EXPECT_FALSE(MakePrivateFolders((r / "link").string()));
  EXPECT_EQ(errno, ENOTDIR);
  ASSERT_TRUE(MakePrivateFolders((r / "private" / "state").string()));
  EXPECT_EQ(fs::status(r / "private" / "state").permissions() & fs::perms::all, fs::perms::owner_all);

  // A tree is removed without following the links in it.
  fs::create_directories(r / "tree" / "sub");
  std::ofstream(r / "real" / "keep") << "keep";
  fs::create_directory_symlink(r / "real", r / "tree" / "sub" / "out");
  EXPECT_TRUE(RemoveTree((r / "tree").string()));
  EXPECT_FALSE(fs::exists(r / "tree"));
  EXPECT_TRUE(fs::exists(r / "real" / "keep"));
  EXPECT_TRUE(RemoveTree((r / "none").string()));

  // A full device is said as such.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full >= 0) {
    errno = 0;
    EXPECT_FALSE(WriteAll(full, "bytes"));
    EXPECT_EQ(errno, ENOSPC);
    close(full);
  }

  // Three ways of naming a path, three names.
  EXPECT_EQ(RealPath((r / "link" / ".." / "link").string()), (r / "real").string());
  EXPECT_EQ(RealPath((r / "nothing").string()), "");
  EXPECT_EQ(RealPathOrAsGiven((r / "nothing").string()), (r / "nothing").string());
  EXPECT_EQ(AbsolutePath("/a/../b"), "/a/../b");
  EXPECT_EQ(AbsolutePath("./x"), fs::current_path().string() + "/x");

  // Identity by device and inode, through links, walking up.
  FileId real;
  ASSERT_TRUE(IdOf((r / "real").string(), real));
  fs::create_directories(r / "real" / "deep" / "er");
  EXPECT_TRUE(AtOrBelow((r / "link" / "deep" / "er").string(), real));
  EXPECT_TRUE(AtOrBelow((r / "link").string(), real));
  EXPECT_FALSE(AtOrBelow(r.string(), real));
}

}  // namespace
}  // namespace platform
