// Writes archives with libarchive: ZIP, ISO 9660, tar, 7z, cpio. Entries may be
// links or carry hostile names, so that tests can build what readers refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archivewriter {

struct Entry {
  enum Kind { File, Folder, Symlink, Hardlink } kind = File;
  std::string name;
  std::string data;    // File: the contents
  std::string target;  // Symlink, Hardlink: where it points
  uint64_t zeros = 0;  // File: this many zero bytes after data (bombs made when needed, not stored)
};

struct Options {
  std::string filter;      // "", or a filter's name ("gzip", "xz", "compress"): the whole archive compressed
  std::string passphrase;  // zip: entries encrypted (traditional zip encryption)
};

// format: "zip", "iso", "tar", "7z", "cpio". Returns an error text, or empty. The
// archive is written beside path and renamed into place when complete.
std::string Write(const std::string& path, const std::string& format, const std::vector<Entry>& entries,
                  const Options& options = {});
// The same by libarchive's codes (ARCHIVE_FORMAT_*, ARCHIVE_FILTER_*); an
// error for what libarchive cannot write (LHA, RAR, CAB).
std::string Write(const std::string& path, int formatCode, int filterCode, const std::vector<Entry>& entries);

// The files of a folder (not recursing), in name order, as entries named
// prefix + name (lower-cased when lower is set).
std::vector<Entry> FolderEntries(const std::string& folder, const std::string& prefix, bool lower);

// The named files of a folder, in the order given, named as FolderEntries
// names them. A name that is not a readable file there sets error.
std::vector<Entry> ListedEntries(const std::string& folder, const std::vector<std::string>& names,
                                 const std::string& prefix, bool lower, std::string& error);

// The names of a list file, one a line (as demoissue --list writes them);
// empty lines are skipped. Sets error when it cannot be read or is empty.
std::vector<std::string> ReadNameList(const std::string& path, std::string& error);

}  // namespace archivewriter
