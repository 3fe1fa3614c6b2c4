// The state files' lock and the private view of a second window.
#include "platform/host/state_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/host/runtime_dir.h"

namespace platform {

namespace {

// Folds ASCII letters only, whatever the locale, and leaves other bytes alone: 'a' (97) becomes
// 'A' (65).
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Folds name alone; upperNames must already be in capitals, or a listed file would be missed.
bool Listed(const std::vector<std::string>& upperNames, const std::string& name) {
  std::string u = Upper(name);
  for (const std::string& n : upperNames)
    if (n == u) return true;
  return false;
}

// The state files come from own, everything else from base.
class PrivateStateView final : public DataLocation {
 public:
  PrivateStateView(std::shared_ptr<DataLocation> base, std::shared_ptr<DataLocation> own,
                   std::vector<std::string> upperNames)
      : base_(std::move(base)), own_(std::move(own)), names_(std::move(upperNames)) {}

  // Messages keep naming the user's data, not the folder with the copies.
  std::string Describe() const override { return base_->Describe(); }
  std::vector<DataEntry> List() override {
    // Own's entries come first, then base's without the state names, so a state file present in
    // both shows once and one present only in base stays hidden.
    std::vector<DataEntry> out = own_->List();
    for (DataEntry& e : base_->List())
      if (!Listed(names_, e.name)) out.push_back(std::move(e));
    return out;
  }
  std::vector<std::string> Names() override {
    std::vector<std::string> out = own_->Names();
    for (std::string& n : base_->Names())
      if (!Listed(names_, n)) out.push_back(std::move(n));
    return out;
  }
  bool Find(const std::string& name, DataEntry& out) override { return Of(name).Find(name, out); }
  int Open(const std::string& name, int flags, mode_t mode, int& fd) override {
    return Of(name).Open(name, flags, mode, fd);
  }
  int Erase(const std::string& name) override { return Of(name).Erase(name); }
  int64_t FreeBytes() override { return base_->FreeBytes(); }
  bool Writable() override { return base_->Writable(); }
  bool Exists() override { return base_->Exists(); }
  std::string WritesTo() const override { return base_->WritesTo(); }

 private:
  // The choice goes by name alone, with no fallback: a state file missing from own_ is not looked
  // for in base_. With VM.INI listed, a call for vm.ini goes to own_ and one for BOOK.001 to
  // base_.
  DataLocation& Of(const std::string& name) { return Listed(names_, name) ? *own_ : *base_; }

