// Folders and overlays as data locations, and the choice of location.
#include "platform/host/datalocation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
// Linux only; elsewhere (the browser) the check by hand below.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/host/archive_formats.h"
#include "platform/host/file_services.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Turns the errno of a failed open into a DOS error code. Whatever the switch does not name, such
// as EACCES, EROFS, ELOOP or EEXIST, comes out as AccessDenied, and a link out of the folder looks
// to the program just like a missing file.
int OpenErrorFor(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case EXDEV:  // a link leading out of the data folder
      return err::FileNotFound;
    case EMFILE:
    case ENFILE: return err::TooManyFiles;
    default: return err::AccessDenied;
  }
}

// openat2 with RESOLVE_BENEATH where the kernel has it: -1 and errno, or
// errno ENOSYS when it has not.
int OpenBeneath([[maybe_unused]] int dirfd, [[maybe_unused]] const std::string& name, [[maybe_unused]] int flags,
                [[maybe_unused]] mode_t mode) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  // Once the kernel has answered ENOSYS, later calls skip the system call for the rest of the
  // process.
  static bool missing = false;
  if (!missing) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    // Unlike open, openat2 fails with EINVAL when a mode is given without a creating flag, so the
    // mode is dropped unless O_CREAT is set.
    how.mode = (flags & O_CREAT) ? mode : 0;
    // A path that would leave dirfd fails with EXDEV, and so does an absolute link wherever it
    // points. Magic links, such as those under /proc, are refused with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, dirfd, name.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    if (errno == ENOSYS) missing = true;  // EPERM: a seccomp filter; try the old way this once
  }
#endif
  // No header, no kernel support and a filtered call all end here as ENOSYS, so callers have one
  // value to test before they fall back to Beneath.
  errno = ENOSYS;
  return -1;
}

// Owns dirfd_ and does its opens, stats and erases relative to it, so they keep meaning the same
// folder if its path is renamed. Beneath is the exception: it resolves names by path and compares
// them with real_, which is worked out once at construction.
class FolderLocation final : public DataLocation {
 public:
  FolderLocation(std::string path, int dirfd, bool followLinks, std::function<void(const std::string&)> tell)
      : path_(std::move(path)),
        real_(RealPathOrAsGiven(path_)),
        dirfd_(dirfd),
        followLinks_(followLinks),
        tell_(std::move(tell)) {}
  ~FolderLocation() override {
    if (dirfd_ >= 0) close(dirfd_);
  }

  std::string Describe() const override { return path_; }

  std::vector<DataEntry> List() override {
    std::vector<DataEntry> out;
    for (const std::string& n : Names()) {
      DataEntry entry;
      // A name that vanished since it was read, or that is neither folder nor plain file, is left
      // out. Passing false keeps a listing from reporting each link that leads out.
      if (Stat(n, entry, false)) out.push_back(std::move(entry));
    }
    return out;
  }

