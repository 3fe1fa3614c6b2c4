// The walk opens one folder at a time, so a deep tree never holds more
// than one descriptor; archives are read by the data locations' own code.
#include "shelf/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/host/archive_formats.h"
#include "platform/terminal_text.h"

namespace shelf {

namespace {

// Pads each half to 16 digits, so the result has 32 characters and fits the buffer with its end
// mark. Without the padding, different pairs could give the same text.
std::string Hex(uint64_t a, uint64_t b) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// A file of 10 bytes, changed at 5 s and 7 ns, with inode 3 on device 1, gives 10:5.7:3:1. The
// inode and device tell a file swapped for another of equal size and time.
std::string StatStamp(const struct stat& st) {
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_dev);
}

std::string Shown(const std::string& path) { return platform::VisibleControls(path); }

// One Walker makes one walk: the clock starts in the constructor, and the name count and the stop
// flag run on through the whole recursion. Bounds and result are held by reference and must
// outlive it.
class Walker {
 public:
  Walker(const WalkBounds& bounds, Walk& out) : bounds_(bounds), out_(out), start_(std::chrono::steady_clock::now()) {}

  // Reads the folder whole, records it if it holds marker files, then goes into its children. The
  // source is depth 0, so with a bound of 24 a folder at depth 25 ends the entire walk, not just
  // its branch.
  void Folder(const std::string& path, int depth) {
    if (stopped_) return;
    if (depth > bounds_.depth) {
      Stop(path + ": deeper than " + std::to_string(bounds_.depth) + " folders; not walked further");
      return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
      out_.problems.push_back(Shown(path) + ": cannot be read");
      return;
    }
    struct Item {
      std::string name;
      struct stat st;
    };
    std::vector<Item> items;
    const int fd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      // Counts all that readdir returns, hidden names and the two dot entries included, across all
      // folders together.
      if (++entries_ > bounds_.entries) {
        Stop(path + ": more than " + std::to_string(bounds_.entries) + " names; the walk stops here");
        break;
      }
      std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;
      Item item{name, {}};
      // Links are looked at as links, so they are neither folders nor regular files below and drop
      // out. A name that vanished since readdir is passed over.
      if (fstatat(fd, name.c_str(), &item.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      items.push_back(std::move(item));
    }
    closedir(dir);
    // readdir promises no order, and the stamp hashes the names in sequence: unsorted, an
    // unchanged folder could get a new stamp.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });

    Markers m;
    std::string listing;
    for (const Item& i : items)
      if (S_ISREG(i.st.st_mode)) {
        m.Add(i.name);
        // A file name cannot contain a zero byte, so the separators keep names and stamps from
        // running together. All regular files count here, not just the markers.
        listing += i.name + '\0' + StatStamp(i.st) + '\0';
      }
    if (m.Any()) {
      XXH128_hash_t h = XXH3_128bits(listing.data(), listing.size());
      out_.containers.push_back({path, false, Hex(h.high64, h.low64)});
    }
    for (const Item& i : items) {
      // Asked before each child, so once a bound is hit every level of the recursion returns
      // without adding a second line.
      if (stopped_ || TimeUp(path)) return;
      const std::string child = path + (path == "/" ? "" : "/") + i.name;
      if (S_ISDIR(i.st.st_mode))
        Folder(child, depth + 1);
      else if (S_ISREG(i.st.st_mode) && platform::LooksLikeArchive(i.name))
        out_.containers.push_back({child, true, StatStamp(i.st)});
    }
  }

 private:
  bool TimeUp(const std::string& path) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    if (ms <= bounds_.milliseconds) return false;
    Stop(path + ": the walk took longer than " + std::to_string(bounds_.milliseconds / 1000) + " s; it stops here");
    return true;
  }
  void Stop(const std::string& line) {
    out_.problems.push_back(Shown(line));
    stopped_ = true;
  }

  const WalkBounds& bounds_;
  Walk& out_;
  std::chrono::steady_clock::time_point start_;
  uint64_t entries_ = 0;
  bool stopped_ = false;
};

}  // namespace

// stat follows links, so a source that is itself a link is walked, unlike the links found below
// it.
Walk WalkSource(const std::string& source, const WalkBounds& bounds) {
  Walk out;
  struct stat st;
  if (stat(source.c_str(), &st) != 0) {
    out.problems.push_back(Shown(source) + ": not there");
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    Walker(bounds, out).Folder(source, 0);
  } else if (S_ISREG(st.st_mode) && platform::LooksLikeArchive(source)) {
    out.containers.push_back({source, true, StatStamp(st)});
  } else {
    out.problems.push_back(Shown(source) + ": neither a folder nor an archive or disc image");
  }
  return out;
}

// Reads in pieces of 64 KiB, so a large disc image need not fit in memory. Empty means the file
// could not be opened, was a link, or failed while being read; an empty file still gets a hash.
std::string ContentHash(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    XXH3_128bits_update(state, buffer.data(), static_cast<size_t>(n));
  }
  close(fd);
  const XXH128_hash_t h = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  return ok ? Hex(h.high64, h.low64) : std::string();
}

}  // namespace shelf
