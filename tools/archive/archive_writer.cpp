/*
 * Builds archives on disk through libarchive from entries held in memory, and makes such entry
 * lists from folders or name lists. Both Write overloads pick the format on a fresh handle and
 * pass it to WriteWith, which sets the remaining options, opens a temporary file, writes the
 * entries in order, closes it and renames it. Formats, filters and options have to be set before
 * the file is opened. FolderEntries sorts the names it finds and leaves the reading to
 * ListedEntries.
 */
#include "tools/archive/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace archivewriter {

namespace {

std::string WriteWith(archive* a, const std::string& path, bool iso, const std::vector<Entry>& entries,
                      const std::string& what, const Options& options);

}  // namespace

std::string Write(const std::string& path, const std::string& format, const std::vector<Entry>& entries,
                  const Options& options) {
  archive* a = archive_write_new();
  int rc;
  if (format == "zip")
    rc = archive_write_set_format_zip(a);
  else if (format == "iso")
    rc = archive_write_set_format_iso9660(a);
  else if (format == "tar")
    rc = archive_write_set_format_pax_restricted(a);
  else if (format == "7z")
    rc = archive_write_set_format_7zip(a);
  else if (format == "cpio")
    rc = archive_write_set_format_cpio_newc(a);
  else
    rc = ARCHIVE_FATAL;
  // An unknown name was given ARCHIVE_FATAL above, so it shares this exit with a format that
  // libarchive refuses.
  if (rc != ARCHIVE_OK) {
    archive_write_free(a);
    return "unknown archive format " + format;
  }
  return WriteWith(a, path, format == "iso", entries, format, options);
}

std::string Write(const std::string& path, int formatCode, int filterCode, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  if (archive_write_set_format(a, formatCode) != ARCHIVE_OK ||
      (filterCode != ARCHIVE_FILTER_NONE && archive_write_add_filter(a, filterCode) != ARCHIVE_OK)) {
    // The message belongs to the handle, so it is copied before the handle is freed.
    std::string e = archive_error_string(a) ? archive_error_string(a) : "not written by libarchive";
    archive_write_free(a);
    return "cannot write format " + std::to_string(formatCode) + " filter " + std::to_string(filterCode) + ": " + e;
  }
  // The mask drops the variant bits, so ISO 9660 with Rock Ridge is also recognised as ISO.
  return WriteWith(a, path, (formatCode & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ISO9660, entries,
                   "format " + std::to_string(formatCode), {});
}

namespace {

// Takes over the handle: every return path below frees it, so callers must not touch it
// afterwards.
std::string WriteWith(archive* a, const std::string& path, bool iso, const std::vector<Entry>& entries,
                      const std::string& what, const Options& options) {
  if (iso) {
    // Rock Ridge keeps the names as given (lower case, long); Joliet off.
    archive_write_set_option(a, "iso9660", "rockridge", "1");
    // A null value switches a libarchive option off.
    archive_write_set_option(a, "iso9660", "joliet", nullptr);
  }
  if (!options.filter.empty() && archive_write_add_filter_by_name(a, options.filter.c_str()) != ARCHIVE_OK) {
    archive_write_free(a);
    return "unknown filter " + options.filter;
  }
  // The encryption option is addressed to the zip module, so a passphrase with another format ends
  // in this error instead of an unencrypted archive.
  if (!options.passphrase.empty() && (archive_write_set_passphrase(a, options.passphrase.c_str()) != ARCHIVE_OK ||
                                      archive_write_set_option(a, "zip", "encryption", "zipcrypt") != ARCHIVE_OK)) {
    archive_write_free(a);
    return "cannot encrypt a " + what;
  }
  // The same directory keeps the rename within one file system, and the process id keeps two runs
  // from sharing a temporary file.
  std::string temp = path + ".part" + std::to_string(getpid());
  if (archive_write_open_filename(a, temp.c_str()) != ARCHIVE_OK) {
    std::string e = archive_error_string(a) ? archive_error_string(a) : "cannot write";
    archive_write_free(a);
    return temp + ": " + e;
  }
  std::string error;
  for (const Entry& in : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, in.name.c_str());
    archive_entry_set_mtime(e, 812332800, 0);  // 1995-09-28, so the output is the same every time
    switch (in.kind) {
      case Entry::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The header goes out before the contents, so the size must already count both the data
        // and the zeros written after it.
        archive_entry_set_size(e, static_cast<la_int64_t>(in.data.size() + in.zeros));
        break;
      case Entry::Folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        archive_entry_set_size(e, 0);  // cpio will not guess it
        break;
      case Entry::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, in.target.c_str());
        break;
      case Entry::Hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_hardlink(e, in.target.c_str());
        // A hard link carries no contents of its own, only the name of its target.
        archive_entry_set_size(e, 0);
        break;
    }
    // libarchive's codes fall as they get worse, so a mere warning passes and only a failed or
    // fatal header stops the loop.
    if (archive_write_header(a, e) < ARCHIVE_WARN) error = archive_error_string(a);
    if (error.empty() && in.kind == Entry::File && !in.data.empty() &&
        archive_write_data(a, in.data.data(), in.data.size()) != static_cast<la_ssize_t>(in.data.size()))
      error = archive_error_string(a) ? archive_error_string(a) : "short write";
    // One shared 1 MiB block serves all runs of zeros, so a huge entry needs little memory:
    // 2,500,000 zeros go out as 1,048,576 twice and then 402,848.
    static const std::string zeros(1 << 20, '\0');
    for (uint64_t left = in.zeros; error.empty() && left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
      if (archive_write_data(a, zeros.data(), n) != static_cast<la_ssize_t>(n))
        error = archive_error_string(a) ? archive_error_string(a) : "short write";
      left -= n;
    }
    archive_entry_free(e);
    if (!error.empty()) break;
  }
  // Closing writes what the format puts at the end, so it can fail too; an earlier error keeps its
  // message.
  if (archive_write_close(a) != ARCHIVE_OK && error.empty())
    error = archive_error_string(a) ? archive_error_string(a) : "cannot finish the archive";
  archive_write_free(a);
  // Only a complete archive reaches path; after a failure the temporary file is removed.
  if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0) error = "cannot rename " + temp;
  if (!error.empty()) {
    std::remove(temp.c_str());
    return path + ": " + error;
  }
  return {};
}

}  // namespace

