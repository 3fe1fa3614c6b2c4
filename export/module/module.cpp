// The "export" module: the export library behind one C entry point.
#include "export/export.h"
#include "export/module_table.h"

namespace {

int FromCommandLine(int argc, char** argv, exporter::Program program, const char* programName) {
  auto status = exporter::FromCommandLine(argc, argv, program, programName);
  return status ? *status : -1;
}

const exporter::ModuleTable kTable{exporter::kModuleVersion, FromCommandLine};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* ors_module_export() { return &kTable; }
