// The user's folders as the desktop names them (XDG base and user
// directories): one lookup for prints, screenshots and the settings file.
// Each reads the environment given (the start's, as parsed), or without
// one the process's own.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::xdg {

using Environment = std::map<std::string, std::string>;

// $HOME, or /tmp when it is not set.
std::string HomeDir();
std::string HomeDir(const Environment& env);
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string ConfigHome();
std::string ConfigHome(const Environment& env);
// $XDG_CACHE_HOME when absolute, else ~/.cache.
std::string CacheHome(const Environment& env);
// The user directory XDG_<name>_DIR ("DOCUMENTS", "PICTURES"): the variable
// when set to an absolute path, else its line in user-dirs.dirs ("$HOME/..."
// or absolute), else ~/fallback.
std::string UserDir(std::string_view name, std::string_view fallback);
std::string UserDir(std::string_view name, std::string_view fallback, const Environment& env);

}  // namespace platform::xdg
