// Archives and disc images as read-only data locations, through libarchive.
// Formats that know where each entry's data ends (zip, ISO 9660, and tar,
// cpio and LHA without an outer compression) are listed by seeking past the
// data, and the data folder's files are read in one more pass. Compressed
// streams and solid formats unpack every byte to pass it: their one listing
// pass keeps the small files a program could name as it goes. Every pass
// has a budget of unpacked bytes and of time, and gives a quit request its
// turn while it unpacks. The files read stay in memory (bounded in bytes
// and in count, holding no descriptors); each opening hands out an
// anonymous memory file, so the DOS layer reads, seeks and sizes it like
// any host file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/host/file_services.h"
#include "platform/host/modules/archive_table.h"
#include "platform/host/modules/module.h"
#include "platform/machine.h"

namespace platform {

namespace {

// libarchive, opened with the first archive (ListArchive checks it is there).
const libarchive::Table* table = nullptr;
const libarchive::Table& Lib() { return *table; }

bool HaveLibrary(std::string& why) {
  if (table) return true;
  table = module::LoadTable<libarchive::Table>("archive", libarchive::kVersion, why);
  return table != nullptr;
}

std::string ErrorOf(archive* a, const char* fallback) {
  const char* e = Lib().error_string(a);
  return e && *e ? std::string(e) : std::string(fallback);
}

// A reader freed however its pass ends (a quit request ends it by throwing).
class Reader {
 public:
  Reader() : a_(Lib().new_reader()) {}
  ~Reader() { Lib().read_free(a_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  archive* get() const { return a_; }
  int Open(const std::string& path) { return Lib().open_filename(a_, path.c_str(), 1 << 16); }

 private:
  archive* a_;
};

ArchiveBudget budget;
// While unpacking, a quit request (window closed, SIGTERM) gets its turn this often.
constexpr auto kTurnEvery = std::chrono::milliseconds(10);
constexpr size_t kMaxEntries = 1'000'000;

bool (*quitProbe)() = nullptr;

// A running program polls its backend, which ends the program there when
// asked to; before one runs, the probe is asked.
bool QuitAsked() {
  if (!HaveMachine()) return quitProbe && quitProbe();
  Machine& m = M();
  m.Work();
  m.Sync(Wait::Work);
  return m.QuitRequested();
}

using SteadyClock = std::chrono::steady_clock;

// One pass over an archive: what it unpacked since when, and why it stopped.
class Pass {
 public:
  explicit Pass(archive* a) : a_(a), start_(SteadyClock::now()), nextTurn_(start_ + kTurnEvery) {}

  // Counts bytes unpacked; true when the pass must stop (Stopped says why).
  bool Step(size_t bytes) {
    unpacked_ += bytes;
    uint64_t total = unpacked_;
    // A compressed stream unpacks headers and passed-over data too.
    if (Lib().filter_count(a_) > 1) total = std::max<uint64_t>(total, Lib().filter_bytes(a_, 0));
    if (total > budget.bytes) return Stop("it unpacks to more than " + std::to_string(budget.bytes >> 20) + " MB");
    const auto now = SteadyClock::now();
    if (now < nextTurn_) return false;
    nextTurn_ = now + kTurnEvery;
    if (now - start_ > std::chrono::milliseconds(budget.milliseconds))
      return Stop("unpacking it took more than " + std::to_string(budget.milliseconds) + " ms");
    if (QuitAsked()) return Stop("the program was asked to end");
    return false;
  }
  const std::string& Stopped() const { return stopped_; }

 private:
  bool Stop(std::string why) {
    stopped_ = std::move(why);
    return true;
  }
  archive* a_;
  uint64_t unpacked_ = 0;
  SteadyClock::time_point start_, nextTurn_;
  std::string stopped_;
};

// Formats that know where each entry's data ends seek past it; compressed
// streams and solid or compressed formats unpack it to pass it.
bool PassesBySeeking(archive* a) {
  if (Lib().filter_count(a) > 1) return false;
  switch (Lib().format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_LHA: return true;
    default: return false;
  }
}

enum class Got { Whole, TooBig, Damaged, Stopped };

// Reads the current entry's data through the pass: into data (up to limit
// bytes; size is what the header says, for a hole at the end) when given,
// else only passed over. finish: read to the end even past the limit (a
// stream cannot skip the rest without unpacking it out of the pass's sight).
Got ReadEntry(archive* a, Pass& pass, std::string* data, size_t limit, uint64_t size, bool finish) {
  bool tooBig = false;
  for (;;) {
    const void* block = nullptr;
    size_t n = 0;
    la_int64_t offset = 0;
    int rc = Lib().read_data_block(a, &block, &n, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) return Got::Damaged;
    if (data && !tooBig) {
      const uint64_t at = static_cast<uint64_t>(std::max<la_int64_t>(offset, 0));
      if (at + n > limit) {
        tooBig = true;
        std::string().swap(*data);
        if (!finish) return Got::TooBig;
      } else {
        if (at > data->size()) data->resize(at, '\0');  // a hole of a sparse entry
        data->replace(at, std::min<size_t>(n, data->size() - at), static_cast<const char*>(block), n);
      }
    }
    if (pass.Step(n)) return Got::Stopped;
  }
  if (tooBig) return Got::TooBig;
  if (data && size > data->size() && size <= limit) data->resize(size, '\0');
  return Got::Whole;
}

// Passes over the current entry; false when the pass cannot go on.
bool PassOver(archive* a, archive_entry* e, Pass& pass, bool seeks) {
  // Encrypted data cannot be unpacked: skipped as stored.
  if (seeks || Lib().entry_is_data_encrypted(e)) return Lib().data_skip(a) == ARCHIVE_OK && !pass.Step(0);
  return ReadEntry(a, pass, nullptr, 0, 0, true) == Got::Whole;
}

enum class NameFault { None, Leaves, Hostile };

NameFault FaultOf(const std::string& name, std::string& why) {
  why.clear();
  if (name.empty())
    why = "no name";
  else if (name.size() > kMaxEntryNameBytes)
    why = "name longer than " + std::to_string(kMaxEntryNameBytes) + " bytes";
  if (!why.empty()) return NameFault::Hostile;
  if (name[0] == '/' || name[0] == '\\') {
    why = "absolute name";
    return NameFault::Leaves;
  }
  if (name.size() >= 2 && name[1] == ':') {
    why = "drive name";
    return NameFault::Leaves;
  }
  size_t parts = 0;
  for (size_t i = 0; i <= name.size();) {
    size_t slash = name.find_first_of("/\\", i);
    if (slash == std::string::npos) slash = name.size();
    const size_t len = slash - i;
    if (len == 2 && name.compare(i, 2, "..") == 0) {
      why = "climbs out with ..";
      return NameFault::Leaves;
    }
    if (len > 0 && !(len == 1 && name[i] == '.')) ++parts;
    i = slash + 1;
  }
  if (parts > kMaxEntryNameParts) {
    why = "more than " + std::to_string(kMaxEntryNameParts) + " folders deep";
    return NameFault::Hostile;
  }
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      why = "control character in the name";
      return NameFault::Hostile;
    }
  return NameFault::None;
}

// Backslashes are separators too (archives made on DOS); "./" and "//"
// collapse. The name must have passed FaultOf; empty for the top folder.
std::string Normalise(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t slash = name.find_first_of("/\\", i);
    if (slash == std::string::npos) slash = name.size();
    const size_t len = slash - i;
    if (len > 0 && !(len == 1 && name[i] == '.')) {
      if (!out.empty()) out += '/';
      out.append(name, i, len);
    }
    i = slash + 1;
  }
  return out;
}

std::string FolderOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string() : path.substr(0, s);
}

std::string LeafOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// A name a DOS program can ask for: up to 8 characters, a dot and up to 3.
bool DosSized(const std::string& leaf) {
  const size_t dot = leaf.find('.');
  if (dot == std::string::npos) return !leaf.empty() && leaf.size() <= 8;
  return dot >= 1 && dot <= 8 && leaf.size() - dot - 1 <= 3 && leaf.find('.', dot + 1) == std::string::npos;
}

// What the files kept in memory may take: more than an issue or a book set
// holds (pictures and modules are at most a few megabytes each).
constexpr size_t kCacheEntry = 8u << 20, kCacheTotal = 96u << 20, kCacheFiles = 8192;
// The largest entry read when opened (not kept).
constexpr size_t kLargestEntry = 256u << 20;
// Memory files of the latest openings kept for opening again.
constexpr size_t kRecentFiles = 16, kRecentBytes = 1u << 20;

ArchiveListing ReadListing(Reader& r, int openRc, bool keepData) {
  ArchiveListing l;
  archive* a = r.get();
  if (openRc != ARCHIVE_OK) {
    l.error = ErrorOf(a, "not a readable archive");
    return l;
  }
  Pass pass(a);
  size_t keptBytes = 0;
  bool seeks = true, damaged = false, inListed = false;
  archive_entry* e = nullptr;
  int rc = ARCHIVE_OK;
  for (size_t index = 0;; ++index) {
    rc = Lib().next_header(a, &e);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
    if (index == 0) seeks = PassesBySeeking(a);
    l.streamed = !seeks;
    if (index >= kMaxEntries) {
      l.stopped = "it holds more than " + std::to_string(kMaxEntries) + " entries";
      break;
    }
    const char* raw = Lib().entry_pathname(e);
    const std::string name = raw ? raw : "";
    const auto type = Lib().entry_filetype(e);
    std::string why;
    const NameFault fault = FaultOf(name, why);
    const std::string clean = fault == NameFault::None ? Normalise(name) : std::string();
    bool listed = false;
    if (fault == NameFault::Hostile) {
      l.hostile.Add(name);
    } else if (fault == NameFault::Leaves || Lib().entry_hardlink(e) || (type != AE_IFREG && type != AE_IFDIR)) {
      l.leaving.Add(name);
    } else if (clean.empty()) {
      if (type != AE_IFDIR) l.hostile.Add(name);  // "." is the top folder itself (every ISO image has one)
    } else if (type == AE_IFREG && Lib().entry_is_data_encrypted(e)) {
      l.encrypted.Add(clean);
    } else {
      ArchiveEntry entry;
      entry.path = clean;
      entry.directory = type == AE_IFDIR;
      entry.size = Lib().entry_size_is_set(e) ? static_cast<uint64_t>(std::max<int64_t>(Lib().entry_size(e), 0)) : 0;
      entry.index = index;
      l.entries.push_back(std::move(entry));
      listed = true;
    }
    inListed = listed;
    const ArchiveEntry* file = listed && !l.entries.back().directory ? &l.entries.back() : nullptr;
    if (keepData && !seeks && file && DosSized(LeafOf(file->path)) && file->size <= kCacheEntry &&
        keptBytes + file->size <= kCacheTotal && l.kept.size() < kCacheFiles) {
      std::string data;
      Got got = ReadEntry(a, pass, &data, kCacheEntry, file->size, true);
      if (got == Got::Whole) {
        keptBytes += data.size();
        l.kept.emplace(index, std::move(data));
      } else if (got == Got::Damaged) {
        damaged = true;
        break;
      } else if (got == Got::Stopped) {
        break;
      }
    } else if (!PassOver(a, e, pass, seeks)) {
      damaged = pass.Stopped().empty();
      break;
    }
  }
  if (!pass.Stopped().empty()) {
    l.stopped = pass.Stopped();
    // The entry the pass stopped in is not whole (an entry passed by seeking is).
    if (inListed && l.streamed && l.kept.count(l.entries.back().index) == 0) l.entries.pop_back();
  } else if (l.stopped.empty() && (damaged || rc != ARCHIVE_EOF)) {
    l.error = ErrorOf(a, "the archive is damaged or cut short");
  }
  return l;
}

// A sealed anonymous memory file holding data; -1 when none can be made.
int SealedMemoryFile(const std::string& data) {
  int fd = memfd_create("ors-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (!WriteAll(fd, data)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// A reading of a memory file with its own file position: opened again
// through /proc (no copy), else a copy of it.
int ReopenMemoryFile(int memory, int& fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", memory);
  fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // Only the same file will do: a /proc that leads elsewhere or to
    // something unreadable (the browser's) gets the copy instead.
    struct stat a, b;
    if (fstat(fd, &a) == 0 && fstat(memory, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) return 0;
    close(fd);
    fd = -1;
  }
  std::string data;
  char buf[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = pread(memory, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err::ReadPastEnd;
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    at += n;
  }
  fd = SealedMemoryFile(data);
  return fd < 0 ? err::TooManyFiles : 0;
}

class ArchiveLocation final : public DataLocation {
 public:
  ArchiveLocation(std::string path, ArchiveListing& listing, std::string folder)
      : path_(std::move(path)), folder_(std::move(folder)), streamed_(listing.streamed) {
    const std::string prefix = folder_.empty() ? std::string() : folder_ + "/";
    for (const ArchiveEntry& e : listing.entries) {
      if (e.path.size() <= prefix.size() || e.path.compare(0, prefix.size(), prefix) != 0) continue;
      const size_t slash = e.path.find('/', prefix.size());
      if (slash == std::string::npos)
        Add(e.path.substr(prefix.size()), e.directory, e.size, e.index);
      else  // the folders a file sits in exist even without entries of their own
        Add(e.path.substr(prefix.size(), slash - prefix.size()), true, 0, kNoIndex);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].directory) continue;
      auto k = listing.kept.find(indexes_[i]);
      if (k != listing.kept.end()) Keep(entries_[i].name, k->second);
    }
    listing.kept.clear();
    Preload();
  }

  ~ArchiveLocation() override {
    for (auto& [name, memory] : recent_) close(memory);
  }

  std::string Describe() const override { return folder_.empty() ? path_ : path_ + " (folder " + folder_ + ")"; }
  std::vector<DataEntry> List() override { return entries_; }

  bool Find(const std::string& name, DataEntry& out) override {
    auto it = byName_.find(name);
    if (it == byName_.end()) return false;
    out = entries_[it->second];
    return true;
  }

  int Open(const std::string& name, int flags, mode_t, int& fd) override {
    fd = -1;
    auto at = byName_.find(name);
    if (at == byName_.end()) return (flags & O_CREAT) ? err::AccessDenied : err::FileNotFound;
    const DataEntry& e = entries_[at->second];
    if (e.directory || (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)))
      return err::AccessDenied;
    for (auto r = recent_.begin(); r != recent_.end(); ++r)
      if (r->first == name) {
        recent_.splice(recent_.begin(), recent_, r);
        return ReopenMemoryFile(r->second, fd);
      }
    std::string fetched;
    auto hit = cache_.find(name);
    if (hit == cache_.end()) {
      if (int rc = Extract(indexes_[at->second], e.size, fetched)) return rc;
      if (Keep(name, fetched)) hit = cache_.find(name);
    }
    const std::string& data = hit != cache_.end() ? hit->second : fetched;
    int memory = SealedMemoryFile(data);
    if (memory < 0) return err::TooManyFiles;
    if (data.size() > kRecentBytes) {
      fd = memory;
      return 0;
    }
    recent_.emplace_front(name, memory);
    if (recent_.size() > kRecentFiles) {
      close(recent_.back().second);
      recent_.pop_back();
    }
    return ReopenMemoryFile(memory, fd);
  }

  int Erase(const std::string& name) override {
    DataEntry e;
    return Find(name, e) ? err::AccessDenied : err::FileNotFound;
  }
  int64_t FreeBytes() override { return 0; }
  bool Writable() override { return false; }

 private:
  static constexpr size_t kNoIndex = SIZE_MAX;

  // A file wins over a folder of the same name; else the first one stays.
  void Add(const std::string& name, bool directory, uint64_t size, size_t index) {
    auto [it, fresh] = byName_.emplace(name, entries_.size());
    if (!fresh) {
      DataEntry& old = entries_[it->second];
      if (!old.directory || directory) return;
      old.directory = false;
      old.size = size;
      indexes_[it->second] = index;
      return;
    }
    DataEntry d;
    d.name = name;
    d.directory = directory;
    d.size = directory ? 0 : size;
    d.readOnly = true;
    entries_.push_back(std::move(d));
    indexes_.push_back(index);
  }

  // Takes data into the cache within its bounds; false when it does not fit.
  bool Keep(const std::string& name, std::string& data) {
    if (data.size() > kCacheEntry || cached_ + data.size() > kCacheTotal || cache_.size() >= kCacheFiles) return false;
    auto [it, fresh] = cache_.emplace(name, std::string());
    if (!fresh) return true;
    cached_ += data.size();
    it->second.swap(data);
    return true;
  }

  // One pass over the archive reading the data folder's files that are not
  // kept yet (within the cache's bounds). A failure leaves those entries to
  // be read when opened.
  void Preload() {
    std::map<size_t, size_t> wanted;  // archive position -> entries_
    uint64_t bytes = cached_;
    size_t files = cache_.size();
    for (size_t i = 0; i < entries_.size(); ++i) {
      const DataEntry& e = entries_[i];
      // A stream's listing kept every file a program can name: the others
      // are not worth unpacking it all again.
      if (e.directory || cache_.count(e.name) || e.size > kCacheEntry || bytes + e.size > kCacheTotal ||
          files >= kCacheFiles || (streamed_ && !DosSized(e.name)))
        continue;
      bytes += e.size;
      ++files;
      wanted[indexes_[i]] = i;
    }
    if (wanted.empty()) return;
    Reader r;
    if (r.Open(path_) != ARCHIVE_OK) return;
    archive* a = r.get();
    Pass pass(a);
    bool seeks = true;
    archive_entry* e = nullptr;
    for (size_t at = 0; !wanted.empty() && at <= wanted.rbegin()->first; ++at) {
      int rc = Lib().next_header(a, &e);
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
      if (at == 0) seeks = PassesBySeeking(a);
      auto w = wanted.find(at);
      if (w == wanted.end()) {
        if (!PassOver(a, e, pass, seeks)) break;
        continue;
      }
      const DataEntry& entry = entries_[w->second];
      std::string data;
      Got got = ReadEntry(a, pass, &data, kCacheEntry, entry.size, !seeks);
      if (got == Got::Stopped || got == Got::Damaged) break;
      if (got == Got::Whole && !Keep(entry.name, data)) break;
      wanted.erase(w);
    }
  }

  // Reads entry number index; the entries before it are passed over.
  int Extract(size_t index, uint64_t size, std::string& data) {
    if (index == kNoIndex) return err::FileNotFound;
    Reader r;
    if (r.Open(path_) != ARCHIVE_OK) return err::FileNotFound;
    archive* a = r.get();
    Pass pass(a);
    bool seeks = true;
    archive_entry* e = nullptr;
    for (size_t at = 0;; ++at) {
      int rc = Lib().next_header(a, &e);
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return err::FileNotFound;
      if (at == 0) seeks = PassesBySeeking(a);
      if (at < index) {
        if (!PassOver(a, e, pass, seeks)) return err::ReadPastEnd;
        continue;
      }
      // An entry that unpacks to more than any program reads (a header
      // that lies, a bomb) is damaged: the read fails as a host read would.
      return ReadEntry(a, pass, &data, kLargestEntry, size, false) == Got::Whole ? 0 : err::ReadPastEnd;
    }
  }

  std::string path_, folder_;
  bool streamed_;
  std::vector<DataEntry> entries_;
  std::vector<size_t> indexes_;  // archive position of each of entries_
  std::unordered_map<std::string, size_t> byName_;
  std::unordered_map<std::string, std::string> cache_;
  size_t cached_ = 0;
  std::list<std::pair<std::string, int>> recent_;  // newest first
};

}  // namespace

