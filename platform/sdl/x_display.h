// Losing the X server counts as closing the window, not as a crash.
#pragma once

#include <SDL.h>

#include <atomic>

namespace platform::sdl {

// Set once the connection to the X server broke; nothing may draw or pump
// through SDL's video afterwards.
std::atomic<bool>& DisplayGone();

// Takes over the X library's I/O error end for the window's display, so
// that a lost connection sets DisplayGone() and returns instead of ending
// the process. False when the window is not on X or the library is too old
// (before 1.7) to let the end be taken over.
bool WatchXDisplay(SDL_Window* window);

// The socket of the window's X connection, or -1 when it is not on X.
int XConnectionFd(SDL_Window* window);

}  // namespace platform::sdl
