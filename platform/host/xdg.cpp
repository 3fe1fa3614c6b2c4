// XDG folders from the environment and user-dirs.dirs.
#include "platform/host/xdg.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace platform::xdg {

namespace {

using Lookup = std::function<std::string(const std::string&)>;

// An unset variable and an empty one both come back as an empty string, so callers test only for
// empty; building a string from getenv's null would be undefined.
std::string FromProcess(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

// The lookup keeps a reference to env, so it must not outlive the map; the functions below use it
// up within one call.
Lookup From(const Environment& env) {
  return [&env](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
}

std::string Home(const Lookup& get) {
  std::string home = get("HOME");
  return !home.empty() ? home : "/tmp";
}

std::string Config(const Lookup& get) {
  std::string config = get("XDG_CONFIG_HOME");
  // A relative value counts as unset.
  return !config.empty() && config[0] == '/' ? config : Home(get) + "/.config";
}

std::string User(std::string_view name, std::string_view fallback, const Lookup& get) {
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  if (std::string v = get(key); !v.empty() && v[0] == '/') return v;
  std::ifstream in(Config(get) + "/user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The '=' is part of the comparison, so a longer name that merely begins with key does not
    // match, nor does a line with a space before the '='.
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string v = line.substr(start + key.size() + 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With home /home/u, "$HOME/Docs" becomes /home/u/Docs. "$HOMEX/Docs" is left as it is and
    // then fails the absolute path test below.
    if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/')) v = Home(get) + v.substr(5);
    // The last line naming the key wins, as when the file is sourced.
    if (!v.empty() && v[0] == '/') found = v;
  }
  // A file that cannot be opened yields no lines, so it ends at the fallback too.
  if (!found.empty()) return found;
  return Home(get) + "/" + std::string(fallback);
}

}  // namespace

std::string HomeDir() { return Home(FromProcess); }
std::string HomeDir(const Environment& env) { return Home(From(env)); }
std::string ConfigHome() { return Config(FromProcess); }
std::string ConfigHome(const Environment& env) { return Config(From(env)); }
std::string CacheHome(const Environment& env) {
  std::string cache = From(env)("XDG_CACHE_HOME");
  return !cache.empty() && cache[0] == '/' ? cache : HomeDir(env) + "/.cache";
}
std::string UserDir(std::string_view name, std::string_view fallback) { return User(name, fallback, FromProcess); }
std::string UserDir(std::string_view name, std::string_view fallback, const Environment& env) {
  return User(name, fallback, From(env));
}

}  // namespace platform::xdg
