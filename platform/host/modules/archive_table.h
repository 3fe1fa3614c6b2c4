// The libarchive functions the archive data locations use, from the
// "archive" module, opened when the data location is an archive or a disc
// image; a run from a folder never maps the library (nor its closure).
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace platform::libarchive {

struct Table {
  int version;
  // A reader of the formats and filters that read the archive's own bytes.
  archive* (*new_reader)();
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_open_filename) open_filename;
  decltype(&archive_read_open_memory) open_memory;
  decltype(&archive_read_next_header) next_header;
  decltype(&archive_read_data_block) read_data_block;
  decltype(&archive_read_data_skip) data_skip;
  decltype(&archive_error_string) error_string;
  decltype(&archive_format) format;
  decltype(&archive_filter_count) filter_count;
  decltype(&archive_filter_bytes) filter_bytes;
  decltype(&archive_entry_pathname) entry_pathname;
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_hardlink) entry_hardlink;
  decltype(&archive_entry_size) entry_size;
  decltype(&archive_entry_size_is_set) entry_size_is_set;
  decltype(&archive_entry_is_data_encrypted) entry_is_data_encrypted;
};

constexpr int kVersion = 2;

}  // namespace platform::libarchive
