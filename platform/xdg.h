// The user's folders as the desktop names them (XDG base and user
// directories): one lookup for prints, screenshots and the settings file.
#pragma once

#include <string>
#include <string_view>

namespace platform::xdg {

// $HOME, or /tmp when it is not set.
std::string HomeDir();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string ConfigHome();
// The user directory XDG_<name>_DIR ("DOCUMENTS", "PICTURES"): the variable
// when set to an absolute path, else its line in user-dirs.dirs ("$HOME/..."
// or absolute), else ~/fallback.
std::string UserDir(std::string_view name, std::string_view fallback);

}  // namespace platform::xdg
