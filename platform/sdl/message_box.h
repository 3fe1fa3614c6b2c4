// A host message box (SDL's), for what the window cannot say itself.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace platform::sdl {

// Shows text in an error box over window (or alone) until the user closes
// it, or SIGINT or SIGTERM comes: the box runs in a child process group of
// its own, so a quit request takes it down at once. False when no box could
// be shown (no display).
bool ShowMessageBox(const std::string& title, const std::string& text, SDL_Window* over);

// Asks with one button per choice, left to right (the first is the default
// for Return, the last for Escape); returns the index chosen, -1 when the
// box was closed or a quit request came, -2 when no box could be shown.
int AskWithButtons(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);

// text with line breaks at spaces, lines of at most width characters where
// the words allow (the box breaks lines only where the text does).
std::string WrapLines(const std::string& text, size_t width);

}  // namespace platform::sdl
