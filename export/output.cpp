#include "export/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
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
#include <thread>

namespace exporter {

namespace {

constexpr const char* kStamp = ".export";             // marks a folder an export made
constexpr const char* kStampHead = "export stamp 1";  // its first line
constexpr const char* kPart = ".part-";               // .<base>.part-XXXXXX: the temporary
constexpr const char* kOld = ".old";                  // <temporary>.old: an earlier export set aside
constexpr size_t kMostStampBytes = 16 << 20;

int Removed(const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : -1; }

void RemoveTree(const std::string& path) {
  if (!path.empty()) nftw(path.c_str(), Removed, 16, FTW_DEPTH | FTW_PHYS);
}

void RemoveAny(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    RemoveTree(path);
  else
    unlink(path.c_str());
}

std::string Absolute(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return {};
  return buffer;
}

bool Inside(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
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

std::string Error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes all of bytes to fd; false with errno set.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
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
// SIGINT, SIGTERM and SIGHUP reach a thread through a pipe; it removes the
// temporary under the same gate every file is written under, then ends the
// process the way the signal would have.

std::mutex gate;  // held while a file of the output is made
std::atomic<bool> interrupted{false};
std::string current;     // the temporary in use, under gate
int wake[2] = {-1, -1};  // the handler's pipe
// Never destroyed: a process that ends by exit() during an export must not
// trip over a thread still running.
std::thread* watcher = nullptr;
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[3];
bool caught[3] = {false, false, false};

void OnSignal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  if (wake[1] >= 0) (void)!write(wake[1], &byte, 1);
  errno = saved;
}

void Watch() {
  char byte = 0;
  for (;;) {
    ssize_t n = read(wake[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;
    {
      std::lock_guard<std::mutex> hold(gate);
      interrupted = true;
      if (!current.empty()) {
        RemoveAny(current + kOld);
        RemoveAny(current);
        current.clear();
      }
      static const char kLine[] = "\nexport interrupted; nothing written\n";
      (void)!write(2, kLine, sizeof kLine - 1);
      signal(byte, SIG_DFL);
      raise(byte);
    }
    return;
  }
}

void WatchSignals() {
  {
    std::lock_guard<std::mutex> hold(gate);
    current.clear();
    interrupted = false;
  }
  if (pipe2(wake, O_CLOEXEC) != 0) {
    wake[0] = wake[1] = -1;
    return;
  }
  watcher = new std::thread(Watch);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) {
    // A signal ignored on purpose (nohup) stays ignored.
    caught[i] = sigaction(kSignals[i], nullptr, &before[i]) == 0 && before[i].sa_handler != SIG_IGN &&
                sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

void StopWatching() {
  if (wake[1] < 0) {
    std::lock_guard<std::mutex> hold(gate);
    current.clear();
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (caught[i]) sigaction(kSignals[i], &before[i], nullptr);
  {
    std::lock_guard<std::mutex> hold(gate);
    current.clear();
  }
  const char stop = 0;
  (void)!write(wake[1], &stop, 1);
  watcher->join();
  delete watcher;
  watcher = nullptr;
  close(wake[0]);
  close(wake[1]);
  wake[0] = wake[1] = -1;
}

// A hidden output another export holds is in use; one nobody holds is left over.
bool InUse(const std::string& path, bool folder) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return true;  // cannot tell: leave it
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace

std::string Locate(const std::string& output, const std::string& dataDir, bool folder, bool force, Place& place) {
  std::string out = output;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  size_t slash = out.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : out.substr(0, slash));
  place.base = slash == std::string::npos ? out : out.substr(slash + 1);
  place.folder = folder;
  if (place.base.empty() || place.base == "." || place.base == "..") return "--output: not a usable name: " + output;
  place.parent = Absolute(parent);
  if (place.parent.empty()) return "--output: the folder " + parent + " does not exist";
  place.final = (place.parent == "/" ? "" : place.parent) + "/" + place.base;
  std::string data = Absolute(dataDir);
  if (data.empty()) return "the data directory " + dataDir + " does not exist";
  struct stat st;
  place.exists = lstat(place.final.c_str(), &st) == 0;
  // Nothing is written into the data location, nor replaces it.
  std::string resolved = place.exists && S_ISDIR(st.st_mode) ? Absolute(place.final) : place.final;
  if (Inside(place.parent, data) || Inside(data, resolved))
    return "--output: " + place.final + " is inside the data directory " + data + "; choose another place";
  if (!place.exists) return {};
  const std::string& f = place.final;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return "--output: " + f + " is " + KindOf(st.st_mode) + "; not replaced";
  if (!force) return f + " exists; give --force to replace it";
  if (S_ISDIR(st.st_mode) != folder) return f + (folder ? " is not a folder" : " is a folder") + "; not replaced";
  if (folder)
    if (std::string why = NotAnEarlierExport(f); !why.empty())
      return f + " is a folder this export did not make (" + why + "); not replaced";
  return {};
}

std::string NotAnEarlierExport(const std::string& folder) {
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

bool Output::IsOwnHiddenName(const std::string& name, const std::string& base) {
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

Output::Output(Place place, std::string program, std::string format)
    : place_(std::move(place)), program_(std::move(program)), format_(std::move(format)) {}

Output::~Output() {
  if (watching_) StopWatching();
  if (!temp_.empty()) {
    RemoveAny(temp_ + kOld);
    RemoveAny(temp_);
  }
  if (lock_ >= 0) close(lock_);
}

std::string Output::Start() {
  // What an export killed on the way left behind: its temporary, or an
  // earlier export it had set aside. An export still running holds a lock
  // on its own.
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

  // From here on a signal removes what this export makes; it waits for the
  // gate, so it finds the temporary made or not made, never half.
  WatchSignals();
  watching_ = true;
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
    // Stamped from the start, so that a killed export's temporary is known as one.
    std::string stamp = StampText(program_, format_, {});
    int fd = open((temp_ + "/" + kStamp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Error(temp_ + "/" + kStamp);
    bool ok = WriteAll(fd, stamp);
    if (close(fd) != 0 || !ok) return Error(temp_ + "/" + kStamp);
  }
  return {};
}

std::string Output::Put(const std::string& name, std::string bytes, bool) {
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
  if (fd < 0) return Error(path);
  bool ok = WriteAll(fd, bytes);
  int why = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    errno = why;
    return Error(path);
  }
  written_.emplace_back(name, bytes.size());
  return {};
}

std::string Output::PutWhole(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(gate);
  if (interrupted || temp_.empty()) return "interrupted";
  if (!WriteAll(lock_, bytes)) return Error(temp_);
  return {};
}

std::string Output::Commit() {
  if (temp_.empty()) return "nothing to commit";
  std::string error = Settle();
  if (!error.empty()) return error;
  temp_.clear();
  StopWatching();
  watching_ = false;
  close(lock_);
  lock_ = -1;
  return {};
}

std::string Output::Settle() {
  std::lock_guard<std::mutex> hold(gate);
  if (interrupted) return "interrupted";
  if (place_.folder) {
    std::string path = temp_ + "/" + kStamp;
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Error(path);
    bool ok = WriteAll(fd, StampText(program_, format_, written_));
    if (close(fd) != 0 || !ok) return Error(path);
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
  if (std::string why = NotAnEarlierExport(f); !why.empty())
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

}  // namespace exporter
