// Text bound for the host terminal. Names and texts come from the data (an
// archive's entry names, file names, paths), and a terminal acts on the
// control characters in them: it sets its title, writes the clipboard
// (OSC 52), moves the cursor over an earlier line. Every line the programs
// write to the terminal goes through here.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with every control character shown as a visible escape: C0
// bytes and DEL as \e \r \n \t \a \b or \xNN, C1 characters and the bidi
// overrides as \u0085, bytes that are not UTF-8 as \xNN. Everything else
// (UTF-8 letters, symbols) stays as it is.
std::string VisibleControls(std::string_view text);

}  // namespace platform
