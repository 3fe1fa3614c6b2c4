// Parts of the programs built as shared modules and opened at their first
// use, so that a run that never prints, plays music or reads an archive
// never maps the large libraries behind them (cairo and libarchive with
// their closures, libopenmpt). A module
// "orvane-NAME.so" exports one C function "ors_module_NAME" returning a
// pointer to its table of functions. The tables live beside this loader,
// one header each: pdf_table.h, archive_table.h, export_table.h and
// openmpt_table.h (the music player's libopenmpt functions).
#pragma once

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace platform::module {

// The module's table, or null with a one-line reason (also written once to
// the terminal's error stream): not installed, not opened, or built for
// another version of its table. Every table begins with its int version.
// Loaded once; later calls return the same.
const void* Load(const std::string& name, int version, std::string& why);

template <class Table>
const Table* LoadTable(const std::string& name, int version, std::string& why) {
  static_assert(std::is_standard_layout_v<Table>, "a module's table starts with its version");
  return static_cast<const Table*>(Load(name, version, why));
}

// Where modules are looked for, in order: beside the executable, lib/orvane
// beside its bin, the install's library folder, and the build tree's module
// folder.
std::vector<std::filesystem::path> SearchPath();

// Whether a module is open in this process (tests, benchmarks).
bool IsLoaded(const std::string& name);

}  // namespace platform::module
