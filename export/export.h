// The command-line export of an issue or a set of books to HTML, PDF or
// EPUB: the one way into the export library, so that its libraries (cairo,
// libzip, libvorbis) are touched only when an export runs.
#pragma once

#include <optional>
#include <string>

#include "export/module_table.h"
#include "platform/settings.h"

namespace exporter {

// Runs the export the settings ask for; returns the process status: 0 all
// written, 1 some files skipped (one line each) or the output could not be
// made, 2 a usage error (nothing written).
int Run(const platform::HostSettings& settings, Program program, const std::string& programName);

// For main: the export's status when the arguments ask for one (--export,
// --output or --force), nothing when the program should start as usual.
std::optional<int> FromCommandLine(int argc, char** argv, Program program, const std::string& programName);

}  // namespace exporter
