// Exporting the demo issue, everything from reading the data through the
// emulated PC to the last file written. Targets: HTML (with the three tunes
// mixed and encoded as Ogg Vorbis) and PDF, each at most 2 s of CPU.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/load.h"
#include "export/writers.h"
#include "platform/host/staged_output.h"
#include "platform/host/start.h"

#ifndef ORS_SOURCE_DIR
// Without a build-supplied path the demo issue is looked for relative to the working directory, so
// the bench must then be started from the source root.
#define ORS_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

class Folder final : public exporter::Target {
 public:
  explicit Folder(platform::StagedOutput& out) : out_(out) {}
  std::string Put(const std::string& name, std::string bytes, bool) override { return out_.Put(name, bytes); }

 private:
  platform::StagedOutput& out_;
};

void Export(benchmark::State& state, const std::string& format) {
  platform::HostSettings settings;
  settings.dir = std::string(ORS_SOURCE_DIR) + "/demo/magazine";
  // As the host start leaves them: the data location open.
  if (std::string why = platform::OpenHostDataLocation(settings, "export"); !why.empty()) {
    state.SkipWithError(("the demo issue cannot be opened: " + why).c_str());
    return;
  }
  fs::path work = fs::temp_directory_path() / ("bench-export-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  int run = 0;
  for (auto _ : state) {
    fs::path out = work / (format + std::to_string(run++));
    const bool html = format == "html";
    platform::OutputPlace place;
    platform::PlaceError kind;
    std::string error = platform::LocateOutput(out.string(), {settings.dir}, html, false, place, kind);
    platform::StagedOutput output(place, "veltmoor", format);
    if (error.empty()) error = output.Start();
    Folder folder(output);
    exporter::Progress progress(exporter::Program::Magazine, stderr, true);
    exporter::Issue issue = exporter::LoadIssue(settings, progress, html);
    exporter::Look look{"Veltmoor", 0};
    std::string file;
    if (error.empty())
      error = html ? exporter::WriteIssueHtml(issue, look, folder) : exporter::WriteIssuePdf(issue, look, file);
    if (error.empty() && !html) error = output.PutWhole(file);
    if (error.empty()) error = output.Commit();
    if (error.empty() && !progress.problems().empty()) error = progress.problems().front();
    if (!error.empty()) {
      // The timer may not be paused once the run is marked failed.
      state.SkipWithError(("the export failed: " + error).c_str());
      break;
    }
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  fs::remove_all(work);
  state.counters["target_s"] = 2.0;
}

void BM_ExportDemoHtml(benchmark::State& state) { Export(state, "html"); }
void BM_ExportDemoPdf(benchmark::State& state) { Export(state, "pdf"); }

// Process CPU time also counts work done on threads other than the benchmark's own.
BENCHMARK(BM_ExportDemoHtml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ExportDemoPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