  std::vector<std::string> Names() override {
    std::vector<std::string> out;
    // OpenFolderLocation opens dirfd_ with O_PATH, and such a descriptor cannot be read. Opening
    // "." anew gives a readable one that starts at the first entry on each call.
    int fd = openat(dirfd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      TellUnreadable(errno);
      return out;
    }
    DIR* d = fdopendir(fd);
    if (!d) {
      TellUnreadable(errno);
      // fdopendir takes over fd when it succeeds, and closedir then closes it. On failure it is
      // still ours to close, after errno has been used.
      close(fd);
      return out;
    }
    while (dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n != "." && n != "..") out.emplace_back(n);
    }
    closedir(d);
    return out;
  }

  bool Find(const std::string& name, DataEntry& out) override { return Stat(name, out, true); }

  // Returns 0 with the descriptor in fd, or a DOS error. With followLinks_ the name is opened as
  // it is; otherwise the kernel checks that it stays inside, and where it cannot decide, Beneath
  // does so before a plain openat.
  int Open(const std::string& name, int flags, mode_t mode, int& fd) override {
    fd = -1;
    flags |= O_CLOEXEC;
    if (followLinks_) {
      fd = openat(dirfd_, name.c_str(), flags, mode);
      return fd < 0 ? OpenErrorFor(errno) : 0;
    }
    fd = OpenBeneath(dirfd_, name, flags, mode);
    if (fd >= 0) return 0;
    // The kernel refuses every absolute link; one whose target lies inside
    // the folder is still ours, so EXDEV goes on to the check by hand.
    if (errno != ENOSYS && errno != EXDEV) return OpenErrorFor(errno);
    // No openat2: the same check by hand (one name, so one link to follow).
    if (!Beneath(name)) {
      TellLeaving(name);
      return err::FileNotFound;
    }
    fd = openat(dirfd_, name.c_str(), flags, mode);
    return fd < 0 ? OpenErrorFor(errno) : 0;
  }

  int Erase(const std::string& name) override {
    struct stat st;
    // The link itself is looked at, not its target. A link to a folder is therefore no directory
    // here, and the unlink below removes the link and leaves the target alone.
    if (fstatat(dirfd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return err::FileNotFound;
    if (S_ISDIR(st.st_mode)) return err::AccessDenied;
    if (unlinkat(dirfd_, name.c_str(), 0) != 0) return errno == ENOENT ? err::FileNotFound : err::AccessDenied;
    return 0;
  }

  int64_t FreeBytes() override {
    struct statvfs vfs;
    if (fstatvfs(dirfd_, &vfs) != 0) return -1;
    // Counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 bytes
    // give 4096000. Both factors are widened first so that a 32-bit product cannot overflow; -1
    // means the amount is unknown.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  }

  // AT_EACCESS tests with the effective user, the one the kernel uses for the real open; without
  // it the real user would be tested.
  bool Writable() override { return faccessat(dirfd_, ".", W_OK, AT_EACCESS) == 0; }
  std::string WritesTo() const override { return real_; }

 private:
  // What a link at name resolves to stays inside the folder.
  bool Beneath(const std::string& name) {
    struct stat st;
    // A name that does not exist passes too, so that the open can create it or report it missing
    // itself.
    if (fstatat(dirfd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return true;
    char* r = realpath((path_ + "/" + name).c_str(), nullptr);
    if (!r) return true;  // dangling: the open itself fails or makes nothing through it
    std::string target = r;
    std::free(r);
    // The character after the prefix must be a slash: with real_ "/data/disc", the target
    // "/data/disc2/A" matches the first 10 characters but has "2" at index 10 and is refused. When
    // real_ is "/", the prefix already ends in the slash. A link to the folder itself is refused
    // by the size test.
    return target.size() > real_.size() && target.compare(0, real_.size(), real_) == 0 &&
           (real_ == "/" || target[real_.size()] == '/');
  }

  // Fills out for a folder or plain file and returns false for anything else. The first fstatat
  // sees a link as a link; only after the link has passed is it followed for the size and type of
  // its target.
  bool Stat(const std::string& name, DataEntry& out, bool telling) {
    struct stat st;
    if (fstatat(dirfd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      bool inside = followLinks_ || LinkStaysInside(name);
      // A link that leads out is handled in two ways. Find (telling) reports it and calls it
      // missing; List keeps the name as a read-only entry of size 0, with the last field set to
      // mark it.
      if (!inside) {
        if (telling) {
          TellLeaving(name);
          return false;
        }
        out = DataEntry{name, false, 0, true, true};
        return true;
      }
      if (fstatat(dirfd_, name.c_str(), &st, 0) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
    out.name = name;
    out.directory = S_ISDIR(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    // This follows a link, so the flag tells whether the target can be written.
    out.readOnly = faccessat(dirfd_, name.c_str(), W_OK, AT_EACCESS) != 0;
    return true;
  }

  bool LinkStaysInside(const std::string& name) {
    // O_PATH has the kernel resolve the name without opening the file for reading, so a file the
    // user may not read still passes.
    int fd = OpenBeneath(dirfd_, name, O_PATH | O_CLOEXEC, 0);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno == ENOSYS || errno == EXDEV) return Beneath(name);
    return false;
  }

  void TellLeaving(const std::string& name) {
    // Each name is told once. The size is tested before the name is added, so 65 different names
    // are told before it falls silent.
    if (!tell_ || told_.size() > 64 || std::find(told_.begin(), told_.end(), name) != told_.end()) return;
    told_.push_back(name);
    tell_(path_ + "/" + name +
          " is a link that leads out of the data folder; treated as missing (--follow-links allows it)");
  }

  // A folder that cannot be read (EMFILE, EIO...) looks empty to the
  // program, which then says a file is missing: the host says why, once.
  void TellUnreadable(int e) {
    if (unreadableTold_) return;
    unreadableTold_ = true;
    const std::string line = "cannot read the data folder " + path_ + ": " + std::strerror(e);
    // While a machine exists the message goes through it, otherwise to the callback, which may be
    // empty.
    if (HaveMachine())
      M().TellHostProblem(line);
    else if (tell_)
      tell_(line);
  }

  // real_ is initialised from path_, and members are initialised in the order of declaration, so
  // path_ has to stand first.
  std::string path_, real_;
  int dirfd_;
  bool followLinks_;
  std::function<void(const std::string&)> tell_;
  std::vector<std::string> told_;
  bool unreadableTold_ = false;
};

// Drive C:: a host folder of the program's own, by path. Links are followed
// to read, never to make a file (the DOS layer opens with O_NOFOLLOW for
// that); its files are private to the user. A file it cannot make is a
// fault of the host, said through problem.
class WritableFolder final : public DataLocation {
 public:
  WritableFolder(std::string path, std::function<void(const std::string&)> problem)
      : path_(std::move(path)), problem_(std::move(problem)) {}

  std::string Describe() const override { return path_; }

  std::vector<DataEntry> List() override {
    std::vector<DataEntry> out;
    for (const std::string& n : Names()) {
      DataEntry entry;
      if (Find(n, entry)) out.push_back(std::move(entry));
    }
    return out;
  }

  std::vector<std::string> Names() override {
    std::vector<std::string> out;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") out.emplace_back(n);
      }
      closedir(d);
    }
    return out;
  }

  bool Find(const std::string& name, DataEntry& out) override {
    struct stat st;
    const std::string path = Join(name);
    if (lstat(path.c_str(), &st) != 0) return false;
    out =
        DataEntry{name, S_ISDIR(st.st_mode), static_cast<uint64_t>(st.st_size), access(path.c_str(), W_OK) != 0, false};
    return true;
  }

  int Open(const std::string& name, int flags, mode_t /*mode*/, int& fd) override {
    const std::string path = Join(name);
    // The mode asked for is ignored in favour of 0600, which keeps new files private. It has an
    // effect only when O_CREAT makes the file.
    fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd >= 0) return 0;
    // Saved at once, because building the message and calling problem_ may change errno.
    const int e = errno;
    // EEXIST and ELOOP follow from the flags of the caller (O_EXCL on an existing file, O_NOFOLLOW
    // on a link), so they are returned without being reported as a host problem.
    if ((flags & O_CREAT) && e != EEXIST && e != ELOOP && problem_)
      problem_("cannot make " + path + " (drive C:): " + std::strerror(e));
    // Nothing here asks for the beneath check, so EXDEV does not mean a link leading out, and the
    // "not found" of OpenErrorFor would mislead.
    return e == EXDEV ? err::AccessDenied : OpenErrorFor(e);
  }

  int Erase(const std::string& name) override {
    const std::string path = Join(name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return err::FileNotFound;
    if (S_ISDIR(st.st_mode)) return err::AccessDenied;
    if (unlink(path.c_str()) != 0) return errno == ENOENT ? err::FileNotFound : err::AccessDenied;
    return 0;
  }

  int64_t FreeBytes() override {
    struct statvfs vfs;
    if (statvfs(path_.c_str(), &vfs) != 0) return -1;
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  }

  bool Writable() override { return access(path_.c_str(), W_OK) == 0; }
  std::string WritesTo() const override { return path_; }

 private:
  // back() needs a path that is not empty; OpenWritableFolder sees to that by putting "." for an
  // empty one. "/" and "A" give "/A", "/c" and "A" give "/c/A".
  std::string Join(const std::string& name) const { return path_.back() == '/' ? path_ + name : path_ + "/" + name; }

  std::string path_;
  std::function<void(const std::string&)> problem_;
};

// Base beneath overlay. Names match without regard to case across both, so
// that VM.INI written in the overlay shadows a vm.ini on the medium.
class Overlay final : public DataLocation {
 public:
  Overlay(std::shared_ptr<DataLocation> base, std::shared_ptr<DataLocation> top)
      : base_(std::move(base)), top_(std::move(top)) {}

  std::string Describe() const override { return base_->Describe(); }

  std::vector<DataEntry> List() override {
    std::vector<DataEntry> out = TopList();
    // Counts the overlay's entries before any of the base are added. Base names are compared with
    // these alone, so two base files that differ only in case both stay in the list.
    size_t own = out.size();
    for (DataEntry& e : base_->List()) {
      bool shadowed = false;
      for (size_t i = 0; i < own && !shadowed; ++i) shadowed = SameIgnoringCase(out[i].name, e.name);
      if (!shadowed) {
        e.readOnly = true;
        out.push_back(std::move(e));
      }
    }
    return out;
  }

  bool Find(const std::string& name, DataEntry& out) override {
    // The cached list serves to find the spelling used in the overlay; the entry itself is asked
    // for afresh.
    if (InTop(name)) return top_->Find(TopName(name), out);
    if (!base_->Find(name, out)) return false;
    out.readOnly = true;
    return true;
  }

  int Open(const std::string& name, int flags, mode_t mode, int& fd) override {
    // O_RDONLY has no bit of its own, so the access mode is masked out and compared. O_CREAT,
    // O_TRUNC and O_APPEND count as writing even with O_RDONLY, which sends such opens to the
    // overlay.
    bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND));
    if (!writing) {
      if (InTop(name)) return top_->Open(TopName(name), flags, mode, fd);
      return base_->Open(name, flags, mode, fd);
    }
    // With O_TRUNC the old contents would be thrown away at once, so nothing is copied.
    if (!InTop(name) && !(flags & O_TRUNC)) {
      // Changing a file of the medium in place: copy it up first.
      DataEntry e;
      if (base_->Find(name, e)) {
        if (e.directory) return err::AccessDenied;
        if (int rc = CopyUp(name, e.name)) return rc;
      } else if (!(flags & O_CREAT)) {
        return err::FileNotFound;
      }
    }
    // After a copy the cached listing does not show the new file yet. InTop is still false then,
    // and target becomes name, the very name CopyUp wrote under.
    std::string target = InTop(name) ? TopName(name) : name;
    int rc = top_->Open(target, flags, mode, fd);
    // The open may have created a file, so the next lookup has to list the overlay again.
    topFresh_ = false;
    return rc;
  }

  // A file found only in the base cannot be removed and gives AccessDenied. Erasing an overlay
  // file uncovers a base file of the same name.
  int Erase(const std::string& name) override {
    if (InTop(name)) {
      int rc = top_->Erase(TopName(name));
      topFresh_ = false;
      return rc;
    }
    DataEntry e;
    return base_->Find(name, e) ? err::AccessDenied : err::FileNotFound;
  }

  // Space and writability are those of the overlay, since all writing goes there.
  int64_t FreeBytes() override { return top_->FreeBytes(); }
  bool Writable() override { return top_->Writable(); }
  std::string WritesTo() const override { return top_->WritesTo(); }

 private:
  bool InTop(const std::string& name) { return !TopName(name).empty(); }

  // The overlay folder is ours alone: its listing is read again only after
  // we changed it.
  const std::vector<DataEntry>& TopList() {
    if (!topFresh_) {
      topList_ = top_->List();
      topFresh_ = true;
    }
    return topList_;
  }

  std::string TopName(const std::string& name) {
    // An exact match wins over one that differs in case, hence two passes. An empty result means
    // the overlay has no such name, which is what InTop tests.
    const std::vector<DataEntry>& list = TopList();
    for (const DataEntry& t : list)
      if (t.name == name) return t.name;
    for (const DataEntry& t : list)
      if (SameIgnoringCase(t.name, name)) return t.name;
    return {};
  }

  // Reads the file under the base's spelling and writes it under the caller's. Returns 0 or a DOS
  // error, and leaves both descriptors closed either way.
  int CopyUp(const std::string& name, const std::string& baseName) {
    int in = -1;
    if (int rc = base_->Open(baseName, O_RDONLY, 0, in)) return rc;
    int out = -1;
    // O_CREAT is also what makes a LazyFolder create its folder. O_NOFOLLOW makes the open fail if
    // the name is a link in the overlay, instead of writing through it.
    int rc = top_->Open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644, out);
    if (rc) {
      close(in);
      return rc;
    }
    char buf[65536];
    for (;;) {
      // A file of 150000 bytes comes in as 65536, 65536 and 18928 bytes, then 0 for the end. A
      // read broken off by a signal is tried again.
      ssize_t n = read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        rc = err::ReadPastEnd;
        break;
      }
      if (n == 0) break;
      if (!WriteAll(out, std::string_view(buf, static_cast<size_t>(n)))) {
        rc = err::WriteError;
        break;
      }
    }
    close(in);
    // Some file systems report a failed write only at close, so that counts as well, unless an
    // earlier error is already held in rc.
    if (close(out) != 0 && rc == 0) rc = err::WriteError;
    // A partial copy would shadow the whole file in the base, so it is removed.
    if (rc) top_->Erase(name);
    return rc;
  }

  std::shared_ptr<DataLocation> base_, top_;
  std::vector<DataEntry> topList_;
  bool topFresh_ = false;
};

// The first part of path that exists but is no folder, said as such ("...
// is a link"), or empty. mkdir says "File exists" for either.
std::string NotAFolder(const std::string& path) {
  // Tests each leading part in turn: for "/a/b/c" that is "/a", "/a/b", then the whole path. The
  // search starts at 1 to pass over the leading slash, and the first part that does not exist ends
  // it with an empty answer.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string at = path.substr(0, slash);
    const bool last = slash == std::string::npos;
    struct stat st;
    // Folders above may be links to folders (a state folder kept elsewhere).
    if ((last ? lstat(at.c_str(), &st) : stat(at.c_str(), &st)) != 0) return {};
    if (S_ISLNK(st.st_mode)) return at + " is a symbolic link, not a folder";
    if (!S_ISDIR(st.st_mode)) return at + " is a file, not a folder";
    if (last) return {};
  }
}

