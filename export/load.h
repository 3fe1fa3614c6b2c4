// Reading an issue or a set of books for export through the DOS services
// of a headless emulated PC, with the programs' own parsers and decoders.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "export/model.h"
#include "export/progress.h"
#include "platform/host/settings.h"

namespace exporter {

// Sample rate of the tunes' Ogg render.
constexpr int kTuneRate = 22050;
// An article is exported whole, past the viewer's 2000 lines, up to this
// many (a limit for hostile files only: far more than a disk of the time held).
constexpr size_t kMostArticleLines = 100000;

// The issue in the data location; unreadable files are reported to progress
// and left out (entries naming them stay, marked). Tunes are read and
// mixed only when asked (the HTML plays them).
Issue LoadIssue(const platform::HostSettings& settings, Progress& progress, bool withTunes);
BookSet LoadBooks(const platform::HostSettings& settings, Progress& progress);

// Code page 437 text as UTF-8 fit for XML and PDF text: the control bytes
// as the glyphs the screen shows, byte 0 as a blank.
std::string ToUtf8(std::string_view cp437);

// File names for the export made from names in the data files: lower case
// letters, digits, "-" and "_" only, never empty, never the same twice.
class Names {
 public:
  std::string Unique(std::string_view dosName, std::string_view extension);

 private:
  std::set<std::string> used_;
};

}  // namespace exporter
