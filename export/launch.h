// The programs' way into the export: the export and its libraries (cairo,
// libzip, libvorbis) live in the "export" module, opened only when the
// arguments ask for an export.
#pragma once

#include <optional>

#include "export/module_table.h"

namespace exporter {

// The export's status when the arguments ask for one, nothing when the
// program should start as usual.
std::optional<int> RunIfAsked(int argc, char** argv, Program program, const char* programName);

}  // namespace exporter
