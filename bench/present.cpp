// Presenting one changed 640x480x16 frame on the SDL backend: the changed
// rows converted into the window surface at the scale and sent. Runs on the
// display in DISPLAY (Xvfb for the figures in README.md), else SDL's dummy
// driver; with BENCH_XSERVER_PID the X server's CPU per frame is counted
// too. Target: at most 0.5 ms a frame, program and X server together.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/video.h"

namespace {

void Draw(platform::Machine& m) {
  platform::RunProgram(m, [] {
    platform::BiosSetMode(0x12);
    for (int i = 0; i < 16; ++i) {
      platform::graph::SetFillColour(i);
      platform::graph::Bar(i * 40, 0, i * 40 + 39, 479);
    }
    platform::graph::SetColour(15);
    platform::graph::OutTextXY(200, 200, "Presenting");
  });
}

// CPU time of the X server so far (all its threads), when bench.sh names it.
double XServerMs() {
  const char* pid = std::getenv("BENCH_XSERVER_PID");
  if (!pid) return 0;
  double ns = 0;
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(std::string("/proc/") + pid + "/task", ec)) {
    std::ifstream in(t.path() / "schedstat");
    double run = 0;
    if (in >> run) ns += run;
  }
  return ns / 1e6;
}

// One changed frame: range(0) the scale, range(1) 1 for every row changed, 0 for one.
void BM_Present(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::HostSettings settings;
  settings.scale = static_cast<int>(state.range(0));
  const bool all = state.range(1) != 0;
  platform::sdl::Backend backend;
  std::string why;
  // Opening right after the last window closed now and then finds no
  // display under Xvfb; once more a moment later.
  if (!backend.Open("bench", settings, why)) {
    SDL_Delay(200);
    if (!backend.Open("bench", settings, why)) {
      state.SkipWithError(("no window: " + why).c_str());
      return;
    }
  }
  platform::Machine m(settings, nullptr);
  Draw(m);
  backend.Present(m);
  const double x0 = XServerMs();
  int row = 0;
  for (auto _ : state) {
    // What a program's drawing leaves: changed plane bytes and their rows.
    if (all) {
      for (int y = 0; y < 480; ++y) m.video.planes[0][y * 80 + 5] ^= 0xFF;
      platform::vga::MarkRows(m.video, 0, 479);
    } else {
      m.video.planes[0][row * 80 + 5] ^= 0xFF;
      platform::vga::MarkRows(m.video, row, row);
      row = (row + 37) % 480;
    }
    ++m.video.generation;
    backend.Present(m);
  }
  const double xMs = (XServerMs() - x0) / static_cast<double>(state.iterations());
  state.counters["x_server_ms"] = xMs;
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + (all ? ", all rows" : ", one row") +
                 ", target <= 0.5 ms with the X server's share");
}
BENCHMARK(BM_Present)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RenderFrameOnly(benchmark::State& state) {
  platform::HostSettings settings;
  platform::Machine m(settings, nullptr);
  Draw(m);
  platform::Frame f;
  for (auto _ : state) {
    platform::RenderFrame(m.video, f);
    benchmark::DoNotOptimize(f.pixels.data());
  }
}
BENCHMARK(BM_RenderFrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
