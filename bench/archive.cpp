// Opening an article and a screen shot of an issue that sits inside a
// 700 MB disc image, against the same issue in a folder: open, read to the
// end, close, through the DOS services as the magazine does. Target: the
// image at most 2x the folder's time. Also shown: opening the image as the
// data location (its headers and the files read once at the start).
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFillerFiles = 70;
constexpr size_t kFillerBytes = 10u << 20;  // 70 x 10 MB around the issue

struct Fixture {
  fs::path root, folder, image;
  Fixture() {
    root = fs::temp_directory_path() / ("bench-archive-" + std::to_string(getpid()));
    folder = fs::path(ORS_SOURCE_DIR) / "demo" / "magazine";
    image = root / "disc.iso";
    fs::create_directories(root);
    archive* a = archive_write_new();
    archive_write_set_format_iso9660(a);
    archive_write_set_option(a, "iso9660", "rockridge", "1");
    archive_write_open_filename(a, image.c_str());
    std::string filler(kFillerBytes, '\0');
    for (size_t i = 0; i < filler.size(); i += 4096) filler[i] = static_cast<char>(i >> 12);
    auto add = [&](const std::string& name, const std::string& data) {
      archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, name.c_str());
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
      archive_write_header(a, e);
      archive_write_data(a, data.data(), data.size());
      archive_entry_free(e);
    };
    // Video files before and after the issue, as on a cover disc.
    for (int i = 0; i < kFillerFiles / 2; ++i) add("video/a" + std::to_string(i) + ".avi", filler);
    for (const auto& f : fs::directory_iterator(folder)) {
      std::ifstream in(f.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      add("magazine/" + f.path().filename().string(), ss.str());
    }
    for (int i = kFillerFiles / 2; i < kFillerFiles; ++i) add("video/z" + std::to_string(i) + ".avi", filler);
    archive_write_close(a);
    archive_write_free(a);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Reads a file the way the magazine reads an article and a screen shot.
void ReadFiles(benchmark::State& state, const std::string& dir) {
  platform::HostSettings s;
  s.dir = dir;
  s.stateDir = (F().root / "state").string();
  platform::Machine m(s, nullptr);
  m.programName = "veltmoor";
  platform::RunProgram(m, [&] {
    namespace dos = platform::dos;
    dos::CanOpen("ARTICLES.VMX");  // the location is opened here, outside the timing
    for (auto _ : state) {
      dos::TextFile t;
      t.Assign("BEHINDTH.TXT");
      t.Reset();
      size_t lines = 0;
      while (!t.Eof()) {
        t.ReadLine();
        ++lines;
      }
      t.Close();
      dos::RecordFile r;
      r.Assign("!DUNGEON.PCX");
      r.ResetReadOnly(1);
      static char buf[65536];
      uint64_t got = 0;
      while (uint32_t n = r.BlockRead(buf, sizeof buf)) got += n;
      r.Close();
      benchmark::DoNotOptimize(lines + got);
    }
  });
}

void BM_OpenFromFolder(benchmark::State& state) { ReadFiles(state, F().folder.string()); }
void BM_OpenFromImage(benchmark::State& state) { ReadFiles(state, F().image.string()); }

void BM_OpenTheImageAsDataLocation(benchmark::State& state) {
  for (auto _ : state) {
    platform::DataLocationOptions o;
    o.path = F().image.string();
    o.programName = "veltmoor";
    o.stateDir = (F().root / "state").string();
    auto r = platform::OpenDataLocation(o);
    if (!r.location) state.SkipWithError(r.error.c_str());
  }
}

BENCHMARK(BM_OpenFromFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFromImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTheImageAsDataLocation)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf(
      "image: %d MB around the issue; target: an article and a screen shot from the image in at most 2x "
      "the folder's time\n",
      static_cast<int>(kFillerFiles * (kFillerBytes >> 20)));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
