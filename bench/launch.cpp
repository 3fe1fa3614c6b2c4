// From launch to the welcome screen on the screen, on the headless backend.
// Target: at most 200 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "magazine/magazine.h"
#include "platform/headless/harness.h"

namespace {

namespace fs = std::filesystem;
constexpr double kTargetMs = 200;

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The smallest issue that passes the start-up checks.
fs::path MakeIssue() {
  std::string templ = (fs::temp_directory_path() / "veltmoor-bench-XXXXXX").string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  fs::path dir = mkdtemp(buf.data());
  std::string mod(1084 + 1024, '\0');
  mod[950] = 1;
  mod[951] = 127;
  mod.replace(1080, 4, "M.K.");
  Put(dir / "TUNE.MOD", mod);
  std::string entry = "Bench article                 ART\r\n";
  for (const char* name : {"ARTICLES.VMX", "REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) Put(dir / name, entry);
  Put(dir / "ART.TXT", "Title\r\nText\r\n");
  Put(dir / "NEXT.TXT", "Bye.\r\n");
  Put(dir / "VELTMOOR.CFG", "Bench issue\r\n");
  std::string arrows;
  for (int i = 0; i < 4; ++i) arrows += std::string{14, 0, 14, 0} + std::string(122, '\0');
  Put(dir / "SCRLWIN.VGA", arrows);
  return dir;
}

// The welcome screen is up once its palette is back: the desk's white edge
// shows and the face grey is no longer black.
bool WelcomeShown(platform::headless::Session& s) {
  return s.Pixel(20, 20) == 15 && s.machine().video.attribute[7] != 0 && s.machine().video.attribute[15] != 0;
}

void BM_LaunchToWelcomeScreen(benchmark::State& state) {
  fs::path dir = MakeIssue();
  double worstMs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    platform::headless::Options o;
    o.dir = dir;
    o.programName = "veltmoor";
    o.hostArgs = {"--audio=none"};
    platform::headless::Session s(o, magazine::Main);
    while (!WelcomeShown(s) && !s.Ended()) s.RunFor(1);
    auto end = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    worstMs = std::max(worstMs, ms);
    state.SetIterationTime(ms / 1000.0);
    if (s.Ended()) state.SkipWithError("the program ended before its welcome screen");
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["target_ms"] = kTargetMs;
  state.SetLabel(worstMs <= kTargetMs ? "within target (<= 200 ms)" : "OVER target (<= 200 ms)");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LaunchToWelcomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