void ArchiveRefusal::Add(const std::string& name) {
  if (count++ > 0) return;
  constexpr size_t kShown = 60;
  if (name.empty()) {
    first = "(no name)";
  } else if (name.size() <= kShown) {
    first = name;
  } else {
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    first = name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
  }
}

std::string RefuseEntryName(const std::string& name) {
  std::string why;
  FaultOf(name, why);
  return why;
}

void SetQuitProbe(bool (*probe)()) { quitProbe = probe; }

void SetArchiveBudget(const ArchiveBudget& b) { budget = b; }

ArchiveListing ListArchive(const std::string& path, bool keepData) {
  ArchiveListing l;
  if (!HaveLibrary(l.error)) return l;
  Reader r;
  return ReadListing(r, r.Open(path), keepData);
}

ArchiveListing ListArchiveMemory(const void* data, size_t size) {
  ArchiveListing l;
  if (!HaveLibrary(l.error)) return l;
  Reader r;
  return ReadListing(r, Lib().open_memory(r.get(), data, size), true);
}

std::vector<std::string> ListingNotes(const std::string& archivePath, const ArchiveListing& l) {
  std::vector<std::string> lines;
  auto entries = [](size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); };
  auto example = [](const ArchiveRefusal& r) { return " (" + r.first + (r.count > 1 ? ", ..." : "") + ")"; };
  if (l.leaving.count)
    lines.push_back(archivePath + ": refused " + entries(l.leaving.count) +
                    " that would leave the archive or are links" + example(l.leaving));
  if (l.hostile.count)
    lines.push_back(archivePath + ": refused " + entries(l.hostile.count) + " whose name" +
                    (l.hostile.count == 1 ? "" : "s") + " no program can ask for (over " +
                    std::to_string(kMaxEntryNameBytes) + " bytes or " + std::to_string(kMaxEntryNameParts) +
                    " folders, control characters, none)" + example(l.hostile));
  if (l.encrypted.count)
    lines.push_back(archivePath + ": " + entries(l.encrypted.count) +
                    " encrypted; the programs cannot read encrypted entries" + example(l.encrypted));
  if (!l.stopped.empty())
    lines.push_back(archivePath + ": read only in part (" + l.stopped + "); the rest of it is refused");
  return lines;
}

