#include "platform/host/staged_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/host/file_services.h"

namespace platform {

namespace {

constexpr const char* kStamp = ".export";             // marks a folder an export made
constexpr const char* kStampHead = "export stamp 1";  // its first line
constexpr const char* kPart = ".part-";               // .<base>.part-XXXXXX: the temporary
constexpr const char* kOld = ".old";                  // <temporary>.old: an earlier export set aside
constexpr size_t kMostStampBytes = 16 << 20;

void RemoveAny(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    RemoveTree(path);
  else
    unlink(path.c_str());
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  return "a file";
}

// The error of the call that just failed, in words.
std::string Error(const std::string& what) { return ErrorText(what, errno); }

// Writes bytes to a new file and closes it; false with the first failure's errno.
bool WriteAndClose(int fd, std::string_view bytes) {
  const bool ok = WriteAll(fd, bytes);
  const int why = errno;
  const bool closed = close(fd) == 0;
  if (!ok) errno = why;
  return ok && closed;
}

// --- The stamp -----------------------------------------------------------------------
// "export stamp 1", "program NAME", "format NAME", then "file SIZE PATH" for
// every file the export wrote.

std::string StampText(const std::string& program, const std::string& format,
                      const std::vector<std::pair<std::string, uint64_t>>& files) {
  std::string t = std::string(kStampHead) + "\nprogram " + program + "\nformat " + format + "\n";
  for (const auto& [name, size] : files) t += "file " + std::to_string(size) + " " + name + "\n";
  return t;
}

// Reads the stamp of folder; false when there is none an export wrote.
bool ReadStamp(const std::string& folder, std::map<std::string, uint64_t>& files) {
  int fd = open((folder + "/" + kStamp).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMostStampBytes;
  if (ok) {
    text.resize(size_t(st.st_size));
    size_t got = 0;
    while (ok && got < text.size()) {
      ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) got += size_t(n);
    }
  }
  close(fd);
  if (!ok) return false;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kStampHead) return false;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) != 0) continue;
    size_t space = line.find(' ', 5);
    if (space == std::string::npos) return false;
    char* end = nullptr;
    unsigned long long size = std::strtoull(line.c_str() + 5, &end, 10);
    if (end != line.c_str() + space) return false;
    files[line.substr(space + 1)] = size;
  }
  return true;
}

// The folder being checked by nftw, which takes no closure.
struct Check {
  size_t prefix = 0;
  const std::map<std::string, uint64_t>* files = nullptr;
  std::string why;
};
thread_local Check* checking = nullptr;

int CheckEntry(const char* path, const struct stat* st, int type, struct FTW*) {
  Check& c = *checking;
  std::string rel = std::string(path).substr(std::min(c.prefix, std::strlen(path)));
  if (rel.empty() || rel == kStamp) return 0;
  if (type == FTW_D) return 0;
  auto listed = c.files->find(rel);
  if (type == FTW_F && S_ISREG(st->st_mode) && listed != c.files->end() && listed->second == uint64_t(st->st_size))
    return 0;
  if (type == FTW_F && S_ISREG(st->st_mode) && listed != c.files->end())
    c.why = rel + " changed since the export wrote it";
  else if (type == FTW_DNR)
    c.why = rel + " cannot be read";
  else
    c.why = "it holds " + rel + ", which the export did not write";
  return 1;
}

// --- Interruptions --------------------------------------------------------------------
// An ending signal removes the temporary under the same gate every file is
// written under, so it finds a file made or not made, never half.

std::mutex gate;  // held while a file of the output is made
std::atomic<bool> interrupted{false};
std::string current;          // the temporary in use, under gate
std::string interruptedLine;  // said on the terminal, under gate

void RemoveCurrent(int) {
  // Held until the process ends: nothing is written after this.
  gate.lock();
  interrupted = true;
  if (!current.empty()) {
    RemoveAny(current + kOld);
    RemoveAny(current);
    current.clear();
  }
  (void)!write(2, interruptedLine.data(), interruptedLine.size());
}

void ForgetCurrent() {
  std::lock_guard<std::mutex> hold(gate);
  current.clear();
}

// A hidden output another export holds is in use; one nobody holds is left over.
bool InUse(const std::string& path, bool folder) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return true;  // cannot tell: leave it
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// The folder to walk up from to see whether path lies in something kept
// out: path itself when a folder, else the folder that holds it.
std::string FolderOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

