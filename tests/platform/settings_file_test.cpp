// The settings file under the environment and the arguments, its messages,
// and --print-settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/host/settings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Checks how ParseHostSettings merges arguments, environment entries and the text of a settings
// file, and how LoadHostSettings finds and reads that file on disk. The first two tests hand the
// file over in memory as a SettingsFile; the later ones use the SettingsFolder fixture, which
// writes real files and passes their place in an environment list, leaving the process's own
// environment alone. Refusals come back in error and tolerated mistakes in warnings. Both are
// mostly compared whole, so wording and line numbers count. Adding or moving a line in kFile
// shifts the origins the first test expects.
const SettingsFile kFile{"/cfg/settings.ini",
                         "# comment\n"
                         "[common]\n"
                         "printer = text\n"
                         "speed=fast\n"
                         "scale=2\n"
                         "[leafmere]\n"
                         "scale=4\n"
                         "[veltmoor]\n"
                         "scale=3\n"
                         "no-mouse=yes\n"};

TEST(SettingsFile, ArgumentOverEnvironmentOverFileOverDefault) {
  struct Case {
    const char* what;
    Args args, env;
    std::string program;
    int scale;
    std::string speed, printer, adapter;
    std::string scaleFrom;
  };
  const Case cases[] = {
      {"the file over the default", {}, {}, "veltmoor", 3, "fast", "text", "VGA", "/cfg/settings.ini:9"},
      {"the program's own section", {}, {}, "leafmere", 4, "fast", "text", "VGA", "/cfg/settings.ini:7"},
      {"only [common] for another program", {}, {}, "other", 2, "fast", "text", "VGA", "/cfg/settings.ini:5"},
      {"the environment over the file",
       {},
       {"ORS_SCALE=5", "ORS_SPEED=slow"},
       "veltmoor",
       5,
       "slow",
       "text",
       "VGA",
       "environment ORS_SCALE"},
      {"the argument over both",
       {"--scale=6", "--adapter=ega"},
       {"ORS_SCALE=5"},
       "veltmoor",
       6,
       "fast",
       "text",
       "EGA",
       "argument --scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseResult r = ParseHostSettings(c.args, c.env, kFile, c.program);
    // A failed ASSERT leaves the whole test, so the rows after a refused one do not run.
    ASSERT_EQ(r.error, "");
    // Sections of other programs are passed over without a warning: for "other", both [leafmere]
    // and [veltmoor] are skipped in silence.
    EXPECT_EQ(r.warnings, Args{});
    EXPECT_EQ(r.settings.scale, c.scale);
    EXPECT_EQ(r.settings.speed, c.speed);
    EXPECT_EQ(r.settings.printer, c.printer);
    // The adapter's name is compared in the parser's spelling: --adapter=ega must come back as
    // EGA.
    EXPECT_EQ(r.settings.adapter, c.adapter);
    // no-mouse stands only in the [veltmoor] section, so it must not leak into the other programs.
    EXPECT_EQ(r.settings.noMouse, c.program == "veltmoor");
    EXPECT_EQ(r.origins["scale"], c.scaleFrom);
  }
  // Without a file nothing of it applies.
  ParseResult plain = ParseHostSettings({}, {});
  EXPECT_EQ(plain.settings.scale, 0);
  EXPECT_EQ(plain.settings.printer, "pdf");
}

TEST(SettingsFile, BadValuesRefuseUnknownNamesAreNamedWithFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    Args env;
    std::string error;
    // Complete and in order, so an extra warning fails the row as well. ORSON=1 lacks the ORS_
    // prefix and must not be named, and an unknown section gives one warning for its header but
    // none for the keys in it.
    Args warnings;
  };
  const Case cases[] = {
      {"a bad value refuses",
       "[common]\n\nscale=huge\n",
       {},
       "/c/s.ini:3: scale: expected fit or a whole number from 0 to 64, not \"huge\"",
       {}},
      {"a bad flag refuses",
       "[veltmoor]\nfullscreen=maybe\n",
       {},
       "/c/s.ini:2: fullscreen: expected yes or no, not \"maybe\"",
       {}},
      {"a bad value in the other program's section is not read", "[leafmere]\nscale=huge\n", {}, "", {}},
      {"an environment value hides a bad file value", "[common]\nscale=huge\n", {"ORS_SCALE=2"}, "", {}},
      {"an unknown key is named", "[common]\nscael=2\n", {}, "", {"/c/s.ini:2: unknown setting \"scael\" (ignored)"}},
      {"an unknown variable is named",
       "",
       {"ORS_SCAL=2", "ORSON=1"},
       "",
       {"environment: unknown variable ORS_SCAL (ignored)"}},
      {"an unknown section and a key before any section",
       "speed=max\n[extra]\nscale=2\n",
       {},
       "",
       {"/c/s.ini:1: \"speed\" is before any section (ignored)", "/c/s.ini:2: unknown section [extra] (ignored)"}},
      {"a line that is not name=value",
       "[common]\nfullscreen\n",
       {},
       "",
       {"/c/s.ini:2: not a name=value line (ignored)"}},
      {"settings the file cannot hold",
       "[common]\nhelp=yes\nno-settings-file=yes\n",
       {},
       "",
       {"/c/s.ini:2: \"help\" is not a setting the file can hold (ignored)",
        "/c/s.ini:3: \"no-settings-file\" is not a setting the file can hold (ignored)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The program is veltmoor in each row, which makes [leafmere] the other program's section. The
    // path serves only to be quoted in messages.
    ParseResult r = ParseHostSettings({}, c.env, SettingsFile{"/c/s.ini", c.text}, "veltmoor");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.warnings, c.warnings);
  }
}

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The process id and a random number keep test runs at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("ors-settings-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(root / "orvane");
  }
  void TearDown() override { fs::remove_all(root); }
  // Opening truncates, so each call replaces the former text. The temporary stream closes at the
  // end of the statement, so the text is on file before a load follows.
  void Write(const std::string& text) { std::ofstream(root / "orvane" / "settings.ini") << text; }
  // HOME names a folder that should not exist, so a fall back to it cannot pick up the settings of
  // the user running the tests.
  Args Env() const { return {"XDG_CONFIG_HOME=" + root.string(), "HOME=/nonexistent"}; }
  fs::path root;
};

