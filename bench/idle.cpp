// CPU time of a program that only polls the mouse and the keyboard, on the
// SDL backend, over 10 seconds. Run under Xvfb (DISPLAY set); with no
// display it uses SDL's dummy driver and says so. Target: at most 2% of one
// core.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/video.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::HostSettings settings;
  settings.scale = 2;
  platform::sdl::Backend backend;
  std::string why;
  if (!backend.Open("idle bench", settings, why)) {
    std::fprintf(stderr, "idle: no window: %s\n", why.c_str());
    return 1;
  }
  platform::Machine m(settings, &backend);
  long polls = 0;
  double cpu = 0, wall = 0;
  platform::RunProgram(m, [&] {
    platform::BiosSetMode(0x12);
    platform::graph::SetFillColour(7);
    platform::graph::Bar(0, 0, 639, 479);
    platform::MouseReset();
    platform::MouseShow();
    // Settle first: start-up drawing is not what is measured.
    for (int i = 0; i < 1000; ++i) platform::KeyPressed();
    double cpu0 = CpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    for (;;) {
      int x, y, b;
      platform::MouseGetState(x, y, b);
      if (platform::KeyPressed()) platform::ReadKey();
      ++polls;
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      if (wall >= seconds) break;
    }
    cpu = CpuSeconds() - cpu0;
  });
  std::printf("idle polling on %s for %.1f s: %ld passes, CPU %.3f s = %.2f%% of a core (target <= 2%%)\n",
              SDL_GetCurrentVideoDriver(), wall, polls, cpu, 100.0 * cpu / wall);
  return 0;
}
