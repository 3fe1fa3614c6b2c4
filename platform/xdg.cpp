// XDG folders from the environment and user-dirs.dirs.
#include "platform/xdg.h"

#include <cstdlib>
#include <fstream>

namespace platform::xdg {

// Finds user folders by falling back step by step: UserDir asks the environment, then the
// user-dirs.dirs file in the folder ConfigHome names, then puts the fallback name under HomeDir.
// Nothing is kept between calls, so a changed environment counts at once.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config && config[0] == '/' ? std::string(config) : HomeDir() + "/.config";
}

std::string UserDir(std::string_view name, std::string_view fallback) {
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  if (const char* v = std::getenv(key.c_str()); v && v[0] == '/') return v;
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    std::string v = line.substr(start + key.size() + 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Only a whole leading $HOME is replaced: with HOME=/home/u, "$HOME/Docs" becomes
    // /home/u/Docs, while "$HOMES/x" stays as it is and is then dropped for not starting with a
    // slash.
    if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/')) v = HomeDir() + v.substr(5);
    // The last line naming the key wins, as when the file is sourced.
    if (!v.empty() && v[0] == '/') found = v;
  }
  if (!found.empty()) return found;
  return HomeDir() + "/" + std::string(fallback);
}

}  // namespace platform::xdg
