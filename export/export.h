// The command-line export of an issue or a set of books to HTML, PDF or
// EPUB: the one way into the export library, so that its libraries (cairo,
// libzip, libvorbis) are touched only when an export runs. The host start
// (platform/host/start.h) parses the settings and opens the data location; the
// programs reach this through the "export" module.
#pragma once

#include <string>

#include "platform/host/modules/export_table.h"
#include "platform/host/settings.h"

namespace exporter {

using Program = platform::DataKind;

// Runs the export the settings ask for, from their data location (opened
// by the host start); returns the process status: 0 all written, 1 some
// files skipped (one line each) or the output could not be made, 2 a usage
// error (nothing written).
int Run(const platform::HostSettings& settings, Program program, const std::string& programName);

}  // namespace exporter
