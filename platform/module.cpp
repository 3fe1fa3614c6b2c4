/*
 * Loads optional shared objects by name and hands out the table pointer that each one's exported
 * function returns. Load walks the folders of SearchPath in order and records the outcome, good or
 * bad, in one process-wide map; IsLoaded only reads that map. One mutex guards both.
 */
#include "platform/module.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>

namespace platform::module {

namespace {

struct Entry {
  const void* table = nullptr;
  std::string why;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, Entry>& Entries() {
  static std::map<std::string, Entry> e;
  return e;
}

}  // namespace

// Earlier folders win. An executable at /usr/bin/x gives /usr/bin, then /usr/lib/orvane, then the
// folders set at build time.
std::vector<std::filesystem::path> SearchPath() {
  std::vector<std::filesystem::path> dirs;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    dirs.push_back(exe.parent_path());
    dirs.push_back(exe.parent_path().parent_path() / "lib" / "orvane");
  }
#ifdef ORS_MODULE_INSTALL_DIR
  dirs.emplace_back(ORS_MODULE_INSTALL_DIR);
#endif
#ifdef ORS_MODULE_BUILD_DIR
  dirs.emplace_back(ORS_MODULE_BUILD_DIR);
#endif
  return dirs;
}

// A failure is remembered too: later calls return null with the same reason, without searching
// again or printing twice. Judge success by the pointer, since a first success leaves why
// untouched.
const void* Load(const std::string& name, std::string& why) {
  std::lock_guard<std::mutex> guard(Lock());
  auto [it, fresh] = Entries().try_emplace(name);
  Entry& e = it->second;
  if (!fresh) {
    why = e.why;
    return e.table;
  }
  const std::string file = "orvane-" + name + ".so";
  const std::string symbol = "ors_module_" + name;
  std::string lastError;
  for (const auto& dir : SearchPath()) {
    std::error_code ec;
    const auto path = dir / file;
    // The error_code overload keeps an unreadable folder from throwing; it is simply passed over.
    if (!std::filesystem::exists(path, ec)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* err = dlerror();
      lastError = err ? err : "cannot be opened";
      continue;
    }
    auto entry = reinterpret_cast<const void* (*)()>(dlsym(handle, symbol.c_str()));
    if (!entry || !entry()) {
      lastError = path.string() + " has no " + symbol;
      dlclose(handle);
      continue;
    }
    // Kept open for the rest of the run.
    e.table = entry();
    // The handle is not closed on this path, because the table lies in the module's memory.
    return e.table;
  }
  e.why = lastError.empty() ? "the " + name + " module (" + file + ") is not installed" : lastError;
  std::fprintf(stderr, "%s\n", e.why.c_str());
  why = e.why;
  return nullptr;
}

bool IsLoaded(const std::string& name) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Entries().find(name);
  return it != Entries().end() && it->second.table;
}

}  // namespace platform::module
