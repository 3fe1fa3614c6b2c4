// The host entry's answers before any window: --version, --print-settings,
// usage errors with status 2, warnings about names that mean nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/app.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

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
  unsetenv("ORS_NO_SETTINGS_FILE");
  std::string ini = (config / "orvane" / "settings.ini").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* variable;  // NAME=value set for the case
    int status;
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
    if (!name.empty()) unsetenv(name.c_str());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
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
  EXPECT_NE(skipped.out.find("fullscreen=no               (default)"), std::string::npos) << skipped.out;
  fs::remove_all(config);
}

}  // namespace