std::string LocateOutput(const std::string& output, const std::vector<std::string>& keepOut, bool folder, bool force,
                         OutputPlace& place, PlaceError& kind) {
  kind = PlaceError::Usage;
  std::string out = output;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  size_t slash = out.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : out.substr(0, slash));
  place.base = slash == std::string::npos ? out : out.substr(slash + 1);
  place.folder = folder;
  if (place.base.empty() || place.base == "." || place.base == "..") return "--output: not a usable name: " + output;
  place.parent = RealPath(parent);
  if (place.parent.empty()) {
    const std::string why = errno == ENOENT ? " does not exist" : std::string(": ") + std::strerror(errno);
    kind = PlaceError::Unusable;
    return "--output: the folder " + parent + why;
  }
  place.final = (place.parent == "/" ? "" : place.parent) + "/" + place.base;
  struct stat st;
  place.exists = lstat(place.final.c_str(), &st) == 0;
  // Nothing is written into the data location, nor replaces it or a folder
  // that holds it, by any path.
  FileId finalId;
  const bool finalHas = place.exists && IdOf(place.final, finalId);
  for (const std::string& kept : keepOut) {
    FileId id;
    if (kept.empty() || !IdOf(kept, id)) continue;
    const char* how = AtOrBelow(place.parent, id)                      ? " lies in the data location "
                      : finalHas && finalId == id                      ? " is the data location "
                      : finalHas && AtOrBelow(FolderOf(kept), finalId) ? " holds the data location "
                                                                       : nullptr;
    if (how) return "--output: " + place.final + how + kept + "; choose another place";
  }
  kind = PlaceError::None;
  if (!place.exists) return {};
  kind = PlaceError::Usage;
  const std::string& f = place.final;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return "--output: " + f + " is " + KindOf(st.st_mode) + "; not replaced";
  if (!force) return f + " exists; give --force to replace it";
  if (S_ISDIR(st.st_mode) != folder) return f + (folder ? " is not a folder" : " is a folder") + "; not replaced";
  if (folder)
    if (std::string why = NotAnEarlierOutput(f); !why.empty())
      return f + " is a folder this export did not make (" + why + "); not replaced";
  kind = PlaceError::None;
  return {};
}

std::string NotAnEarlierOutput(const std::string& folder) {
  std::map<std::string, uint64_t> files;
  if (!ReadStamp(folder, files)) return std::string("no ") + kStamp + " stamp an export wrote";
  Check c;
  c.prefix = folder.size() + 1;
  c.files = &files;
  checking = &c;
  int r = nftw(folder.c_str(), CheckEntry, 16, FTW_PHYS);
  checking = nullptr;
  if (r != 0 && c.why.empty()) c.why = "it cannot be read through";
  return c.why;
}

bool StagedOutput::IsOwnHiddenName(const std::string& name, const std::string& base) {
  const std::string head = "." + base + kPart;
  if (name.size() < head.size() + 6 || name.compare(0, head.size(), head) != 0) return false;
  std::string tail = name.substr(head.size() + 6);
  if (!tail.empty() && tail != kOld) return false;
  for (size_t i = head.size(); i < head.size() + 6; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) return false;
  }
  return true;
}

StagedOutput::StagedOutput(OutputPlace place, std::string program, std::string format)
    : place_(std::move(place)), program_(std::move(program)), format_(std::move(format)) {}

StagedOutput::~StagedOutput() {
  watch_.Stop();
  ForgetCurrent();
  if (!temp_.empty()) {
    RemoveAny(temp_ + kOld);
    RemoveAny(temp_);
  }
  if (lock_ >= 0) close(lock_);
}

