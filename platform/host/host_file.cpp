// The checked, all-or-nothing writer behind print jobs and screenshots.
#include "platform/host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

std::string StampedStem(const std::string& program) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return program + "-" + stamp;
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;  // a file of that name, not the EEXIST of its mkdir
  return S_ISDIR(st.st_mode);
}

HostFileWriter::~HostFileWriter() { Discard(); }

bool HostFileWriter::Fail(const std::string& what, int error) {
  if (failed_.empty()) failed_ = what + ": " + std::strerror(error);
  return false;
}

bool HostFileWriter::Open(const std::string& dir) {
  Discard();
  failed_.clear();
  dir_ = dir.empty() ? "." : dir;
  if (!MakeFolders(dir_)) return Fail(dir_, errno ? errno : ENOTDIR);
  dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return Fail(dir_, errno);
  // An unnamed file vanishes by itself if the process dies before the end;
  // it is named through /proc (a plain user may not link by descriptor).
  static const bool canName = access("/proc/self/fd", F_OK) == 0;
  if (canName && unnamed) {
    fd_ = openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return Fail(dir_, errno);
  }
  // The file system has no unnamed files: a hidden name of our own, made
  // exclusively so that nothing planted there is ever opened.
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 100; ++tries) {
    char name[64];
    std::snprintf(name, sizeof name, ".ors-%ld-%u.part", static_cast<long>(getpid()), serial++);
    fd_ = openat(dirFd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      tempName_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail(dir_, errno);
}

bool HostFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) return Fail(dir_, EBADF);
  if (!ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(dir_, n < 0 ? errno : ENOSPC);
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Gives the finished file the name; false with error EEXIST when the name is taken.
bool HostFileWriter::Place(const std::string& name, int& error) {
  if (tempName_.empty()) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (linkat(AT_FDCWD, self, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    error = errno;
    if (error == ENOENT && linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (error == ENOENT) error = errno;
    return false;
  }
#ifndef RENAME_NOREPLACE
  // No exclusive rename nor links (the browser's files), but no other
  // process either: look, then rename.
  struct stat st;
  if (fstatat(dirFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    error = EEXIST;
    return false;
  }
  if (renameat(dirFd_, tempName_.c_str(), dirFd_, name.c_str()) != 0) {
    error = errno;
    return false;
  }
  tempName_.clear();
  return true;
#else
  if (renameat2(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0) {
    tempName_.clear();
    return true;
  }
  error = errno;
  if (error != EINVAL && error != ENOSYS) return false;
  // No exclusive rename here: a hard link is exclusive too.
  if (linkat(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), 0) != 0) {
    error = errno;
    return false;
  }
  unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  return true;
#endif
}

bool HostFileWriter::Commit(const std::string& stem, const std::string& ext, std::string& path) {
  path.clear();
  if (fd_ < 0 && ok()) Fail(dir_, EBADF);
  if (ok() && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(dir_, errno);
  // A named temporary is closed before it is renamed, so that a failing
  // close (the last word of some file systems on a write) still counts.
  if (ok() && !tempName_.empty()) {
    int rc = close(fd_);
    fd_ = -1;
    if (rc != 0) Fail(dir_, errno);
  }
  if (!ok()) {
    Discard();
    return false;
  }
  std::string name;
  int error = EEXIST;
  for (int n = 1; n < 1000 && error == EEXIST; ++n) {
    name = stem + (n > 1 ? "-" + std::to_string(n) : "") + ext;
    error = 0;
    if (Place(name, error)) break;
    name.clear();
  }
  if (name.empty()) {
    Fail(dir_ + "/" + stem + ext, error);
    Discard();
    return false;
  }
  path = dir_ + (dir_.back() == '/' ? "" : "/") + name;
  if (fd_ >= 0) {
    int rc = close(fd_);
    fd_ = -1;
    if (rc != 0) {
      Fail(path, errno);
      unlinkat(dirFd_, name.c_str(), 0);
      path.clear();
    }
  }
  close(dirFd_);
  dirFd_ = -1;
  return !path.empty();
}

void HostFileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!tempName_.empty() && dirFd_ >= 0) unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  if (dirFd_ >= 0) close(dirFd_);
  dirFd_ = -1;
}

}  // namespace platform
