// The host entry's answers before any window: --version, --print-settings,
// usage errors with status 2, warnings about names that mean nothing; and
// the one start under the run, the export and --print-settings: every way
// of naming the data gives all three the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/frontend.h"
#include "platform/host/datalocation.h"
#include "platform/host/start.h"

namespace {

namespace fs = std::filesystem;

// Checks the host entry at two levels. RunHost calls HostMain with an argument vector and captures
// what it prints, so the first test sets up a settings file and variables in the process itself.
// The second test hands StartHost its arguments and environment as lists and inspects the
// HostStart that comes back, acting on it just for the export. WriteIssue builds small issues that
// differ in their identity line, and Slurp reads the exported page back to see which of them was
// used. Both tests work in a temporary folder of their own and remove it at the end.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs HostMain once and returns its status with everything it printed. The callback stands for
// the program itself and fails the test when called, so this suits just those arguments that end
// before a run. The pointers in argv point into the strings of args, which therefore must not
// change once they are taken; the program's name goes in first for that reason.
Outcome RunHost(std::vector<std::string> args) {
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.title = "Veltmoor";
  info.version = "2.10";
  info.summary = "test";
  args.insert(args.begin(), "veltmoor");
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status =
      platform::HostMain(static_cast<int>(argv.size()), argv.data(), info, [] { FAIL() << "ran the program"; });
  std::string out = testing::internal::GetCapturedStdout();
  return {status, out, testing::internal::GetCapturedStderr()};
}

TEST(HostMain, AnswersAndUsageErrors) {
  std::random_device rd;
  fs::path config =
      fs::temp_directory_path() / ("ors-hostmain-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(config / "orvane");
  std::ofstream(config / "orvane" / "settings.ini") << "[veltmoor]\nspeed=fast\nwheel-speed=2\n";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // The cases below count on the settings file being read, so a variable inherited from the
  // caller's shell must not interfere.
  unsetenv("ORS_NO_SETTINGS_FILE");
  std::string ini = (config / "orvane" / "settings.ini").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* variable;  // NAME=value set for the case
    int status;
    // Stdout has to begin with out, while err may stand anywhere in stderr; an empty expectation
    // passes whatever was printed.
    std::string out, err;  // expected at the start of stdout, within stderr
  };
  const Case cases[] = {
      {"version", {"--version"}, nullptr, 0, "veltmoor 2.10 (build " ORS_PROJECT_VERSION ")\n", ""},
      {"an unknown file key is named with file and line",
       {"--print-settings"},
       nullptr,
       0,
       "settings file: " + ini + " (read)\n",
       ini + ":3: unknown setting \"wheel-speed\" (ignored)"},
      {"an unknown variable is named",
       {"--version"},
       "ORS_FULLSCREAN=1",
       0,
       "veltmoor 2.10",
       "unknown variable ORS_FULLSCREAN"},
      {"a bad argument", {"--scale=huge"}, nullptr, 2, "", "--scale: expected fit or a whole number"},
      {"an unknown argument", {"--scael=2"}, nullptr, 2, "", "unknown setting --scael\nTry 'veltmoor --help'."},
      {"a bad variable", {}, "ORS_SPEED=warp", 2, "", "ORS_SPEED: expected pc, slow, fast or max"},
      {"help names status 2", {"--help"}, nullptr, 0, "veltmoor 2.10 - test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name;
    if (c.variable) {
      std::string v = c.variable;
      name = v.substr(0, v.find('='));
      setenv(name.c_str(), v.substr(v.find('=') + 1).c_str(), 1);
    }
    Outcome o = RunHost(c.args);
    // Unset before the next case, which would otherwise start with this one's variable.
    if (!name.empty()) unsetenv(name.c_str());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // The list of statuses comes further down in the help text, where the comparison with the
    // start of stdout does not reach.
    if (std::string(c.what) == "help names status 2") {
      EXPECT_NE(o.out.find("2 a usage error"), std::string::npos);
    }
  }

  // A bad value in the file refuses the start like a bad argument.
  std::ofstream(config / "orvane" / "settings.ini") << "[common]\n\nfullscreen=sometimes\n";
  Outcome bad = RunHost({});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find(ini + ":3: fullscreen: expected yes or no, not \"sometimes\""), std::string::npos) << bad.err;
  // ... unless the file is not read.
  Outcome skipped = RunHost({"--no-settings-file", "--print-settings"});
  EXPECT_EQ(skipped.status, 0);
  // The bad file is still on disk, so the default shown here proves it was skipped. The blanks
  // belong to the expected column layout.
  EXPECT_NE(skipped.out.find("fullscreen=no               (default)"), std::string::npos) << skipped.out;
  fs::remove_all(config);
}

// A small issue whose identity line names it.
void WriteIssue(const fs::path& dir, const std::string& identity) {
  fs::create_directories(dir);
  std::ofstream(dir / "VELTMOOR.CFG", std::ios::binary) << identity << "\r\n";
  std::ofstream(dir / "NEXT.TXT", std::ios::binary) << "Next time.\r\n";
  std::string entry = "A first article";
  // The title has 15 characters and is padded to 29; with the blank written after it, the file
  // name FIRST starts at offset 30. It matches FIRST.TXT below.
  entry.resize(29, ' ');
  std::ofstream(dir / "ARTICLES.VMX", std::ios::binary) << entry << " FIRST\r\n";
  for (const char* name : {"REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) std::ofstream(dir / name, std::ios::binary);
  std::ofstream(dir / "FIRST.TXT", std::ios::binary) << "First\r\n0\r\nSome text.\r\n";
}

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, so a missing page shows up as a failed search.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each case goes through three starts with the same way of naming the data: an export,
// --print-settings and a run. All three must arrive at the same folder.
TEST(HostStart, EveryWayOfNamingTheDataExportsRunsAndPrintsTheSame) {
  std::random_device rd;
  const fs::path root =
      fs::temp_directory_path() / ("ors-hoststart-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  WriteIssue(root / "alpha", "Alpha issue");
  WriteIssue(root / "beta", "Beta issue");
  WriteIssue(root / "here", "Here issue");
  fs::create_directories(root / "cfg" / "orvane");
  fs::create_directories(root / "c");
  const fs::path saved = fs::current_path();
  // The current folder is what a start falls back on when nothing names the data, and it is the
  // base for "../alpha", which must be reported as the full path of alpha.
  fs::current_path(root / "here");
  const std::string ini = (root / "cfg" / "orvane" / "settings.ini").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;   // before the export's settings
    std::vector<std::string> after;  // after them
    std::string variable;            // NAME=value, or empty
    std::string file;                // the settings file, or empty for none
    std::string issue;               // the folder under root that is used
    std::string origin;              // --print-settings: where dir came from
  };
  const std::string alpha = (root / "alpha").string(), beta = (root / "beta").string();
  const Case cases[] = {
      {"the data first, the export after it", {alpha}, {}, "", "", "alpha", "first argument"},
      {"the export first, the data after it", {}, {alpha}, "", "", "alpha", "first argument"},
      {"named relative, as a word", {"../alpha"}, {}, "", "", "alpha", "first argument"},
      {"--dir", {"--dir=" + alpha}, {}, "", "", "alpha", "argument --dir"},
      {"ORS_DIR", {}, {}, "ORS_DIR=" + alpha, "", "alpha", "environment ORS_DIR"},
      {"the settings file", {}, {}, "", "[common]\ndir = " + alpha + "\n", "alpha", ini + ":2"},
      {"the settings file with a byte order mark",
       {},
       {},
       "",
       "\xEF\xBB\xBF[veltmoor]\ndir=" + alpha + "\n",
       "alpha",
       ini + ":2"},
      {"the argument over the file", {alpha}, {}, "", "[common]\ndir=" + beta + "\n", "alpha", "first argument"},
      {"the environment over the file",
       {},
       {},
       "ORS_DIR=" + alpha,
       "[common]\ndir=" + beta + "\n",
       "alpha",
       "environment ORS_DIR"},
      {"another program's section", {}, {}, "", "[leafmere]\ndir=" + beta + "\n", "here", "default"},
      {"nothing named", {}, {}, "", "", "here", "default"},
  };
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (root / "cfg").string(), "HOME=" + root.string(),
                                        "XDG_STATE_HOME=" + (root / "state").string()};
  platform::ProgramInfo info;
  info.name = "veltmoor";
  info.kind = platform::DataKind::Magazine;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that does not exist is no error, so this also works for cases that follow
    // one without a file.
    fs::remove(ini);
    if (!c.file.empty()) std::ofstream(ini, std::ios::binary) << c.file;
    std::vector<std::string> caseEnv = env;
    if (!c.variable.empty()) caseEnv.push_back(c.variable);
    const std::string used = (root / c.issue).string();
    // A fresh folder per case (out1, out2, ...) keeps an earlier export's page from satisfying a
    // later check.
    const std::string out = (root / ("out" + std::to_string(++n))).string();
    // Puts the mode's settings between args and after. The second case thus yields --export,
    // --output, alpha, and its origin is still "first argument". No program name is added, unlike
    // in RunHost.
    auto argsWith = [&](std::vector<std::string> middle) {
      std::vector<std::string> a = c.args;
      a.insert(a.end(), middle.begin(), middle.end());
      a.insert(a.end(), c.after.begin(), c.after.end());
      return a;
    };
    const std::vector<std::string> exportArgs = argsWith({"--export=html", "--output=" + out});

    // The export: a mode of the start, with the data location open.
    platform::HostStart start = platform::StartHost(exportArgs, caseEnv, info);
    EXPECT_EQ(start.err, "");
    ASSERT_EQ(start.next, platform::HostStart::Next::Export);
    // Checked before the pointer is used below.
    ASSERT_NE(start.parsed.settings.data, nullptr);
    EXPECT_EQ(start.parsed.settings.data->Describe(), used);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    platform::RunExport(start.parsed.settings, info);
    // The text is dropped, but both captures must be ended: googletest allows one at a time per
    // stream, and the next case starts new ones.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Any issue other than alpha is taken to be "here"; a case that expects beta needs its own
    // text.
    EXPECT_NE(Slurp(fs::path(out) / "index.html").find(c.issue == "alpha" ? "Alpha issue" : "Here issue"),
              std::string::npos);

    // --print-settings says what the export used ...
    platform::HostStart printed =
        platform::StartHost(argsWith({"--print-settings", "--export=html", "--output=" + out}), caseEnv, info);
    // --print-settings takes precedence over the export given beside it.
    EXPECT_EQ(printed.next, platform::HostStart::Next::Exit);
    EXPECT_NE(printed.out.find("data location: " + used + "\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("(" + c.origin + ")\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("output=" + out), std::string::npos) << printed.out;
    // ... and what a run uses, drive C: and the print folder with their paths.
    EXPECT_NE(printed.out.find("drive-c=/"), std::string::npos) << printed.out;
    // Follows from HOME in the list above, which is root.
    EXPECT_NE(printed.out.find("print-dir=" + root.string() + "/Documents/veltmoor"), std::string::npos) << printed.out;

    // A run of the same start opens the same data.
    platform::HostStart run = platform::StartHost(argsWith({"--drive-c=" + (root / "c").string()}), caseEnv, info);
    ASSERT_EQ(run.next, platform::HostStart::Next::Run) << run.err;
    EXPECT_EQ(run.parsed.settings.data->Describe(), used);
    EXPECT_EQ(run.parsed.settings.driveC, (root / "c").string());
  }
  // Leave the folder before deleting it, so that later tests have a valid current folder.
  fs::current_path(saved);
  fs::remove_all(root);
}

}  // namespace
