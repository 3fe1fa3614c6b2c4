#include "export/launch.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/module.h"

namespace exporter {

namespace {

// Only the leading host settings can ask for an export; the module parses them.
bool AsksForExport(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--" || a.size() < 3 || a.substr(0, 2) != "--") return false;
    for (std::string_view name : {"--export", "--output", "--force"})
      if (a.substr(0, a.find('=')) == name) return true;
  }
  return false;
}

}  // namespace

std::optional<int> RunIfAsked(int argc, char** argv, Program program, const char* programName) {
  if (!AsksForExport(argc, argv)) return std::nullopt;
  std::string why;
  const auto* table = platform::module::LoadTable<ModuleTable>("export", why);
  if (!table || table->version != kModuleVersion) {
    // The loader has said why on the terminal.
    if (table) std::fprintf(stderr, "%s: the export module does not match this build\n", programName);
    return 1;
  }
  int status = table->fromCommandLine(argc, argv, program, programName);
  if (status < 0) return std::nullopt;
  return status;
}

}  // namespace exporter
