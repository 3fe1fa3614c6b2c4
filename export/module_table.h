// The table of the "export" module (platform/module.h).
#pragma once

namespace exporter {

enum class Program { Magazine, Books };

struct ModuleTable {
  int version;
  // The export's status, or -1 when the arguments ask for no export.
  int (*fromCommandLine)(int argc, char** argv, Program program, const char* programName);
};

constexpr int kModuleVersion = 1;

}  // namespace exporter