std::string ChooseDataFolder(const ArchiveListing& listing, const std::string& programName,
                             std::vector<std::string>& candidates) {
  std::set<std::string> found;
  for (const ArchiveEntry& e : listing.entries)
    if (!e.directory && MarksProgramData(LeafOf(e.path), programName)) found.insert(FolderOf(e.path));
  candidates.assign(found.begin(), found.end());
  std::sort(candidates.begin(), candidates.end(), [](const std::string& a, const std::string& b) {
    std::string ua = UpperAscii(a), ub = UpperAscii(b);
    return ua != ub ? ua < ub : a < b;
  });
  return candidates.empty() ? std::string() : candidates.front();
}

bool FindArchiveFolder(const ArchiveListing& listing, const std::string& folder, std::string& found) {
  const std::string want = Normalise(folder);
  found.clear();
  if (want.empty()) return true;
  const std::string upper = UpperAscii(want);
  bool any = false;
  for (const ArchiveEntry& e : listing.entries) {
    const bool deeper = e.path.size() > want.size() && e.path[want.size()] == '/';
    if (!deeper && !(e.directory && e.path.size() == want.size())) continue;
    if (e.path.compare(0, want.size(), want) == 0) {
      found = want;
      return true;
    }
    if (!any && UpperAscii(e.path.substr(0, want.size())) == upper) {
      found = e.path.substr(0, want.size());
      any = true;
    }
  }
  return any;
}