TEST_F(SettingsFolder, LoadsTheFileUnlessToldNotTo) {
  std::string path = (root / "orvane" / "settings.ini").string();
  // An absolute XDG_CONFIG_HOME decides the folder. A relative one is passed over for .config
  // under HOME, and with neither variable the path is empty.
  EXPECT_EQ(SettingsFilePath(Env()), path);
  EXPECT_EQ(SettingsFilePath({"HOME=/home/u"}), "/home/u/.config/orvane/settings.ini");
  EXPECT_EQ(SettingsFilePath({"XDG_CONFIG_HOME=relative", "HOME=/home/u"}), "/home/u/.config/orvane/settings.ini");
  EXPECT_EQ(SettingsFilePath({}), "");

  // No file: the defaults, no error.
  ParseResult none = LoadHostSettings({}, Env(), "veltmoor");
  EXPECT_EQ(none.error, "");
  EXPECT_EQ(none.file, path + " (not present)");

  Write("[common]\nspeed=max\nprinter=none\n");
  ParseResult r = LoadHostSettings({"--printer=text"}, Env(), "veltmoor");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.settings.speed, "max");
  EXPECT_EQ(r.settings.printer, "text");
  std::string shown = PrintedSettings(r);
  EXPECT_NE(shown.find("settings file: " + path + " (read)\n"), std::string::npos) << shown;
  // The setting is padded before its origin, so the runs of spaces in these strings are part of
  // the expected output.
  EXPECT_NE(shown.find("speed=max                   (" + path + ":2)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("printer=text                (argument --printer)\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("adapter=VGA                 (default)\n"), std::string::npos) << shown;

  // The file still says speed=max here, so getting the default pc shows that it was not read. The
  // first character tells the argument form from the variable form.
  for (const Args& off : {Args{"--no-settings-file"}, Args{"ORS_NO_SETTINGS_FILE=1"}}) {
    bool asArgument = off[0][0] == '-';
    Args env = Env();
    if (!asArgument) env.push_back(off[0]);
    ParseResult skipped = LoadHostSettings(asArgument ? off : Args{}, env, "veltmoor");
    EXPECT_EQ(skipped.error, "");
    EXPECT_EQ(skipped.settings.speed, "pc") << off[0];
  }

  // The same bad line stops veltmoor but not leafmere, whose settings do not include that section.
  Write("[veltmoor]\nspeed=warp\n");
  EXPECT_EQ(LoadHostSettings({}, Env(), "veltmoor").error,
            path + ":2: speed: expected pc, slow, fast or max, not \"warp\"");
  EXPECT_EQ(LoadHostSettings({}, Env(), "leafmere").error, "");
}

TEST_F(SettingsFolder, OnlyARegularFileIsRead) {
  const fs::path file = root / "orvane" / "settings.ini";
  struct Case {
    const char* what;
    // Puts the row's object at the file's path. It runs in the loop below, not when the table is
    // built, so each row starts from a cleared path.
    std::function<void()> make;
    std::string error;  // expected; empty: read
    std::string speed;
  };
  const Case cases[] = {
      {"a folder in its place", [&] { fs::create_directories(file); },
       "the settings file " + file.string() + " is not a regular file", "pc"},
      // Opened without blocking: no writer ever comes, and the start goes on.
      {"a FIFO in its place", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       "the settings file " + file.string() + " is not a regular file", "pc"},
      {"a UTF-8 byte order mark before the first section", [&] { Write("\xEF\xBB\xBF[common]\nspeed=fast\n"); }, "",
       "fast"},
      {"a link to a regular file",
       [&] {
         std::ofstream(root / "real.ini") << "[veltmoor]\nspeed=slow\n";
         fs::create_symlink(root / "real.ini", file);
       },
       "", "slow"},
      {"a dangling link is no file", [&] { fs::create_symlink(root / "nowhere.ini", file); }, "", "pc"},
      {"larger than a settings file can be", [&] { Write(std::string((1 << 20) + 1, '#')); },
       "the settings file " + file.string() + " is larger than 1 MB", "pc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // mkfifo and create_symlink fail on a name that exists, so the previous row's object must go
    // first. For a link this removes the link and not its target.
    fs::remove_all(file);
    c.make();
    ParseResult r = LoadHostSettings({}, Env(), "veltmoor");
    EXPECT_EQ(r.error, c.error);
    // pc is the default, so it shows that nothing was taken from the file. In the byte order mark
    // row, fast shows that the mark did not spoil the [common] header after it.
    EXPECT_EQ(r.settings.speed, c.speed);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
  }
  fs::remove_all(file);
}

}  // namespace
}  // namespace platform
