// The archives and disc images a data location may be: one row a kind, and
// everything else derives from it: what the reader enables (the archive
// module), the suffixes a first argument is known by, the help text, and
// the MIME types the launcher's desktop entry declares (a test holds those, the man
// pages and the README to this table).
#pragma once

#include <archive.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ArchiveFormat {
  std::string_view name;                     // as the help and the documents name it
  std::array<int, 2> formats;                // libarchive's ARCHIVE_FORMAT_*, 0 for none
  int filter;                                // ARCHIVE_FILTER_*, ARCHIVE_FILTER_NONE for none
  std::array<std::string_view, 3> suffixes;  // compared without regard to case; empty ones unused
  std::array<std::string_view, 3> mimeTypes;
};

// Only formats and filters that read the archive's own bytes: no text
// formats that name host files (mtree), no filters that run programs.
inline constexpr ArchiveFormat kArchiveFormats[] = {
    {"ZIP", {ARCHIVE_FORMAT_ZIP}, ARCHIVE_FILTER_NONE, {".zip"}, {"application/zip"}},
    {"LHA/LZH",
     {ARCHIVE_FORMAT_LHA},
     ARCHIVE_FILTER_NONE,
     {".lha", ".lzh"},
     {"application/x-lha", "application/x-lzh-compressed"}},
    {"7z", {ARCHIVE_FORMAT_7ZIP}, ARCHIVE_FILTER_NONE, {".7z"}, {"application/x-7z-compressed"}},
    {"RAR",
     {ARCHIVE_FORMAT_RAR, ARCHIVE_FORMAT_RAR_V5},
     ARCHIVE_FILTER_NONE,
     {".rar"},
     {"application/vnd.rar", "application/x-rar", "application/x-rar-compressed"}},
    {"tar", {ARCHIVE_FORMAT_TAR}, ARCHIVE_FILTER_NONE, {".tar"}, {"application/x-tar"}},
    {"tar.gz", {ARCHIVE_FORMAT_TAR}, ARCHIVE_FILTER_GZIP, {".tar.gz", ".tgz"}, {"application/x-compressed-tar"}},
    {"tar.bz2",
     {ARCHIVE_FORMAT_TAR},
     ARCHIVE_FILTER_BZIP2,
     {".tar.bz2", ".tbz2", ".tbz"},
     // The second is the newer desktops' name for the first.
     {"application/x-bzip-compressed-tar", "application/x-bzip2-compressed-tar"}},
    {"tar.xz", {ARCHIVE_FORMAT_TAR}, ARCHIVE_FILTER_XZ, {".tar.xz", ".txz"}, {"application/x-xz-compressed-tar"}},
    {"tar.lzma",
     {ARCHIVE_FORMAT_TAR},
     ARCHIVE_FILTER_LZMA,
     {".tar.lzma", ".tlz"},
     {"application/x-lzma-compressed-tar"}},
    {"tar.zst",
     {ARCHIVE_FORMAT_TAR},
     ARCHIVE_FILTER_ZSTD,
     {".tar.zst", ".tzst"},
     {"application/x-zstd-compressed-tar"}},
    {"tar.lz4", {ARCHIVE_FORMAT_TAR}, ARCHIVE_FILTER_LZ4, {".tar.lz4"}, {"application/x-lz4-compressed-tar"}},
    {"tar.Z", {ARCHIVE_FORMAT_TAR}, ARCHIVE_FILTER_COMPRESS, {".tar.Z", ".taZ"}, {"application/x-tarz"}},
    {"cpio", {ARCHIVE_FORMAT_CPIO}, ARCHIVE_FILTER_NONE, {".cpio"}, {"application/x-cpio"}},
    {"CAB", {ARCHIVE_FORMAT_CAB}, ARCHIVE_FILTER_NONE, {".cab"}, {"application/vnd.ms-cab-compressed"}},
    {"ISO 9660",
     {ARCHIVE_FORMAT_ISO9660},
     ARCHIVE_FILTER_NONE,
     {".iso"},
     {"application/x-iso9660-image", "application/x-cd-image"}},
};

// The row whose suffix ends path (without regard to case), or null.
const ArchiveFormat* ArchiveFormatOf(std::string_view path);

// True when path's name looks like an archive or disc image we open.
inline bool LooksLikeArchive(std::string_view path) { return ArchiveFormatOf(path) != nullptr; }

// Every suffix, in the table's order, joined by blanks (".zip .lha ...").
std::string ArchiveSuffixList();
// Every suffix, in the table's order (".zip", ".tar.gz"); any case of them
// counts.
const std::vector<std::string>& ArchiveSuffixes();

}  // namespace platform
