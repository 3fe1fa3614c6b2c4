// Opening an article and a screen shot of an issue that sits inside a
// 700 MB disc image, against the same issue in a folder: open, read to the
// end, close, through the DOS services as the magazine does. Target: the
// image at most 2x the folder's time. Also shown: opening the image as the
// data location (its headers and the issue's files read once at the start).
//
// Hostile archives, made here (the bombs from zeros): 100,000 entries each
// in a folder of its own (target: listed within 1 s), a name of 200,000
// folders, an issue of 5,000 files (descriptors held: none beyond the
// latest openings), a .tar.zst that unpacks to 3 GB before the issue (the
// pass stops at its budget), and a quit request in the middle of an
// unpacking (target: answered within 100 ms). Memory is the growth of the
// peak resident size while the archive is opened.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "tools/archive/archive_writer.h"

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

// --- Hostile archives ----------------------------------------------------------------

using archivewriter::Entry;

// The entries, and the demo issue after them (before them with issueFirst).
fs::path Hostile(const std::string& name, const std::string& format, std::vector<Entry> entries,
                 const archivewriter::Options& options = {}, bool issueFirst = false) {
  fs::path p = F().root / name;
  if (!fs::exists(p)) {
    auto issue = archivewriter::FolderEntries(F().folder.string(), "issue/", true);
    entries.insert(issueFirst ? entries.begin() : entries.end(), issue.begin(), issue.end());
    if (std::string e = archivewriter::Write(p.string(), format, entries, options); !e.empty())
      std::fprintf(stderr, "%s\n", e.c_str());
  }
  return p;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n - 3;  // ".", ".." and the listing's own
}

// Opens the archive as the data location; the counters say how it went.
void OpenHostile(benchmark::State& state, const fs::path& archive) {
  const long before = PeakKb();
  const int fds = OpenDescriptors();
  size_t files = 0, lines = 0;
  for (auto _ : state) {
    platform::DataLocationOptions o;
    o.path = archive.string();
    o.programName = "veltmoor";
    o.stateDir = (F().root / "state").string();
    o.tell = [&](const std::string&) { ++lines; };
    auto r = platform::OpenDataLocation(o);
    if (!r.location) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    files = r.location->List().size();
    state.counters["descriptors held"] = OpenDescriptors() - fds;
  }
  state.counters["peak growth MB"] = static_cast<double>(PeakKb() - before) / 1024.0;
  state.counters["files in the data folder"] = static_cast<double>(files);
  state.counters["terminal lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}

std::vector<Entry> HundredThousandFolders() {
  std::vector<Entry> e;
  e.reserve(100000);
  for (int i = 0; i < 100000; ++i) e.push_back({Entry::File, "d" + std::to_string(i) + "/x.txt", "x", {}});
  return e;
}

// The listing alone.
void BM_ListHundredThousandFolders(benchmark::State& state) {
  const fs::path archive = Hostile("folders-first.zip", "zip", HundredThousandFolders(), {}, true);
  for (auto _ : state) benchmark::DoNotOptimize(platform::ListArchive(archive.string()).entries.size());
}

// Opened as the data location, the issue before the folders or after them
// (then the issue's files are read in a second walk past all the headers).
void BM_HundredThousandFoldersThenTheIssue(benchmark::State& state) {
  OpenHostile(state, Hostile("folders.zip", "zip", HundredThousandFolders()));
}
void BM_TheIssueThenHundredThousandFolders(benchmark::State& state) {
  OpenHostile(state, Hostile("folders-first.zip", "zip", HundredThousandFolders(), {}, true));
}

void BM_NameOf200000Folders(benchmark::State& state) {
  std::string name;
  for (int i = 0; i < 200000; ++i) name += "a/";
  OpenHostile(state, Hostile("longname.tar", "tar", {{Entry::File, name + "x", "", {}}}));
}

void BM_IssueOf5000Files(benchmark::State& state) {
  std::vector<Entry> e;
  e.reserve(5000);
  for (int i = 0; i < 5000; ++i) e.push_back({Entry::File, "issue/f" + std::to_string(i) + ".dat", "x", {}});
  OpenHostile(state, Hostile("many.zip", "zip", std::move(e)));
}

void BM_ZstdBombBeforeTheIssue(benchmark::State& state) {
  OpenHostile(state, Hostile("bomb.tar.zst", "tar", {{Entry::File, "video/filler.bin", "", {}, uint64_t{3} << 30}},
                             {"zstd", ""}));
}

// Asks the program to end at a given moment of real time; times the answer.
class QuitAt final : public platform::Backend {
 public:
  explicit QuitAt(std::chrono::steady_clock::time_point at) : at_(at) {}
  void Sync(platform::Machine& m, platform::Wait) override {
    if (std::chrono::steady_clock::now() >= at_) m.RequestQuit();
  }
  std::chrono::steady_clock::time_point at_;
};

void BM_QuitWhileUnpacking(benchmark::State& state) {
  // bzip2 unpacks zeros at about 100 MB/s: the opening below lasts about a second.
  const fs::path archive =
      Hostile("big.tar.bz2", "tar", {{Entry::File, "issue/big.dat", "", {}, uint64_t{100} << 20}}, {"bzip2", ""});
  platform::HostSettings hs;
  hs.dir = archive.string();
  hs.stateDir = (F().root / "state").string();
  platform::OpenHostDataLocation(hs, "veltmoor", [](const std::string&) {});
  double worst = 0;
  for (auto _ : state) {
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    QuitAt backend(at);
    platform::Machine m(hs, &backend);
    m.programName = "veltmoor";
    platform::RunProgram(m, [] {
      platform::dos::RecordFile r;
      r.Assign("BIG.DAT");  // 100 MB to unpack: longer than the wait
      r.ResetReadOnly(1);
      r.Close();
    });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at).count();
    worst = std::max(worst, ms);
  }
  state.counters["worst answer ms"] = worst;
}

BENCHMARK(BM_ListHundredThousandFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TheIssueThenHundredThousandFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HundredThousandFoldersThenTheIssue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NameOf200000Folders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IssueOf5000Files)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZstdBombBeforeTheIssue)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuitWhileUnpacking)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_OpenFromFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFromImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTheImageAsDataLocation)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf(
      "image: %d MB around the issue; target: an article and a screen shot from the image in at most 2x "
      "the folder's time; 100,000 folders listed within 1 s; a quit answered within 100 ms\n",
      static_cast<int>(kFillerFiles * (kFillerBytes >> 20)));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
