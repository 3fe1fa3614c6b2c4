// The yardstick for the window figures of scripts/bench.sh: a bare SDL2
// window of 640x480 that draws one frame and then only waits for events
// 16 ms at a time, as a simple SDL program does. Ends at SIGTERM.
#include <SDL.h>

#include <csignal>

namespace {
volatile std::sig_atomic_t quit = 0;
void OnTerm(int) { quit = 1; }
}  // namespace

int main(int, char**) {
  std::signal(SIGTERM, OnTerm);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("Bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  if (!w) return 1;
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 168, 168, 168));
  SDL_UpdateWindowSurface(w);
  SDL_Event e;
  while (!quit) {
    if (SDL_WaitEventTimeout(&e, 16)) {
      if (e.type == SDL_QUIT) break;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(w);
    }
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
