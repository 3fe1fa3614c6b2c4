// The X library ends the process when its connection breaks: its I/O error
// handler must not return, and longjmp or an exception out of it would leave
// the library's (and SDL's) state half-changed. Since libX11 1.7 the end
// itself can be replaced per display (XSetIOErrorExitHandler); after it
// returns, the display is marked dead and every later call on it returns
// at once. That is the safe form: mark the display gone, let the program end
// the normal way, and keep SDL's video untouched from then on.
//
// SDL loads the X library itself; its functions are looked up in the copy
// already loaded, so the build needs no link to it.
#include "platform/sdl/x_display.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform::sdl {

namespace {

using IoErrorHandler = int (*)(Display*);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

// Instead of the library's message ("fatal IO error ... on X server"): the
// program says it once, in its own words, when it has ended.
int OnIoError(Display*) {
  DisplayGone().store(true);
  return 0;
}

void OnIoErrorExit(Display*, void*) { DisplayGone().store(true); }

}  // namespace

std::atomic<bool>& DisplayGone() {
  static std::atomic<bool> gone{false};
  return gone;
}

bool WatchXDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return false;
  auto setExit = reinterpret_cast<SetIoErrorExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  bool ok = setExit && setHandler;
  if (ok) {
    setHandler(OnIoError);
    setExit(info.info.x11.display, OnIoErrorExit, nullptr);
  }
  dlclose(x11);  // only drops the reference taken above
  return ok;
}

int XConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return -1;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return -1;
  auto number = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XConnectionNumber"));
  const int fd = number ? number(info.info.x11.display) : -1;
  dlclose(x11);
  return fd;
}

}  // namespace platform::sdl