std::vector<Entry> FolderEntries(const std::string& folder, const std::string& prefix, bool lower) {
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(folder))
    if (f.is_regular_file()) names.push_back(f.path().filename().string());
  // Directory order is unspecified, so sorting makes the result repeatable. It compares bytes
  // before any lower-casing: "B.TXT" comes before "a.txt".
  std::sort(names.begin(), names.end());
  std::string error;
  return ListedEntries(folder, names, prefix, lower, error);
}

std::vector<Entry> ListedEntries(const std::string& folder, const std::vector<std::string>& names,
                                 const std::string& prefix, bool lower, std::string& error) {
  std::vector<Entry> out;
  for (const std::string& n : names) {
    std::string path = folder + "/" + n;
    std::ifstream in(path, std::ios::binary);
    std::string data(std::istreambuf_iterator<char>(in), {});
    // The iterators read the buffer directly and set no end-of-file flag, so an empty file passes
    // as an entry without data. The first failure is the one reported, and later names are still
    // read.
    if (!in || !std::filesystem::is_regular_file(path)) {
      if (error.empty()) error = "cannot read " + path;
      continue;
    }
    // Only the entry's name is lowered, and only A to Z ('A' 65 becomes 'a' 97); the prefix and
    // the path read from disk keep their case.
    std::string name = n;
    if (lower)
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    out.push_back(Entry{Entry::File, prefix + name, std::move(data), {}});
  }
  return out;
}

std::vector<std::string> ReadNameList(const std::string& path, std::string& error) {
  std::ifstream in(path);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) names.push_back(line);
  // Reaching the end of the file is normal, so only bad() counts as a read error; a file that did
  // not open shows up as an empty list.
  if (in.bad() || names.empty()) error = "cannot read a list of names from " + path;
  return names;
}

}  // namespace archivewriter
