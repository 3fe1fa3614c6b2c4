// The "export" module: the export library behind one C entry point.
#include "export/export.h"
#include "platform/host/modules/export_table.h"

namespace {

int Run(const platform::HostSettings& settings, platform::DataKind kind, const char* programName) {
  return exporter::Run(settings, kind, programName);
}

const platform::exporting::Table kTable{platform::exporting::kVersion, Run};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* ors_module_export() { return &kTable; }
