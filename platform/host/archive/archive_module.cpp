// The "archive" module: libarchive's reading functions, as the archive data
// locations call them.
#include <set>

#include "platform/host/archive_formats.h"
#include "platform/host/modules/archive_table.h"

namespace {

// Filters that libarchive would run as an outside program (its library
// missing) are left out: a data location never starts a program.
bool FilterBuiltIn(int code) {
  archive* probe = archive_read_new();
  bool ok = archive_read_support_filter_by_code(probe, code) == ARCHIVE_OK;
  archive_read_free(probe);
  return ok;
}

// What the table of archive formats names, and nothing more; each once.
archive* NewReader() {
  archive* a = archive_read_new();
  std::set<int> formats, filters;
  for (const platform::ArchiveFormat& f : platform::kArchiveFormats) {
    for (int format : f.formats)
      if (format != 0 && formats.insert(format).second) archive_read_support_format_by_code(a, format);
    if (f.filter != ARCHIVE_FILTER_NONE && filters.insert(f.filter).second && FilterBuiltIn(f.filter))
      archive_read_support_filter_by_code(a, f.filter);
  }
  return a;
}

const platform::libarchive::Table kTable{
    platform::libarchive::kVersion,
    NewReader,
    archive_read_free,
    archive_read_open_filename,
    archive_read_open_memory,
    archive_read_next_header,
    archive_read_data_block,
    archive_read_data_skip,
    archive_error_string,
    archive_format,
    archive_filter_count,
    archive_filter_bytes,
    archive_entry_pathname,
    archive_entry_filetype,
    archive_entry_hardlink,
    archive_entry_size,
    archive_entry_size_is_set,
    archive_entry_is_data_encrypted,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* ors_module_archive() { return &kTable; }
