/*
 * Finds an archive's kind from its file name and gathers the known suffixes, in each case by
 * walking kArchiveFormats in row order and skipping the empty slots that pad a row's suffix array.
 */
#include "platform/host/archive_formats.h"

#include "platform/ascii.h"

namespace platform {

const ArchiveFormat* ArchiveFormatOf(std::string_view path) {
  for (const ArchiveFormat& f : kArchiveFormats)
    for (std::string_view suffix : f.suffixes)
      if (!suffix.empty() && EndsWithIgnoringCase(path, suffix)) return &f;
  return nullptr;
}

std::string ArchiveSuffixList() {
  std::string t;
  for (const ArchiveFormat& f : kArchiveFormats)
    for (std::string_view suffix : f.suffixes)
      if (!suffix.empty()) (t += t.empty() ? "" : " ") += suffix;
  return t;
}

const std::vector<std::string>& ArchiveSuffixes() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string> kSuffixes = [] {
    std::vector<std::string> v;
    for (const ArchiveFormat& f : kArchiveFormats)
      for (std::string_view suffix : f.suffixes)
        if (!suffix.empty()) v.emplace_back(suffix);
    return v;
  }();
  return kSuffixes;
}

}  // namespace platform