// The overlay folder, made when the first file is written into it (a
// program that only reads leaves no trace in the state folder).
class LazyFolder final : public DataLocation {
 public:
  LazyFolder(std::string path, std::function<void(const std::string&)> tell)
      : path_(std::move(path)), tell_(std::move(tell)) {}

  // Makes (or takes) the folder: ours, private, not a link.
  std::string Make() {
    // Returns an empty string on success and the message otherwise. Once inner_ is set, further
    // calls do nothing, so Open can call this each time.
    if (inner_) return {};
    if (!MakePrivateFolders(path_)) {
      const int why = errno;  // NotAFolder's own calls must not replace it
      if (std::string what = NotAFolder(path_); !what.empty())
        return "cannot make the state folder " + path_ + ": " + what + "; remove it or name another state folder";
      return "cannot make the state folder " + path_ + ": " + std::strerror(why);
    }
    struct stat st;
    // The folder may have been there before, so its kind and owner are checked before use. lstat
    // keeps a link from passing as the folder it points to.
    if (lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      return "state folder " + path_ + " is not a folder of ours; refusing it";
    inner_ = OpenFolderLocation(path_, false, tell_);
    if (!inner_) return "cannot open the state folder " + path_ + ": " + std::strerror(errno);
    return {};
  }

  std::string Describe() const override { return path_; }
  // Until the folder is made it counts as empty, so an Overlay above takes its files from the
  // base.
  std::vector<DataEntry> List() override { return inner_ ? inner_->List() : std::vector<DataEntry>{}; }
  std::vector<std::string> Names() override { return inner_ ? inner_->Names() : std::vector<std::string>{}; }
  bool Find(const std::string& name, DataEntry& out) override { return inner_ && inner_->Find(name, out); }
  int Open(const std::string& name, int flags, mode_t mode, int& fd) override {
    fd = -1;
    // Without O_CREAT nothing could be opened in a folder that does not exist yet, so the folder
    // is not made for it.
    if (!inner_ && !(flags & O_CREAT)) return err::FileNotFound;
    if (std::string e = Make(); !e.empty()) {
      if (HaveMachine())
        M().TellHostProblem(e);
      else if (tell_)
        tell_(e);
      return err::AccessDenied;
    }
    return inner_->Open(name, flags, mode, fd);
  }
  int Erase(const std::string& name) override { return inner_ ? inner_->Erase(name) : err::FileNotFound; }
  int64_t FreeBytes() override {
    if (inner_) return inner_->FreeBytes();
    // Where the folder will be made: the nearest folder above it that exists.
    std::string at = path_;
    struct statvfs vfs;
    while (!at.empty() && statvfs(at.c_str(), &vfs) != 0) at = at.substr(0, at.find_last_of('/'));
    if (at.empty()) return -1;
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  }
  // Before the folder exists this is an assumption; a failure shows at the first creating Open, as
  // AccessDenied and a message.
  bool Writable() override { return inner_ ? inner_->Writable() : true; }
  std::string WritesTo() const override { return path_; }

 private:
  std::string path_;
  std::function<void(const std::string&)> tell_;
  std::shared_ptr<DataLocation> inner_;
};

// 64-bit FNV-1a: xor a byte in, then multiply, with unsigned wraparound as part of the method. It
// takes the running hash, so chained calls hash the joined text. The unsigned char keeps bytes
// above 127 from being sign-extended.
uint64_t Fnv1a(uint64_t h, const std::string& s) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Stands in for a location that is not there: lookups find nothing, opens and erases give
// FileNotFound, and Exists is false, so callers need no null pointer.
class MissingLocation final : public DataLocation {
 public:
  explicit MissingLocation(std::string path) : path_(std::move(path)) {}
  std::string Describe() const override { return path_; }
  std::vector<DataEntry> List() override { return {}; }
  bool Find(const std::string&, DataEntry&) override { return false; }
  int Open(const std::string&, int, mode_t, int& fd) override {
    fd = -1;
    return err::FileNotFound;
  }
  int Erase(const std::string&) override { return err::FileNotFound; }
  int64_t FreeBytes() override { return -1; }
  bool Writable() override { return false; }
  bool Exists() override { return false; }

