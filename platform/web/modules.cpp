// The browser build links its parts into the program instead of opening
// them at first use: a module is a function of the program, or missing.
#include <cstdio>
#include <cstring>

#include "platform/host/module.h"

// Weak: a program that does not link a part (leafmere has no music) gets null.
extern "C" {
__attribute__((weak)) const void* ors_module_archive();
__attribute__((weak)) const void* ors_module_openmpt();
}

namespace platform::module {

namespace {

using Entry = const void* (*)();

Entry Find(const std::string& name) {
  if (name == "archive") return ors_module_archive;
  if (name == "openmpt") return ors_module_openmpt;
  return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> SearchPath() { return {}; }

const void* Load(const std::string& name, int version, std::string& why) {
  Entry entry = Find(name);
  const void* table = entry ? entry() : nullptr;
  if (!table) {
    why = "the " + name + " part is not in this build";
  } else if (*static_cast<const int*>(table) != version) {
    why = "the " + name + " part does not match this build";
    table = nullptr;
  }
  if (!table) std::fprintf(stderr, "%s\n", why.c_str());
  return table;
}

bool IsLoaded(const std::string& name) {
  Entry entry = Find(name);
  return entry && entry();
}

}  // namespace platform::module
