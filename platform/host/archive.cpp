// Archives and disc images as read-only data locations, through libarchive.
// The headers are read once at the start, and the files of the data folder
// (an issue is a few megabytes, however large the image around it) in one
// more pass; opening one then costs what a folder's does. Entries too large
// for that are read when opened. Each opening hands out an anonymous memory
// file, so the DOS layer reads, seeks and sizes it like any host file.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/host/archive_module.h"
#include "platform/host/datalocation.h"
#include "platform/host/module.h"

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

archive* NewReader() { return Lib().new_reader(); }

std::string ErrorOf(archive* a, const char* fallback) {
  const char* e = Lib().error_string(a);
  return e && *e ? std::string(e) : std::string(fallback);
}

// Backslashes are separators too (archives made on DOS); "./" and "//"
// collapse. Returns false for names refused by RefuseEntryName.
bool Normalise(std::string name, std::string& out) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!RefuseEntryName(name).empty()) return false;
  out.clear();
  size_t i = 0;
  while (i < name.size()) {
    size_t slash = name.find('/', i);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  return !out.empty();
}

ArchiveListing ReadListing(archive* a, int openRc) {
  ArchiveListing l;
  if (openRc != ARCHIVE_OK) {
    l.error = ErrorOf(a, "not a readable archive");
    Lib().read_free(a);
    return l;
  }
  std::set<std::string> folders;
  archive_entry* e = nullptr;
  size_t index = 0;
  int rc;
  while ((rc = Lib().next_header(a, &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    const char* raw = Lib().entry_pathname(e);
    std::string name = raw ? raw : "";
    std::string clean;
    auto type = Lib().entry_filetype(e);
    if (Lib().entry_hardlink(e) || type == AE_IFLNK || !Normalise(name, clean) ||
        (type != AE_IFREG && type != AE_IFDIR)) {
      if (l.refused.size() < 1000) l.refused.push_back(name.empty() ? "(no name)" : name);
    } else {
      ArchiveEntry entry;
      entry.path = clean;
      entry.directory = type == AE_IFDIR;
      entry.size = Lib().entry_size_is_set(e) ? static_cast<uint64_t>(std::max<int64_t>(Lib().entry_size(e), 0)) : 0;
      entry.index = index;
      if (entry.directory)
        folders.insert(clean);
      else
        l.entries.push_back(entry);
      // The folders a file sits in exist even without entries of their own.
      for (size_t s = clean.rfind('/'); s != std::string::npos && s > 0; s = clean.rfind('/', s - 1)) {
        folders.insert(clean.substr(0, s));
        if (s == 0) break;
      }
    }
    ++index;
    if (Lib().data_skip(a) != ARCHIVE_OK) {
      rc = ARCHIVE_FATAL;
      break;
    }
  }
  if (rc != ARCHIVE_EOF) l.error = ErrorOf(a, "the archive is damaged or cut short");
  Lib().read_free(a);
  for (const std::string& f : folders) {
    bool isFile = std::any_of(l.entries.begin(), l.entries.end(),
                              [&](const ArchiveEntry& x) { return !x.directory && x.path == f; });
    if (!isFile) l.entries.push_back(ArchiveEntry{f, true, 0, SIZE_MAX});
  }
  return l;
}

std::string FolderOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string() : path.substr(0, s);
}

std::string LeafOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// A sealed anonymous memory file holding data; -1 when none can be made.
int SealedMemoryFile(const std::string& data) {
  int fd = memfd_create("ors-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// A reading of a cached entry with its own file position: the memory file
// opened again through /proc (no copy), else a copy of it.
int ReopenMemoryFile(int cached, int& fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", cached);
  fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return 0;
  std::string data;
  char buf[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = pread(cached, buf, sizeof buf, at);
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
  ArchiveLocation(std::string path, const ArchiveListing& listing, std::string folder)
      : path_(std::move(path)), folder_(std::move(folder)) {
    for (const ArchiveEntry& e : listing.entries) {
      if (FolderOf(e.path) != folder_) continue;
      DataEntry d;
      d.name = LeafOf(e.path);
      d.directory = e.directory;
      d.size = e.size;
      d.readOnly = true;
      entries_.push_back(d);
      index_[d.name] = e.index;
    }
    Preload();
  }

  std::string Describe() const override { return folder_.empty() ? path_ : path_ + " (folder " + folder_ + ")"; }
  std::vector<DataEntry> List() override { return entries_; }

  bool Find(const std::string& name, DataEntry& out) override {
    for (const DataEntry& e : entries_)
      if (e.name == name) {
        out = e;
        return true;
      }
    return false;
  }

  int Open(const std::string& name, int flags, mode_t, int& fd) override {
    fd = -1;
    DataEntry e;
    if (!Find(name, e)) return (flags & O_CREAT) ? err::AccessDenied : err::FileNotFound;
    if (e.directory || (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)))
      return err::AccessDenied;
    auto hit = cache_.find(name);
    if (hit != cache_.end()) return ReopenMemoryFile(hit->second, fd);
    std::string data;
    if (int rc = Extract(index_[name], data)) return rc;
    int memory = SealedMemoryFile(data);
    if (memory < 0) return err::TooManyFiles;
    if (data.size() <= kCacheEntry && cached_ + data.size() <= kCacheTotal && Keep(name, memory, data.size()))
      return ReopenMemoryFile(memory, fd);
    fd = memory;
    return 0;
  }

  ~ArchiveLocation() override {
    for (auto& [name, memory] : cache_) close(memory);
  }

  int Erase(const std::string& name) override {
    DataEntry e;
    return Find(name, e) ? err::AccessDenied : err::FileNotFound;
  }
  int64_t FreeBytes() override { return 0; }
  bool Writable() override { return false; }

 private:
  static constexpr size_t kCacheEntry = 8u << 20, kCacheTotal = 96u << 20;
  // More than any file of an issue or a book can need (pictures and modules
  // are at most a few megabytes).
  static constexpr size_t kLargestEntry = 256u << 20;

  // One pass over the archive keeping the data folder's files in memory
  // (within the cache's bounds); the rest is skipped by seeking where the
  // format allows. A failure leaves those entries to be read when opened.
  void Preload() {
    std::map<size_t, std::string> wanted;
    uint64_t budget = 0;
    for (const DataEntry& e : entries_) {
      if (e.directory || e.size > kCacheEntry || budget + e.size > kCacheTotal) continue;
      budget += e.size;
      wanted[index_[e.name]] = e.name;
    }
    if (wanted.empty()) return;
    archive* a = NewReader();
    if (Lib().open_filename(a, path_.c_str(), 1 << 16) != ARCHIVE_OK) {
      Lib().read_free(a);
      return;
    }
    archive_entry* e = nullptr;
    for (size_t at = 0; !wanted.empty() && at <= wanted.rbegin()->first; ++at) {
      int rc = Lib().next_header(a, &e);
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
      auto w = wanted.find(at);
      if (w == wanted.end()) {
        if (Lib().data_skip(a) != ARCHIVE_OK) break;
        continue;
      }
      std::string data;
      if (ReadData(a, data, kCacheEntry) != 0 || cached_ + data.size() > kCacheTotal) break;
      int memory = SealedMemoryFile(data);
      if (memory < 0 || !Keep(w->second, memory, data.size())) break;
      wanted.erase(w);
    }
    Lib().read_free(a);
  }

  bool Keep(const std::string& name, int memory, size_t size) {
    if (!cache_.emplace(name, memory).second) {
      close(memory);
      return false;
    }
    cached_ += size;
    return true;
  }

  // Reads the current entry's data, at most limit bytes: an entry that
  // unpacks to more than that (a header that lies, a bomb) is damaged.
  static int ReadData(archive* a, std::string& data, size_t limit) {
    char buf[1 << 16];
    for (;;) {
      la_ssize_t n = Lib().read_data(a, buf, sizeof buf);
      if (n == 0) return 0;
      if (n < 0) return err::ReadPastEnd;  // damaged data: the read fails as a host read error would
      if (data.size() + static_cast<size_t>(n) > limit) {
        data.clear();
        return err::ReadPastEnd;
      }
      data.append(buf, static_cast<size_t>(n));
    }
  }

  // Reads entry number index; headers before it are skipped by seeking
  // where the format allows.
  int Extract(size_t index, std::string& data) {
    archive* a = NewReader();
    if (Lib().open_filename(a, path_.c_str(), 1 << 16) != ARCHIVE_OK) {
      Lib().read_free(a);
      return err::FileNotFound;
    }
    archive_entry* e = nullptr;
    int result = err::FileNotFound;
    for (size_t at = 0;; ++at) {
      int rc = Lib().next_header(a, &e);
      if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
      if (at < index) {
        if (Lib().data_skip(a) != ARCHIVE_OK) break;
        continue;
      }
      result = ReadData(a, data, kLargestEntry);
      break;
    }
    Lib().read_free(a);
    return result;
  }

  std::string path_, folder_;
  std::vector<DataEntry> entries_;
  std::map<std::string, size_t> index_;
  std::map<std::string, int> cache_;  // sealed memory files
  size_t cached_ = 0;
};

}  // namespace

std::string RefuseEntryName(const std::string& name) {
  if (name.empty()) return "no name";
  if (name[0] == '/' || name[0] == '\\') return "absolute name";
  if (name.size() >= 2 && name[1] == ':') return "drive name";
  size_t i = 0;
  while (i <= name.size()) {
    size_t slash = name.find_first_of("/\\", i);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(i, slash - i, "..") == 0 && slash - i == 2) return "climbs out with ..";
    i = slash + 1;
  }
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32) return "control character in the name";
  return {};
}

ArchiveListing ListArchive(const std::string& path) {
  ArchiveListing l;
  if (!HaveLibrary(l.error)) return l;
  archive* a = NewReader();
  return ReadListing(a, Lib().open_filename(a, path.c_str(), 1 << 16));
}

ArchiveListing ListArchiveMemory(const void* data, size_t size) {
  ArchiveListing l;
  if (!HaveLibrary(l.error)) return l;
  archive* a = NewReader();
  return ReadListing(a, Lib().open_memory(a, data, size));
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

std::shared_ptr<DataLocation> OpenArchiveLocation(const std::string& path, const ArchiveListing& listing,
                                                  const std::string& folder) {
  return std::make_shared<ArchiveLocation>(path, listing, folder);
}

}  // namespace platform
