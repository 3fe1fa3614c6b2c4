// Huge inputs stay quick. Targets: a 2 GB sparse one-line article opens to
// the viewer in at most 0.5 s (headless, the demo issue); SIGTERM during a
// long read (a one-line article of 512 MB of real bytes, no holes to jump,
// on the SDL backend) ends the run within 100 ms.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "magazine/magazine.h"
#include "platform/dos.h"
#include "platform/headless/harness.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kOpenTargetMs = 500, kQuitTargetMs = 100;

fs::path TempDir(const char* what) {
  std::string templ = (fs::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  return mkdtemp(buf.data());
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_OpenA2GBOneLineArticle(benchmark::State& state) {
  fs::path dir = TempDir("veltmoor-huge");
  fs::copy(fs::path(ORS_SOURCE_DIR) / "demo" / "magazine", dir, fs::copy_options::recursive);
  // The first article of the contents: one line, then a 2 GB hole.
  std::ofstream(dir / "AWORDFRO.TXT", std::ios::binary | std::ios::trunc) << "A Word from the Editor, at length ";
  if (truncate((dir / "AWORDFRO.TXT").c_str(), int64_t{2} << 30) != 0) state.SkipWithError("no sparse file here");
  double worstMs = 0;
  for (auto _ : state) {
    platform::headless::Options o;
    o.dir = dir;
    o.programName = "veltmoor";
    o.hostArgs = {"--audio=none"};
    platform::headless::Session s(o, magazine::Main);
    s.WaitIdle();
    s.Click(300, 204);  // the first row
    s.WaitIdle();
    auto start = Clock::now();
    s.Click(320, 325);  // open it
    s.WaitIdle();
    double ms = Ms(Clock::now() - start);
    worstMs = std::max(worstMs, ms);
    state.SetIterationTime(ms / 1000.0);
    // The viewer holds the one line it could keep.
    if (magazine::S().LineCount < 1 || magazine::S().LineCount > 3 || s.Rgb(500, 300) != 0xFFFFFF)
      state.SkipWithError("the viewer did not open");
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["target_ms"] = kOpenTargetMs;
  state.SetLabel(worstMs <= kOpenTargetMs ? "within target (<= 500 ms)" : "OVER target (<= 500 ms)");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_OpenA2GBOneLineArticle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SigtermDuringALongRead(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  fs::path dir = TempDir("veltmoor-long");
  {
    std::ofstream out(dir / "LONG.TXT", std::ios::binary);
    std::string block(1 << 20, 'z');
    for (int i = 0; i < 512; ++i) out << block;
    out << "\r\nend\r\n";
  }
  platform::sdl::InstallQuitSignals();
  double worstMs = 0, readMs = 0;
  for (auto _ : state) {
    platform::sdl::QuitSignal().store(false);
    platform::sdl::Backend backend;
    platform::HostSettings settings;
    settings.dir = dir.string();
    settings.driveC = dir.string();
    std::string why;
    if (!backend.Open("bench", settings, why)) {
      state.SkipWithError(why.c_str());
      break;
    }
    platform::Machine m(settings, &backend);
    // The untouched read first, to know how long the signal could be kept waiting.
    auto t0 = Clock::now();
    platform::RunProgram(m, [] {
      platform::dos::TextFile f;
      f.Assign("LONG.TXT");
      f.Reset();
      while (!f.Eof()) f.ReadLine(70);
      f.Close();
    });
    readMs = Ms(Clock::now() - t0);
    Clock::time_point sent;
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(readMs / 3));
      sent = Clock::now();
      kill(getpid(), SIGTERM);
    });
    platform::RunProgram(m, [] {
      platform::dos::TextFile f;
      f.Assign("LONG.TXT");
      f.Reset();
      while (!f.Eof()) f.ReadLine(70);
      f.Close();
    });
    auto ended = Clock::now();
    killer.join();
    double ms = Ms(ended - sent);
    worstMs = std::max(worstMs, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  platform::sdl::QuitSignal().store(false);
  state.counters["read_ms"] = readMs;
  state.counters["worst_ms"] = worstMs;
  state.counters["target_ms"] = kQuitTargetMs;
  state.SetLabel(worstMs <= kQuitTargetMs ? "within target (<= 100 ms)" : "OVER target (<= 100 ms)");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SigtermDuringALongRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