 private:
  std::string path_;
};

}  // namespace

bool MarksProgramData(const std::string& name, const std::string& programName) {
  // The size tests ask for at least one character besides the fixed part: "A.VMX" and "BOOK.1"
  // count, while ".VMX" and "BOOK." do not. A program name other than the two below accepts either
  // kind.
  const bool index = name.size() > 4 && EndsWithIgnoringCase(name, ".VMX");
  const bool book = name.size() > 5 && StartsWithIgnoringCase(name, "BOOK.");
  if (programName == "veltmoor") return index;
  if (programName == "leafmere") return book;
  return index || book;
}

std::shared_ptr<DataLocation> MakeMissingLocation(const std::string& path) {
  return std::make_shared<MissingLocation>(path);
}

std::shared_ptr<DataLocation> OpenFolderLocation(const std::string& path, bool followLinks,
                                                 std::function<void(const std::string&)> tell) {
  // O_PATH needs no read permission on the folder. On failure errno is left for the caller's
  // message. An empty path becomes ".", also in the object, where path_ + "/" would otherwise
  // point at the root.
  int fd = open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_shared<FolderLocation>(path.empty() ? "." : path, fd, followLinks, std::move(tell));
}

std::shared_ptr<DataLocation> OpenWritableFolder(const std::string& path,
                                                 std::function<void(const std::string&)> problem) {
  return std::make_shared<WritableFolder>(path.empty() ? "." : path, std::move(problem));
}