std::string StagedOutput::Start() {
  // What an output killed on the way left behind: its temporary, or an
  // earlier output it had set aside. One still being made holds a lock on
  // its own.
  if (DIR* dir = opendir(place_.parent.c_str())) {
    std::vector<std::string> stale;
    while (dirent* e = readdir(dir))
      if (IsOwnHiddenName(e->d_name, place_.base)) stale.push_back(e->d_name);
    closedir(dir);
    for (const std::string& name : stale) {
      std::string path = place_.parent + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      std::map<std::string, uint64_t> files;
      if (S_ISDIR(st.st_mode) && !InUse(path, true) && ReadStamp(path, files)) RemoveTree(path);
      if (S_ISREG(st.st_mode) && !InUse(path, false)) unlink(path.c_str());
    }
  }

  {
    std::lock_guard<std::mutex> hold(gate);
    current.clear();
    interrupted = false;
    interruptedLine = "\n" + program_ + ": interrupted; nothing written\n";
  }
  // From here on a signal removes what this output makes.
  if (std::string e = watch_.Start(RemoveCurrent); !e.empty()) return e;
  std::lock_guard<std::mutex> hold(gate);
  std::string temp = place_.parent + "/." + place_.base + kPart + "XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  if (place_.folder) {
    if (!mkdtemp(name.data())) return Error(place_.parent);
    temp_ = name.data();
    chmod(temp_.c_str(), 0755);
    lock_ = open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    lock_ = mkostemp(name.data(), O_CLOEXEC);
    if (lock_ < 0) return Error(place_.parent);
    temp_ = name.data();
    fchmod(lock_, 0644);
  }
  current = temp_;
  if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) return Error(temp_);
  if (place_.folder) {
    // Stamped from the start, so that a killed output's temporary is known as one.
    const std::string path = temp_ + "/" + kStamp;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || !WriteAndClose(fd, StampText(program_, format_, {}))) return Error(path);
  }
  return {};
}

std::string StagedOutput::Put(const std::string& name, const std::string& bytes) {
  std::lock_guard<std::mutex> hold(gate);
  if (interrupted || temp_.empty()) return "interrupted";
  std::string path = temp_ + "/" + name;
  // Names come from the writers, never from the data; one folder deep.
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) {
    std::string dir = temp_ + "/" + name.substr(0, slash);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return Error(dir);
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 || !WriteAndClose(fd, bytes)) return Error(path);
  written_.emplace_back(name, bytes.size());
  return {};
}

std::string StagedOutput::PutWhole(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(gate);
  if (interrupted || temp_.empty()) return "interrupted";
  if (!WriteAll(lock_, bytes)) return Error(temp_);
  return {};
}

std::string StagedOutput::Commit() {
  if (temp_.empty()) return "nothing to commit";
  std::string error = Settle();
  if (!error.empty()) return error;
  temp_.clear();
  watch_.Stop();
  ForgetCurrent();
  close(lock_);
  lock_ = -1;
  return {};
}

std::string StagedOutput::Settle() {
  std::lock_guard<std::mutex> hold(gate);
  if (interrupted) return "interrupted";
  if (place_.folder) {
    std::string path = temp_ + "/" + kStamp;
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !WriteAndClose(fd, StampText(program_, format_, written_))) return Error(path);
  } else if (fsync(lock_) != 0) {
    return Error(temp_);  // a late write error (a full disk) shows here
  }

  const std::string& f = place_.final;
  struct stat st;
  const bool there = lstat(f.c_str(), &st) == 0;
  if (!place_.exists || !there) {
    // Never over something that appeared meanwhile.
    if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, f.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EEXIST) return f + ": appeared during the export; not replaced";
    if (errno != EINVAL && errno != ENOSYS) return Error(f);
    if (lstat(f.c_str(), &st) == 0) return f + ": appeared during the export; not replaced";
    if (rename(temp_.c_str(), f.c_str()) != 0) return Error(f);
    return {};
  }
  if (!place_.folder) {
    // Still the regular file that was there when the export began.
    if (!S_ISREG(st.st_mode)) return "--output: " + f + " became " + KindOf(st.st_mode) + "; not replaced";
    if (rename(temp_.c_str(), f.c_str()) != 0) return Error(f);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return "--output: " + f + " became " + KindOf(st.st_mode) + "; not replaced";
  if (std::string why = NotAnEarlierOutput(f); !why.empty())
    return f + " changed during the export (" + why + "); not replaced";
  // The earlier export and the new one trade places; the earlier one, now
  // under the temporary name, goes.
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, f.c_str(), RENAME_EXCHANGE) == 0) {
    RemoveTree(temp_);
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return Error(f);
  const std::string aside = temp_ + kOld;
  if (rename(f.c_str(), aside.c_str()) != 0) return Error(f);
  if (rename(temp_.c_str(), f.c_str()) != 0) {
    std::string error = Error(f);
    rename(aside.c_str(), f.c_str());
    return error;
  }
  RemoveTree(aside);
  return {};
}

}  // namespace platform
