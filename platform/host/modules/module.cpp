#include "platform/host/modules/module.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace platform::module {

namespace {

struct Entry {
  const void* table = nullptr;
  int version = 0;     // the table's, as built
  std::string path;    // where it was found
  std::string why;     // why there is no table
  std::set<int> told;  // the versions asked for whose refusal is on the terminal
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

namespace {

// Opens the module once; the entry keeps its table and the version it was
// built with, or why it could not be opened.
void Open(const std::string& name, Entry& e) {
  const std::string file = "orvane-" + name + ".so";
  const std::string symbol = "ors_module_" + name;
  std::string lastError;
  for (const auto& dir : SearchPath()) {
    std::error_code ec;
    const auto path = dir / file;
    if (!std::filesystem::exists(path, ec)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const int cause = errno;
      const char* err = dlerror();
      lastError = "cannot open the " + name + " module " + path.string() + ": " + (err ? err : "cannot be opened");
      // The loader's words for a failed mapping do not say it was memory.
      if (cause == ENOMEM || cause == EMFILE || cause == ENFILE)
        lastError += std::string(" (") + std::strerror(cause) + ")";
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
    e.version = *static_cast<const int*>(e.table);
    e.path = path.string();
    return;
  }
  e.why = lastError.empty() ? "the " + name + " module (" + file + ") is not installed" : lastError;
}

}  // namespace

const void* Load(const std::string& name, int version, std::string& why) {
  std::lock_guard<std::mutex> guard(Lock());
  auto [it, fresh] = Entries().try_emplace(name);
  Entry& e = it->second;
  if (fresh) Open(name, e);
  if (e.table && e.version != version) {
    why = e.path + " is of another build (table version " + std::to_string(e.version) + ", not " +
          std::to_string(version) + ")";
  } else if (e.table) {
    why.clear();
    return e.table;
  } else {
    why = e.why;
  }
  if (e.told.insert(version).second) std::fprintf(stderr, "%s\n", why.c_str());
  return nullptr;
}

bool IsLoaded(const std::string& name) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Entries().find(name);
  return it != Entries().end() && it->second.table;
}

}  // namespace platform::module
