// The "archive" module: libarchive's reading functions, as the archive data
// locations call them.
#include "platform/archive_module.h"

namespace {

// Only formats and filters that read the archive's own bytes: no text
// formats that name host files (mtree), no filters that run programs.
archive* NewReader() {
  archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_compress(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_cab(a);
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
