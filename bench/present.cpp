// Presenting one 640x480x16 frame on the SDL backend: plane memory to
// pixels (RenderFrame), texture update, scaled copy, present. Runs on the
// display in DISPLAY (Xvfb for the figures in README.md), else SDL's dummy
// driver. Target: at most 1 ms a frame, so that presenting at 70 Hz costs
// under 7% of a core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

void BM_Present(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::HostSettings settings;
  settings.scale = static_cast<int>(state.range(0));
  platform::sdl::Backend backend;
  std::string why;
  if (!backend.Open("bench", settings, why)) {
    state.SkipWithError(("no window: " + why).c_str());
    return;
  }
  platform::Machine m(settings, nullptr);
  Draw(m);
  for (auto _ : state) {
    ++m.video.generation;
    platform::vga::MarkAll(m.video);
    backend.Present(m);
  }
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", target <= 1 ms");
}
BENCHMARK(BM_Present)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
