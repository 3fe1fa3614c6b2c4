// The host settings parser on any settings file, with arguments and
// variables taken from the same bytes. Whatever they hold, nothing from the
// file or the environment turns a start into an export or adds a DOS
// parameter, and the printed settings come out for every result.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/settings.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first line also gives variables (NAME=value words), so that the
  // environment and the file meet.
  std::vector<std::string> env;
  const std::string first = text.substr(0, text.find('\n'));
  for (size_t i = 0; i <= first.size() && env.size() < 16;) {
    size_t sp = first.find(' ', i);
    if (sp == std::string::npos) sp = first.size();
    std::string word = first.substr(i, sp - i);
    if (word.rfind("ORS_", 0) == 0 && word.find('=') != std::string::npos) env.push_back(word);
    i = sp + 1;
  }
  for (const char* program : {"veltmoor", "leafmere"}) {
    platform::SettingsFile file{"/fuzz/settings.ini", text};
    platform::ParseResult r = platform::ParseHostSettings({}, env, file, program);
    Require(r.settings.exportFormat.empty() && r.settings.output.empty());
    Require(r.settings.dosParams.empty());
    Require(!r.settings.data);
    (void)platform::PrintedSettings(r);
    // The same file beneath arguments: an argument always wins.
    platform::ParseResult a = platform::ParseHostSettings({"--scale=3", "--no-mouse"}, env, file, program);
    Require(!a.error.empty() || (a.settings.scale == 3 && a.settings.noMouse));
  }
  return 0;
}
