// The "export" module (platform/host/modules/module.h): the command-line export of an
// issue or a set of books, with its libraries (cairo, libzip, libvorbis),
// opened only when the settings ask for an export. The host start parses
// the settings and opens the data location; the module only writes.
#pragma once

#include <string_view>

#include "platform/host/settings.h"

namespace platform {

// What a program's data is: the export's pages and the argument rule follow it.
enum class DataKind { Magazine, Books };

namespace exporting {

// The formats --export takes, in the order of the export's table of
// writers (the export checks at compile time that the two agree).
inline constexpr std::string_view kFormats[] = {"html", "pdf", "epub"};

struct Table {
  int version;
  // Writes the export the settings ask for (their data location open);
  // returns the process status.
  int (*run)(const HostSettings& settings, DataKind kind, const char* programName);
};

constexpr int kVersion = 2;

}  // namespace exporting

}  // namespace platform
