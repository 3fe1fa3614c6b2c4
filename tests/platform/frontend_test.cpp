// The one run of every backend (platform/frontend.h) over a frontend that
// records what it was asked: a run, a window that cannot open, an export
// where there is none, the answers of the start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

// Sync returns at once, so a run over this backend never blocks on a screen or on real time.
class NoWait final : public platform::Backend {
 public:
  void Sync(platform::Machine& /*m*/, platform::Wait /*why*/) override {}
};

// The overrides that take part in the order of a start each append a token to one string, so a
// single comparison checks which were called, in what order and with what arguments. NoExport and
// backend() leave no token, so the number of times they are asked is not pinned down.
class RecordingFrontend final : public platform::Frontend {
 public:
  std::string NoExport() const override { return noExport; }
  // The display is reached while the process has one thread, before the
  // ending signals start theirs.
  void Connect() override { calls += "connect "; }
  void InstallEndingSignals() override { calls += "signals "; }
  bool Open(const platform::ProgramInfo& /*info*/, const platform::HostSettings& /*settings*/,
            std::string& why) override {
    // Recorded before anything can go wrong, so a throwing or refused opening still shows up as
    // "open " in the calls.
    calls += "open ";
    // An empty function tests false and is skipped; calling it would throw std::bad_function_call
    // instead of the failure under test.
    if (fails) fails();
    // The reason comes back through the reference and is expected behind "cannot open a window: "
    // both in the error output and in the text given to Ended.
    if (!opens) why = "no display";
    return opens;
  }
  platform::Backend& backend() override { return backend_; }
  std::unique_ptr<platform::audio::Device> MakeAudio(platform::Machine& /*m*/, const std::string& name) override {
    calls += "audio(" + name + ") ";
    // No device is handed back, and the run is still expected to go on to SetUp and the program.
    return nullptr;
  }
  void SetUp(platform::Machine& m) override { calls += "set-up(" + m.programName + ") "; }
  void Close(platform::Machine& /*m*/, platform::RunResult& result) override {
    calls += "close(" + std::to_string(result.status) + ") ";
  }
  // The last token has no space after it, unlike the others. "refused" stands for every end that
  // is neither Ran nor DataMissing, which includes a plain answer: --version gives
  // "ended(0,,refused)" with status 0.
  void Ended(int status, const std::string& text, End how) override {
    calls += "ended(" + std::to_string(status) + "," + text + "," +
             (how == End::Ran           ? "ran"
              : how == End::DataMissing ? "missing"
                                        : "refused") +
             ")";
  }

  std::string noExport;
  bool opens = true;
  std::function<void()> fails;  // what the host cannot have
  std::string calls;

 private:
  NoWait backend_;
};

// The table fills this by position, so the order of the fields matters. fails comes last with a
// default so that most rows can leave it out.
struct Case {
  std::string name;
  std::vector<std::string> args;  // after the common ones
  std::string noExport;
  bool opens = true;
  int status;
  std::string calls;
  bool ran;
  // Looked for with find, so it may stand anywhere in the output, and an empty string matches
  // whatever was written.
  std::string err;                   // part of the error output
  std::function<void()> fails = {};  // what the host cannot have at the window's opening
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrontendRun : public ::testing::TestWithParam<Case> {};

TEST_P(FrontendRun, GoesAsTheStartSays) {
  const Case& c = GetParam();
  // The process id and the case name keep test processes running side by side out of each other's
  // folders.
  const fs::path dir = fs::temp_directory_path() / ("ors-frontend-" + std::to_string(getpid()) + "-" + c.name);
  fs::create_directories(dir / "c");
  // Every path given here or in env lies below dir, so the one remove_all at the end clears them.
  std::vector<std::string> args = {"--no-settings-file", "--drive-c=" + (dir / "c").string(),
                                   "--print-dir=" + (dir / "print").string(), "--dir=" + dir.string(), "--audio=quiet"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const std::vector<std::string> env = {"HOME=" + dir.string(), "XDG_STATE_HOME=" + (dir / "state").string()};
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.version = "2.10";
  RecordingFrontend frontend;
  frontend.noExport = c.noExport;
  frontend.opens = c.opens;
  frontend.fails = c.fails;
  bool ran = false;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The lambda stands in for the program; ran stays false when the start ends before reaching it.
  const int status = platform::RunFrontend(frontend, args, env, info, [&ran] { ran = true; });
  testing::internal::GetCapturedStdout();
  // Both captures end before the first check, so failure messages reach the real output. The
  // checks are EXPECT, not ASSERT, so a mismatch still gets to the removal of the folder.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(frontend.calls, c.calls);
  EXPECT_EQ(ran, c.ran);
  EXPECT_NE(err.find(c.err), std::string::npos) << err;
  fs::remove_all(dir);
}

// A refused opening goes straight from "open " to "ended(1,...)", with no audio, set-up or close
// between. When Open throws, the calls stop at "open " and Ended is not expected at all. The names
// become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Frontend, FrontendRun,
    ::testing::Values(Case{"ARunOpensSetsUpRunsClosesAndEnds",
                           {},
                           "",
                           true,
                           0,
                           "connect signals open audio(quiet) set-up(veltmoor) close(0) ended(0,,ran)",
                           true,
                           ""},
                      Case{"AWindowThatCannotOpenEndsTheStart",
                           {},
                           "",
                           false,
                           1,
                           "connect signals open ended(1,cannot open a window: no display,refused)",
                           false,
                           "veltmoor: cannot open a window: no display"},
                      Case{"AnExportWhereThereIsNoneIsRefusedOnce",
                           {"--export=html", "--output=/nonexistent/out"},
                           "no export here",
                           true,
                           2,
                           "ended(2,no export here,refused)",
                           false,
                           "veltmoor: no export here\n"},
                      Case{"AUsageErrorOpensNothing",
                           {"--no-such-setting"},
                           "",
                           true,
                           2,
                           "ended(2,unknown setting --no-such-setting\nTry 'veltmoor --help'.,refused)",
                           false,
                           "veltmoor: unknown setting --no-such-setting\n"},
                      Case{"TheVersionIsAnAnswer", {"--version"}, "", true, 0, "ended(0,,refused)", false, ""},
                      // Memory or a thread the host cannot have ends the start
                      // with one line and status 1, never an abort.
                      Case{"MemoryTheHostCannotHaveEndsWithALine",
                           {},
                           "",
                           true,
                           1,
                           "connect signals open ",
                           false,
                           "veltmoor: not enough memory to go on\n",
                           [] { throw std::bad_alloc(); }},
                      Case{"AThreadTheHostCannotHaveEndsWithALine",
                           {},
                           "",
                           true,
                           1,
                           "connect signals open ",
                           false,
                           "veltmoor: Resource temporarily unavailable\n",
                           [] {
                             // Built from the code alone, so what() is just the system's message
                             // for it, which is the line expected after the program's name.
                             throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                           }}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
