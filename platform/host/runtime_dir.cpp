// Per-process folders under the user's runtime folder.
#include "platform/host/runtime_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/file_services.h"

namespace platform::runtime {

namespace {

struct Made {
  std::string path;
  int fd = -1;  // the folder, flock'ed while we live
  pid_t pid = 0;
};

Made& Ours() {
  static Made made;
  return made;
}

// A folder we may keep private things in: a real folder (not a link), ours, 0700.
std::string CheckPrivate(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link; refusing it";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != getuid()) return path + " belongs to another user; refusing it";
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
    return "cannot make " + path + " private: " + std::strerror(errno);
  return {};
}

std::string MakePrivate(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "cannot make " + path + ": " + std::strerror(errno);
  return CheckPrivate(path);
}

// The pid a per-process folder's name begins with ("12345-veltmoor"), or 0.
pid_t PidOf(const std::string& name) {
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9 || digits + 1 >= name.size() || name[digits] != '-') return 0;
  return static_cast<pid_t>(std::strtol(name.substr(0, digits).c_str(), nullptr, 10));
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// True when nobody holds the folder's lock; the lock is then ours (fd kept
// open in held) until the caller closes it.
bool LockFree(const std::string& path, int& held) {
  held = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return false;
  if (flock(held, LOCK_EX | LOCK_NB) == 0) return true;
  close(held);
  held = -1;
  return false;
}

}  // namespace

std::string RuntimeDirProblem(const char* runtimeDir) {
  if (!runtimeDir || !*runtimeDir) return {};
  const std::string dir = runtimeDir;
  if (dir[0] != '/') return "is not an absolute path";
  struct stat st;
  if (lstat(runtimeDir, &st) != 0) return errno == ENOENT ? "does not exist" : std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "is a file, not a folder";
  if (st.st_uid != getuid()) return "belongs to another user";
  return {};
}

std::string BaseFolderName(const char* runtimeDir) {
  if (runtimeDir && *runtimeDir && RuntimeDirProblem(runtimeDir).empty()) return std::string(runtimeDir) + "/orvane";
  return "/tmp/orvane-" + std::to_string(getuid());
}

std::string RuntimeDirNote(const char* runtimeDir) {
  const std::string problem = RuntimeDirProblem(runtimeDir);
  if (problem.empty()) return {};
  return std::string("XDG_RUNTIME_DIR ") + runtimeDir + " " + problem + "; the runtime folder (drive C:, a second " +
         "window's state files) is " + BaseFolderName(runtimeDir);
}

std::string BaseFolder(std::string& why, const char* runtimeDir) {
  const std::string base = BaseFolderName(runtimeDir);
  why = MakePrivate(base);
  return why.empty() ? base : std::string();
}

int RemoveLeftovers(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (PidOf(n) > 0) names.push_back(n);
  }
  closedir(d);
  int removed = 0;
  for (const std::string& n : names) {
    // A live pid may be a folder being made (locked a moment later); a free
    // lock alone would not tell them apart.
    if (!ProcessGone(PidOf(n))) continue;
    std::string path = base + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      if (unlink(path.c_str()) == 0) ++removed;
      continue;
    }
    int held = -1;
    // Locked: a process of another pid namespace, alive.
    if (!LockFree(path, held)) continue;
    if (RemoveTree(path)) ++removed;
    close(held);
  }
  return removed;
}

namespace {

std::string ProcessFolderStem(const std::string& base, const std::string& programName) {
  return base + "/" + std::to_string(getpid()) + "-" + (programName.empty() ? std::string("ors") : programName);
}

}  // namespace

std::string ProcessFolder(const std::string& programName, std::string& why, const char* runtimeDir) {
  why.clear();
  Made& m = Ours();
  if (m.fd >= 0 && m.pid == getpid()) return m.path;
  std::string base = BaseFolder(why, runtimeDir);
  if (base.empty()) return {};
  RemoveLeftovers(base);
  const std::string stem = ProcessFolderStem(base, programName);
  // Our pid on an earlier boot may have left a folder of this name, free to
  // take; a locked one belongs to a live process elsewhere.
  for (int n = 1; n <= 8; ++n) {
    std::string path = n == 1 ? stem : stem + "-" + std::to_string(n);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      int held = -1;
      if (S_ISDIR(st.st_mode) && !LockFree(path, held)) continue;
      RemoveTree(path);
      if (held >= 0) close(held);
    }
    if (mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      why = "cannot make " + path + ": " + std::strerror(errno);
      return {};
    }
    int fd = -1;
    if (!LockFree(path, fd)) {
      why = "cannot lock " + path + ": " + std::strerror(errno);
      return {};
    }
    m.path = path;
    m.fd = fd;
    m.pid = getpid();
    return path;
  }
  why = "no free folder name under " + base;
  return {};
}

std::string PrivateDriveCName(const std::string& programName, const char* runtimeDir) {
  const Made& m = Ours();
  if (m.fd >= 0 && m.pid == getpid()) return m.path + "/drive-c";
  return ProcessFolderStem(BaseFolderName(runtimeDir), programName) + "/drive-c";
}

std::string PrivateDriveC(const std::string& programName, std::string& why, const char* runtimeDir) {
  std::string folder = ProcessFolder(programName, why, runtimeDir);
  if (folder.empty()) return {};
  std::string c = folder + "/drive-c";
  why = MakePrivate(c);
  if (!why.empty()) why = "cannot make drive C: " + why;
  return why.empty() ? c : std::string();
}

void RemoveProcessFolder() {
  Made& m = Ours();
  if (m.fd < 0 || m.pid != getpid()) return;
  RemoveTree(m.path);
  close(m.fd);
  m = Made{};
}

}  // namespace platform::runtime