bool SplitArchivePath(const std::string& path, std::string& archivePath, std::string& folder) {
  // The first part of the path that is a file: a file has no folders of
  // its own on the host, so what follows lies inside it.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string head = path.substr(0, slash);
    struct stat st;
    if (stat(head.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) continue;
    if (!S_ISREG(st.st_mode)) return false;
    archivePath = head;
    const std::string rest = path.substr(slash + 1);
    std::string why;
    if (FaultOf(rest, why) != NameFault::None) return false;
    folder = Normalise(rest);
    return !folder.empty();
  }
  return false;
}

std::string ArchiveFolderList(const std::vector<std::string>& folders) {
  constexpr size_t kShown = 8;
  std::string s;
  for (size_t i = 0; i < folders.size() && i < kShown; ++i) {
    if (i) s += ", ";
    s += folders[i].empty() ? std::string("(the top folder)") : folders[i];
  }
  if (folders.size() > kShown) s += " and " + std::to_string(folders.size() - kShown) + " more";
  return s;
}

std::string FolderChoiceNote(const std::string& archivePath, const std::vector<std::string>& candidates,
                             const std::string& folder, bool asked) {
  std::vector<std::string> others;
  for (const std::string& c : candidates)
    if (c != folder) others.push_back(c);
  if (others.empty()) return {};
  std::string line = archivePath + ": " + std::to_string(candidates.size()) + " folders hold data; using " +
                     (folder.empty() ? std::string("the top folder") : folder) + (asked ? " as named" : "");
  return line + "; the others: " + ArchiveFolderList(others) + " (name one as " + archivePath + "/FOLDER)";
}

std::shared_ptr<DataLocation> OpenArchiveLocation(const std::string& path, ArchiveListing& listing,
                                                  const std::string& folder) {
  return std::make_shared<ArchiveLocation>(path, listing, folder);
}

}  // namespace platform