  std::shared_ptr<DataLocation> base_, own_;
  std::vector<std::string> names_;
};

// Copies one file of from into to under the same name; the state files are
// a few bytes, so more than 1 MB is not one of them.
std::string CopyFile(DataLocation& from, DataLocation& to, const std::string& name) {
  int in = -1;
  if (from.Open(name, O_RDONLY, 0, in) != 0) return "cannot read " + from.Describe() + "/" + name;
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || data.size() > (1u << 20)) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(in);
  int out = -1;
  if (to.Open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600, out) != 0)
    return "cannot write " + to.Describe() + "/" + name;
  bool ok = write(out, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // close stands first in the test so the descriptor is given back even after a short write; an
  // error reported only on closing also counts as failure.
  ok = close(out) == 0 && ok;
  return ok ? std::string() : "cannot write " + to.Describe() + "/" + name + ": " + std::strerror(errno);
}

// The pid the system lists as holding a flock on the file (st_dev, st_ino),
// empty when it does not say (no /proc, another pid namespace).
std::string FlockHolder(const struct stat& st) {
  std::FILE* f = std::fopen("/proc/locks", "re");
  if (!f) return {};
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string holder;
  char line[256];
  // "1: FLOCK  ADVISORY  WRITE 4242 08:01:131075 0 EOF"; waiters ("->") are not holders.
  while (holder.empty() && std::fgets(line, sizeof line, f)) {
    char kind[16], mode[16], access[16], device[64];
    long pid = 0;
    if (std::sscanf(line, "%*s %15s %15s %15s %ld %63s", kind, mode, access, &pid, device) == 5 &&
        std::strcmp(kind, "FLOCK") == 0 && std::strcmp(device, id) == 0 && pid > 0)
      holder = std::to_string(pid);
  }
  std::fclose(f);
  return holder;
}

// mkdir -p, the folders made private; the first folder made comes back in
// made (empty when all were there). False with errno on failure.
bool MakeFolders(const std::string& path, std::string& made) {
  made.clear();
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string at = path.substr(0, slash);
    if (mkdir(at.c_str(), 0700) == 0) {
      if (made.empty()) made = at;
    } else if (errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::shared_ptr<DataLocation> MakePrivateStateView(std::shared_ptr<DataLocation> base,
                                                   std::shared_ptr<DataLocation> own, const StateFiles& files,
                                                   std::string& why) {
  why.clear();
  std::vector<std::string> upper;
  upper.reserve(files.names.size());
  for (const std::string& n : files.names) upper.push_back(Upper(n));
  const std::string marker = Upper(files.runMarker);
  for (const std::string& n : base->Names()) {
    // The marker is not copied, because among the copies it would look like a run that never
    // ended. It stays in upper, so the view hides base's marker as well.
    if (!Listed(upper, n) || Upper(n) == marker) continue;
    DataEntry e;
    // A name gone since the listing, or a directory of that name, is passed over without an error.
    if (!base->Find(n, e) || e.directory) continue;
    why = CopyFile(*base, *own, n);
    if (!why.empty()) return nullptr;
  }
  return std::make_shared<PrivateStateView>(std::move(base), std::move(own), std::move(upper));
}

FolderLock::Result FolderLock::Take(const std::string& folder, std::string& holder, std::string& why) {
  Release();
  holder.clear();
  why.clear();
  // A folder removed or replaced between the open and the lock (a holder
  // ending) is made and locked again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string made;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 && errno == ENOENT && !MakeFolders(folder, made)) {
      why = "cannot make " + folder + ": " + std::strerror(errno);
      return Result::Failed;
    }
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      why = "cannot open " + folder + ": " + std::strerror(errno);
      return Result::Failed;
    }
    struct stat mine;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      if (e == EWOULDBLOCK && fstat(fd, &mine) == 0) holder = FlockHolder(mine);
      close(fd);
      if (e == EWOULDBLOCK) return Result::Held;
      why = "cannot lock " + folder + ": " + std::strerror(e);
      return Result::Failed;
    }
    struct stat there;
    if (fstat(fd, &mine) == 0 && stat(folder.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino) {
      fd_ = fd;
      folder_ = folder;
      made_ = made;
      return Result::Taken;
    }
    close(fd);
  }
  why = "cannot lock " + folder + ": it keeps being replaced";
  return Result::Failed;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  // Only the folders Take made, and only while nothing is in them (rmdir
  // refuses a folder that is not empty): a run that wrote nothing leaves
  // no trace.
  if (!made_.empty())
    for (std::string at = folder_; at.size() >= made_.size() && rmdir(at.c_str()) == 0;)
      at = at.substr(0, at.rfind('/'));
  close(fd_);
  fd_ = -1;
  folder_.clear();
  made_.clear();
}

std::shared_ptr<DataLocation> StateGuard::Guard(std::shared_ptr<DataLocation> data, const StateFiles& files,
                                                const std::string& programName, std::string& line) {
  line.clear();
  lock_.Release();
  const std::string place = data ? data->WritesTo() : std::string();
  if (files.names.empty() || place.empty()) return data;
  std::string why, holder;
  const FolderLock::Result r = lock_.Take(place, holder, why);
  if (r == FolderLock::Result::Taken) return data;
  std::string names;
  for (const std::string& n : files.names) names += (names.empty() ? "" : ", ") + n;
  // A folder that cannot even be made holds no state files to disturb; the
  // first write there says why.
  struct stat st;
  if (r == FolderLock::Result::Failed && stat(place.c_str(), &st) != 0) return data;
  if (r == FolderLock::Result::Failed) {
    line = "cannot lock the state files (" + names + ") of " + data->Describe() + ": " + why +
           "; another window on the same data may disturb them";
    return data;
  }
  // Another window has them: this one works on copies of its own.
  std::string folder = runtime::ProcessFolder(programName, why);
  std::shared_ptr<DataLocation> own;
  if (!folder.empty()) {
    folder += "/state";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      why = "cannot make " + folder + ": " + std::strerror(errno);
    if (why.empty()) own = OpenFolderLocation(folder, false, nullptr);
  }
  std::shared_ptr<DataLocation> view = own ? MakePrivateStateView(data, own, files, why) : nullptr;
  const std::string other = "another " + programName + (holder.empty() ? std::string() : " (pid " + holder + ")");
  if (!view) {
    line = other + " uses the state files (" + names + ") of " + data->Describe() +
           ", and this window cannot make copies of its own: " + why;
    return nullptr;
  }
  line = other + " uses the state files (" + names + ") of " + data->Describe() +
         "; this window works on copies of its own, dropped when it ends";
  return view;
}

}  // namespace platform