// The exact spelling wins. Otherwise the lowest match in byte order is taken, so the result does
// not depend on the order of the listing: for "VM.INI", "Vm.ini" is chosen before "vm.ini". With
// no match the name comes back unchanged.
std::string FindName(DataLocation& drive, std::string_view name) {
  std::string exact(name);
  DataEntry e;
  if (drive.Find(exact, e)) return exact;
  std::string best;
  for (const std::string& n : drive.Names())
    if (SameIgnoringCase(n, name) && (best.empty() || n < best)) best = n;
  return best.empty() ? exact : best;
}

std::shared_ptr<DataLocation> MakeOverlay(std::shared_ptr<DataLocation> base, std::shared_ptr<DataLocation> overlay) {
  return std::make_shared<Overlay>(std::move(base), std::move(overlay));
}

// The result must be the same on each run, or the files saved earlier are not found again; a
// change to what is hashed, or to its order, moves the folder of every user.
std::string OverlayFolderFor(const std::string& stateBase, const std::string& programName, const std::string& realPath,
                             const std::vector<DataEntry>& listing) {
  // The path alone would let another disc in the same drive share the
  // first one's state; the names and sizes of its files tell them apart.
  std::vector<std::string> parts;
  parts.reserve(listing.size());
  for (const DataEntry& e : listing) parts.push_back(e.name + "\t" + std::to_string(e.size));
  // Folder listings come in no fixed order, so the parts are sorted before hashing.
  std::sort(parts.begin(), parts.end());
  uint64_t h = Fnv1a(14695981039346656037ull, realPath);
  // A zero byte separates the path from the file names, as neither can contain one. The count
  // constructor is needed because a "\0" literal would convert to an empty string.
  h = Fnv1a(h, std::string(1, '\0'));
  for (const std::string& p : parts) h = Fnv1a(Fnv1a(h, p), "\n");
  // The readable part is for people, the hash tells folders apart: "/mnt/My Disc!" gives "MyDisc".
  // A leaf with nothing usable becomes "data", and ".cache" becomes "data.cache", so the folder is
  // not hidden.
  std::string leaf = realPath.substr(realPath.find_last_of('/') + 1);
  std::string clean;
  for (char c : leaf)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
      clean += c;
  if (clean.size() > 40) clean.resize(40);
  if (clean.empty() || clean[0] == '.') clean = "data" + clean;
  // Sixteen hex digits, padded with zeros, and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return stateBase + "/" + (programName.empty() ? "ors" : programName) + "/overlays/" + clean + "-" + hex;
}

