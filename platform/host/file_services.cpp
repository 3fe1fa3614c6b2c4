/*
 * Wraps POSIX calls for making and removing folders, writing to descriptors, resolving paths and
 * comparing files by identity. The functions share no state of their own and can be called in any
 * order, and failures come back as a false or empty result, or as the input itself. Both folder
 * makers run the same mkdir loop, then differ in how they check the last part.
 */
#include "platform/host/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// mkdir -p with mode; the caller checks what the last part is.
bool MakeEach(const std::string& path, mode_t mode) {
  // Without this the loop below would not run at all and an empty path would count as made.
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // Starts at 1 so that a leading slash never yields an empty part: "/a/b" makes "/a", then
  // "/a/b".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    // EEXIST also comes back for a plain file of that name, hence the callers' look at the result.
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

bool MakeFolders(const std::string& path) {
  if (!MakeEach(path, 0777)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // A successful stat leaves errno alone, so it could still hold EEXIST from mkdir.
  if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
  return S_ISDIR(st.st_mode);
}

bool MakePrivateFolders(const std::string& path) {
  if (!MakeEach(path, 0700)) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
  return S_ISDIR(st.st_mode);
}

bool RemoveTree(const std::string& path) {
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) errno = ec.value();
  return !ec;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    // A short write goes round again: if 4 of 10 bytes are taken, the next call offers the other
    // 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string RealPath(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s = r;
  std::free(r);
  return s;
}

std::string RealPathOrAsGiven(const std::string& path) {
  std::string real = RealPath(path);
  return real.empty() ? path : real;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string here = cwd;
  std::free(cwd);
  if (path.empty() || path == ".") return here;
  // Only a leading "./" is dropped: in /home, "./a" gives "/home/a" but "../a" gives "/home/../a".
  return here + "/" + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

std::string ErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool IsTerminal(std::FILE* out) { return out && isatty(fileno(out)) == 1; }

bool IdOf(const std::string& path, FileId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Inode numbers are unique only within one device, so both are kept.
  id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

// Climbs by open descriptors, holding the child just until its parent is open; false also when a
// folder on the way cannot be opened.
bool AtOrBelow(const std::string& folder, const FileId& id) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int depth = 0; fd >= 0 && depth < 4096; ++depth) {
    struct stat here, up;
    if (fstat(fd, &here) != 0) break;
    if (FileId{static_cast<unsigned long long>(here.st_dev), static_cast<unsigned long long>(here.st_ino)} == id) {
      close(fd);
      return true;
    }
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = parent;
    // The root is its own parent.
    if (fd < 0 || fstat(fd, &up) != 0 || (up.st_dev == here.st_dev && up.st_ino == here.st_ino)) break;
  }
  if (fd >= 0) close(fd);
  return false;
}

std::string ProgramBeside(const std::string& name) {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
    std::string beside = dir + "/" + name;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return name;
}

}  // namespace platform
