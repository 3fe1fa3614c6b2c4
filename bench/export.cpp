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

#ifndef ORS_SOURCE_DIR
#define ORS_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

void Export(benchmark::State& state, const std::string& format) {
  platform::HostSettings settings;
  settings.dir = std::string(ORS_SOURCE_DIR) + "/demo/magazine";
  fs::path work = fs::temp_directory_path() / ("bench-export-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  int run = 0;
  for (auto _ : state) {
    fs::path out = work / (format + std::to_string(run++));
    if (format == "html") fs::create_directory(out);
    exporter::Progress progress(stderr, true);
    exporter::Issue issue = exporter::LoadIssue(settings, progress, format == "html");
    exporter::Look look{"Veltmoor"};
    std::string error = format == "html" ? exporter::WriteIssueHtml(issue, look, out.string())
                                         : exporter::WriteIssuePdf(issue, look, out.string());
    if (!error.empty() || !progress.problems().empty()) state.SkipWithError("the export failed");
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  fs::remove_all(work);
  state.counters["target_s"] = 2.0;
}

void BM_ExportDemoHtml(benchmark::State& state) { Export(state, "html"); }
void BM_ExportDemoPdf(benchmark::State& state) { Export(state, "pdf"); }

BENCHMARK(BM_ExportDemoHtml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ExportDemoPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