// Gives the absolute path of what has to exist on the host: the path itself when it is there, else
// the archive in front of an inner folder, so "/d/a.zip/BOOKS" can give "/d/a.zip". Empty when
// neither is found.
std::string DataSourceOf(const std::string& path) {
  std::error_code ec;
  // The ".." parts are removed by text alone, without following links.
  std::string p = std::filesystem::absolute(path.empty() ? "." : path, ec).lexically_normal();
  if (ec) p = path.empty() ? "." : path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (stat(p.c_str(), &st) == 0) return p;
  std::string archive, inside;
  return SplitArchivePath(p, archive, inside) ? archive : std::string();
}

// Picks the base (folder or archive), returns a writable folder directly, and puts an overlay over
// anything else. On failure location stays unset and error holds the message.
DataLocationResult OpenDataLocation(const DataLocationOptions& o) {
  DataLocationResult r;
  std::string path = o.path.empty() ? "." : o.path;
  std::string inside;  // ARCHIVE/FOLDER: the folder named inside the archive
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // Kept because the calls that follow may overwrite errno, and the message should give the
    // reason for the path as the user named it.
    const int e = errno;
    std::string archivePath;
    // The second stat refills st with the archive's data, and the tests for folder or plain file
    // below rely on that.
    if (!SplitArchivePath(path, archivePath, inside) || stat(archivePath.c_str(), &st) != 0) {
      r.error = e == ENOENT ? "no such file or folder: " + path : "data location " + path + ": " + std::strerror(e);
      return r;
    }
    path = archivePath;
  }
  std::shared_ptr<DataLocation> base;
  if (S_ISDIR(st.st_mode)) {
    base = OpenFolderLocation(path, o.followLinks, o.tell);
    if (!base) {
      r.error = "data location " + path + ": " + std::strerror(errno);
      return r;
    }
    // A writable folder takes the program's files itself; o.readOnly forces the overlay even then.
    if (!o.readOnly && base->Writable()) {
      r.location = base;
      return r;
    }
  } else if (S_ISREG(st.st_mode)) {
    ArchiveListing listing = ListArchive(path);
    if (!listing.error.empty()) {
      // The library's words for an archive whose very names are behind a password.
      if (listing.error.find("encrypted") != std::string::npos)
        r.error = path + ": the archive is encrypted (its names too); the programs cannot read encrypted archives";
      else if (!LooksLikeArchive(path))
        r.error =
            path + " is not a folder, archive or disc image (cannot read it as an archive: " + listing.error + ")";
      else
        r.error = path + ": cannot read it as an archive: " + listing.error;
      return r;
    }
    if (o.tell)
      for (const std::string& line : ListingNotes(path, listing)) o.tell(line);
    std::vector<std::string> candidates;
    // Run even when a folder was named, because it also fills candidates for the error message and
    // the note. FindArchiveFolder then replaces the choice with the named folder.
    std::string folder = ChooseDataFolder(listing, o.programName, candidates);
    if (!inside.empty() && !FindArchiveFolder(listing, inside, folder)) {
      r.error = path + " has no folder " + inside;
      if (!candidates.empty()) r.error += "; folders that hold data: " + ArchiveFolderList(candidates);
      return r;
    }
    if (std::string note = FolderChoiceNote(path, candidates, folder, !inside.empty()); !note.empty() && o.tell)
      o.tell(note);
    base = OpenArchiveLocation(path, listing, folder);
  } else {
    r.error = "data location " + path + " is neither a folder nor an archive";
    return r;
  }

  // Read-only (or to be treated so): the state files go to a private overlay
  // folder of this issue.
  std::string stateBase = o.stateDir;
  if (stateBase.empty()) {
    // Relative values are passed over, as they would make the state folder depend on the current
    // directory.
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/')
      stateBase = xdg;
    else if (home && home[0] == '/')
      stateBase = std::string(home) + "/.local/state";
  }
  if (stateBase.empty()) {
    r.error = "data location " + path + " cannot be written and there is no state folder ($XDG_STATE_HOME or $HOME)";
    return r;
  }
  // The listing is part of the folder's name, so base must be listed here, before it is moved into
  // the overlay.
  std::string overlayPath = OverlayFolderFor(stateBase, o.programName, RealPathOrAsGiven(path), base->List());
  auto top = std::make_shared<LazyFolder>(overlayPath, o.tell);
  struct stat ost;
  // An overlay from an earlier run is taken at once, since a LazyFolder shows no files until Make
  // has run, and a bad one is reported now instead of at the first write. lstat also finds a
  // dangling link.
  if (lstat(overlayPath.c_str(), &ost) == 0) {
    if (std::string e = top->Make(); !e.empty()) {
      r.error = e;
      return r;
    }
  }
  r.location = MakeOverlay(std::move(base), std::move(top));
  return r;
}

}  // namespace platform
