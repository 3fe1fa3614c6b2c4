// mkarchive [--format=zip|iso|tar|7z|cpio] [--filter=NAME] [--lower] [--prefix=DIR/] [--files=LIST] ARCHIVE FOLDER
// NAME: one of libarchive's filters (gzip, bzip2, xz, lzma, compress, zstd, lz4) over the whole archive.
// Packs the files of FOLDER into ARCHIVE; with --files only those the list
// names (one a line), each of which must be there.
#include <cstdio>
#include <string>

#include "tools/archive/archive_writer.h"

int main(int argc, char** argv) {
  std::string format = "zip", prefix, out, folder, list;
  archivewriter::Options options;
  bool lower = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--format=", 0) == 0)
      format = a.substr(9);
    else if (a.rfind("--filter=", 0) == 0)
      options.filter = a.substr(9);
    else if (a.rfind("--prefix=", 0) == 0)
      prefix = a.substr(9);
    else if (a.rfind("--files=", 0) == 0)
      list = a.substr(8);
    else if (a == "--lower")
      lower = true;
    else if (out.empty())
      out = a;
    else
      folder = a;
  }
  if (out.empty() || folder.empty()) {
    std::fprintf(
        stderr,
        "usage: mkarchive [--format=zip|iso|tar|7z|cpio] [--filter=NAME] [--lower] [--prefix=DIR/] [--files=LIST] ARCHIVE "
        "FOLDER\n");
    return 2;
  }
  std::vector<archivewriter::Entry> entries;
  if (list.empty()) {
    entries = archivewriter::FolderEntries(folder, prefix, lower);
  } else {
    std::string error;
    std::vector<std::string> names = archivewriter::ReadNameList(list, error);
    if (error.empty()) entries = archivewriter::ListedEntries(folder, names, prefix, lower, error);
    if (!error.empty()) {
      std::fprintf(stderr, "mkarchive: %s\n", error.c_str());
      return 1;
    }
  }
  if (!prefix.empty() && prefix.back() == '/')
    entries.insert(entries.begin(), archivewriter::Entry{archivewriter::Entry::Folder, prefix, {}, {}});
  if (std::string e = archivewriter::Write(out, format, entries, options); !e.empty()) {
    std::fprintf(stderr, "mkarchive: %s\n", e.c_str());
    return 1;
  }
  return 0;
}
