// X-side helpers of scripts/bench.sh, polling the screen without sleeping:
//   xprobe launch [--region=X,Y,W,H] CMD ARGS...  starts CMD with the pointer
//       parked in a corner, takes the screen it settles on (after 3 s) as its
//       finished screen, starts it again and prints the milliseconds until
//       exactly that screen shows (XGetImage in a loop), then ends it
//       (SIGTERM). The region, in the centred 640x480 window's pixels, is
//       the part compared (default: its middle 320x240); a screen that later
//       screens partly cover is judged on a part that stays.
//   xprobe motion SECONDS RATE  moves the pointer over the middle of the
//       screen RATE times a second (XWarpPointer) for SECONDS.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint32_t> Grab(Display* d, int x, int y, int w, int h) {
  std::vector<uint32_t> px;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return px;
  px.reserve(size_t(w) * h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) px.push_back(uint32_t(XGetPixel(img, i, j)) & 0xFFFFFF);
  XDestroyImage(img);
  return px;
}

pid_t Start(char** argv) {
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

int Launch(Display* d, char** argv) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  int rx = 160, ry = 120, w = 320, h = 240;
  if (std::strncmp(argv[0], "--region=", 9) == 0) {
    if (std::sscanf(argv[0] + 9, "%d,%d,%d,%d", &rx, &ry, &w, &h) != 4) return 2;
    ++argv;
  }
  const int x = sw / 2 - 320 + rx, y = sh / 2 - 240 + ry;
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, sw - 1, sh - 1);
  XSync(d, False);
  pid_t pid = Start(argv);
  if (pid < 0) return 1;
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::vector<uint32_t> finished = Grab(d, x, y, w, h);
  End(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    pid = Start(argv);
    double ms = -1;
    while (std::chrono::duration<double>(Clock::now() - t0).count() < 5) {
      if (Grab(d, x, y, w, h) == finished) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
    }
    End(pid);
    if (ms < 0) {
      std::printf("never\n");
      return 1;
    }
    best = std::min(best, ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::printf("%.0f\n", best);
  return 0;
}

int Motion(Display* d, double seconds, double rate) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const auto t0 = Clock::now();
  for (long i = 0;; ++i) {
    const auto due = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / rate));
    if (std::chrono::duration<double>(due - t0).count() >= seconds) break;
    std::this_thread::sleep_until(due);
    // A slow circle inside the middle of the screen.
    const double a = i * 0.05;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, int(sw / 2.0 + 200 * std::cos(a)),
                 int(sh / 2.0 + 150 * std::sin(a)));
    XFlush(d);
  }
  XSync(d, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d || argc < 2) return 2;
  int status = 2;
  if (std::strcmp(argv[1], "launch") == 0 && argc > 2) status = Launch(d, argv + 2);
  if (std::strcmp(argv[1], "motion") == 0 && argc > 3) status = Motion(d, std::atof(argv[2]), std::atof(argv[3]));
  XCloseDisplay(d);
  return status;
}
