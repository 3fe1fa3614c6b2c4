// The shelf window's first screen against the programs' launch (the
// magazine's start to its welcome screen, as bench/launch.cpp measures it),
// both on the headless backend, in turns. Target: at most 1.1 times.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "magazine/magazine.h"
#include "platform/headless/harness.h"
#include "shelf/window/layout.h"
#include "shelf/window/shelf_window.h"

namespace {

namespace fs = std::filesystem;
// Times two programs from session start to first screen and compares their medians. Each iteration
// runs Launch twice, first for the magazine on a minimal issue made by MakeIssue, then for the
// shelf window on the in-memory BenchShelf. WelcomeShown and ShelfShown decide from the emulated
// screen when a launch is over. The shelf's time is what the benchmark reports; the magazine's
// enters only the counters and the ratio held against this limit.
constexpr double kTargetRatio = 1.1;

// Binary mode, as the files hold CR LF pairs and zero bytes that must arrive unchanged.
void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The smallest issue that passes the start-up checks (as bench/launch.cpp).
fs::path MakeIssue() {
  std::string templ = (fs::temp_directory_path() / "shelf-bench-XXXXXX").string();
  // mkdtemp fills in the name in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  fs::path dir = mkdtemp(buf.data());
  // A module header of 1084 bytes and one silent pattern: 64 rows of 4 channels at 4 bytes make
  // 1024. Byte 950 is the song length, one position, and the tag at 1080 marks the four-channel
  // format.
  std::string mod(1084 + 1024, '\0');
  mod[950] = 1;
  mod[951] = 127;
  mod.replace(1080, 4, "M.K.");
  Put(dir / "TUNE.MOD", mod);
  std::string entry = "Bench article                 ART\r\n";
  // The four lists share one entry, so a single article file, ART.TXT, serves them all.
  for (const char* name : {"ARTICLES.VMX", "REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) Put(dir / name, entry);
  Put(dir / "ART.TXT", "Title\r\nText\r\n");
  Put(dir / "NEXT.TXT", "Bye.\r\n");
  Put(dir / "VELTMOOR.CFG", "Bench issue\r\n");
  std::string arrows;
  // Four records of 4 + 122 = 126 bytes, 504 in all. The braces build the string from single
  // characters; a literal would stop at its first zero.
  for (int i = 0; i < 4; ++i) arrows += std::string{14, 0, 14, 0} + std::string(122, '\0');
  Put(dir / "SCRLWIN.VGA", arrows);
  return dir;
}

// The pixel alone shows only that the screen is drawn; the two palette attributes must also have
// left 0 before it counts as shown.
bool WelcomeShown(platform::headless::Session& s) {
  return s.Pixel(20, 20) == 15 && s.machine().video.attribute[7] != 0 && s.machine().video.attribute[15] != 0;
}

// A shelf of 1,200 sets, as the figures' generated shelf holds.
class BenchShelf : public shelf::ShelfSource {
 public:
  // Sets 0 to 999 are magazines and 1000 to 1199 books, built in memory so that no disk or index
  // time enters the launch.
  std::vector<shelf::ShelfSet> Sets() override {
    std::vector<shelf::ShelfSet> sets;
    sets.reserve(1200);
    for (int i = 0; i < 1200; ++i)
      sets.push_back({i < 1000 ? "magazine" : "books", "Set " + std::to_string(i), "/shelf/" + std::to_string(i), 20});
    return sets;
  }
  std::vector<shelf::ShelfHit> Search(const std::string&, std::size_t) override { return {}; }
};

// The shelf's first screen is up once the last row drawn (the tenth set)
// and the field's caret are on the screen.
bool ShelfShown(platform::headless::Session& s) {
  using namespace shelf::window::layout;
  // Rows count from 0, so row 9 is the tenth set.
  return s.Pixel(kFieldTextX + 1, kFieldTextY + 2) == 0 && s.TextAt(kTitleX, SetTextY(9), "Set 9", 0, 1, 0);
}

// Steps the session until shown holds or the program ends, and tells the caller through ended
// which it was. The clock starts before the session is built and is read before the session is
// destroyed, so set-up counts and tear-down does not.
template <class Entry, class Shown>
double Launch(const fs::path& dir, const char* name, Entry entry, Shown shown, bool& ended) {
  auto start = std::chrono::steady_clock::now();
  platform::headless::Options o;
  o.dir = dir;
  o.programName = name;
  o.hostArgs = {"--audio=none"};
  platform::headless::Session s(o, entry);
  while (!shown(s) && !s.Ended()) s.RunFor(1);
  ended = s.Ended();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// v must not be empty. Ten values give the sixth in order.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_ShelfFirstScreenAgainstProgramLaunch(benchmark::State& state) {
  fs::path dir = MakeIssue();
  BenchShelf source;
  const shelf::window::Launch none = [](const shelf::window::Command&) { return std::string(); };
  std::vector<double> program, shelfMs;
  // Both launches share each iteration, so a slow spell of the machine touches both series.
  for (auto _ : state) {
    bool ended = false;
    program.push_back(Launch(dir, "veltmoor", magazine::Main, WelcomeShown, ended));
    if (ended) state.SkipWithError("the magazine ended before its welcome screen");
    const double ms = Launch(
        dir, "orvane-shelf", [&] { shelf::window::Main(source, none); }, ShelfShown, ended);
    if (ended) state.SkipWithError("the shelf ended before its first screen");
    shelfMs.push_back(ms);
    // Manual time is given in seconds, hence the division.
    state.SetIterationTime(ms / 1000.0);
  }
  // Medians keep one slow launch from deciding the result; 105 ms against 100 ms gives 1.05,
  // within the limit.
  const double ratio = Median(shelfMs) / Median(program);
  state.counters["program_median_ms"] = Median(program);
  state.counters["shelf_median_ms"] = Median(shelfMs);
  state.counters["ratio"] = ratio;
  state.SetLabel(ratio <= kTargetRatio ? "within target (<= 1.1x)" : "OVER target (<= 1.1x)");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
// The fixed count gives each median ten values.
BENCHMARK(BM_ShelfFirstScreenAgainstProgramLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
