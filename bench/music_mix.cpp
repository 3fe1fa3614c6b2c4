// Mixing one minute of a four-channel module at 18000 Hz, as the audio
// callback asks for it. Target: at most 30 ms per minute of music.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "music/player.h"
#include "tests/music/mod_writer.h"

namespace {

constexpr int kRate = 18000;
constexpr size_t kMinute = static_cast<size_t>(kRate) * 60;
constexpr double kTargetSeconds = 0.030;

// Sixteen positions of notes on all four channels at speed 6: about two
// minutes, so a minute never reaches the end.
std::vector<uint8_t> BenchModule() {
  modtest::Song song;
  song.title = "bench";
  const uint16_t notes[] = {modtest::C2, modtest::E2, modtest::G2, modtest::A2, modtest::D2};
  for (int p = 0; p < 4; ++p) {
    modtest::Pattern pat{};
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < 4; ++ch)
        if ((row + ch) % 2 == 0) pat.cells[row][ch] = modtest::Cell{1, notes[(p + ch + row / 8) % 5], 0, 0};
    song.patterns.push_back(pat);
  }
  for (int i = 0; i < 16; ++i) song.orders.push_back(static_cast<uint8_t>(i % 4));
  return modtest::Write(song);
}

// Loading the module (the library builds its resampling tables then) is
// timed apart from mixing: a tune is loaded once, then mixed as it plays.
size_t MixMinute(const std::vector<uint8_t>& file, uint16_t output, double& loadSeconds) {
  music::ModuleEngine engine;
  auto t0 = std::chrono::steady_clock::now();
  if (engine.Play(output, kRate, file) != 0) return 0;
  loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::vector<int16_t> buf(1024);
  size_t total = 0;
  while (total < kMinute) {
    size_t got = engine.Render(buf.data(), std::min(buf.size(), kMinute - total));
    if (got == 0) break;
    total += got;
    benchmark::DoNotOptimize(buf.data());
  }
  return total;
}

void BM_MixMinute(benchmark::State& state) {
  const std::vector<uint8_t> file = BenchModule();
  const uint16_t output = static_cast<uint16_t>(state.range(0));
  std::vector<double> mixes;
  double worstLoad = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double load = 0;
    size_t frames = MixMinute(file, output, load);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (frames != kMinute) state.SkipWithError("the module ended before a minute");
    mixes.push_back(s - load);
    worstLoad = std::max(worstLoad, load);
  }
  // A shared machine's noise only ever adds time: the median and the best
  // are printed beside the worst.
  std::sort(mixes.begin(), mixes.end());
  const double best = mixes.front(), median = mixes[mixes.size() / 2], worst = mixes.back();
  state.counters["worst_s"] = worst;
  state.counters["median_s"] = median;
  state.counters["load_s"] = worstLoad;
  state.counters["target_s"] = kTargetSeconds;
  std::printf(
      "mixing 60 s at %d Hz (%s): median %.3f s (best %.3f, worst %.3f), target <= %.3f s%s; loading the module "
      "before it: %.3f s\n",
      kRate, output == music::kOutputCard ? "sound card" : "speaker", median, best, worst, kTargetSeconds,
      median <= kTargetSeconds ? "" : "  MISSED", worstLoad);
}
BENCHMARK(BM_MixMinute)
    ->Arg(music::kOutputCard)
    ->Arg(music::kOutputSpeaker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
