// Host settings: arguments, environment defaults, host defaults, help.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/host/runtime_dir.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Checks how the parser turns leading arguments and ORS_ variables into HostSettings, and how
// ResolveHostDefaults fills in what they leave open. Settings are read up to the first word that
// is not one, or up to a lone --, and the rest goes to the DOS program untouched. Nearly all tests
// pass plain string lists, so the process's own environment plays no part; the drive C test also
// makes and removes real folders. An empty error string means success, and a variable counts only
// where no argument gives the same setting.
TEST(HostSettings, LeadingSettingsThenDosParameters) {
  struct Case {
    const char* what;
    Args args;
    Args params;
  };
  // /XT ends the settings, so the --printer=none after it stays a parameter despite its form. A
  // lone -- ends them too, but is dropped from the parameters itself.
  const Case cases[] = {
      {"none", {}, {}},
      {"only parameters", {"001", "/M"}, {"001", "/M"}},
      {"settings first", {"--no-mouse", "--dir=/d", "/XT", "--printer=none"}, {"/XT", "--printer=none"}},
      {"lone -- ends the settings", {"--fullscreen", "--", "--dir=x", "a"}, {"--dir=x", "a"}},
      {"single dash is a parameter", {"-x", "--dir=/d"}, {"-x", "--dir=/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseResult r = ParseHostSettings(c.args, {});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.settings.dosParams, c.params);
  }
  ParseResult r = ParseHostSettings({"--no-mouse", "--dir=/d", "--scale=3", "--adapter=ega", "--speed=max",
                                     "--printer=file:/tmp/p", "--print-dir=/p", "--drive-c=/c", "--audio=none"},
                                    {});
  ASSERT_EQ(r.error, "");
  const HostSettings& s = r.settings;
  EXPECT_TRUE(s.noMouse);
  EXPECT_EQ(s.dir, "/d");
  EXPECT_EQ(s.scale, 3);
  // The value was given as ega; the parser stores the upper-case name.
  EXPECT_EQ(s.adapter, "EGA");
  EXPECT_EQ(s.speed, "max");
  // The file: prefix stays in the stored value.
  EXPECT_EQ(s.printer, "file:/tmp/p");
  EXPECT_EQ(s.printDir, "/p");
  EXPECT_EQ(s.driveC, "/c");
  EXPECT_EQ(s.audio, "none");
  EXPECT_FALSE(s.scaleFit);
  // fit and a whole scale: the last one given wins, the environment's loses.
  EXPECT_TRUE(ParseHostSettings({"--scale=fit"}, {}).settings.scaleFit);
  EXPECT_FALSE(ParseHostSettings({"--scale=fit", "--scale=2"}, {}).settings.scaleFit);
  // scale and scaleFit are kept exclusive: fit after 2 puts scale back to 0, and a whole number
  // after fit clears scaleFit.
  EXPECT_EQ(ParseHostSettings({"--scale=2", "--scale=fit"}, {}).settings.scale, 0);
  EXPECT_TRUE(ParseHostSettings({}, {"ORS_SCALE=fit"}).settings.scaleFit);
  EXPECT_FALSE(ParseHostSettings({"--scale=1"}, {"ORS_SCALE=fit"}).settings.scaleFit);
}

TEST(HostSettings, FlagValues) {
  struct Case {
    const char* arg;
    bool noMouse;
    // Whether the value is accepted. When it is false, noMouse in that row is only a filler and is
    // not compared.
    bool ok;
  };
  const Case cases[] = {
      {"--no-mouse", true, true},        {"--no-mouse=1", true, true},       {"--no-mouse=yes", true, true},
      {"--no-mouse=true", true, true},   {"--no-mouse=0", false, true},      {"--no-mouse=no", false, true},
      {"--no-mouse=false", false, true}, {"--no-mouse=maybe", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    ParseResult r = ParseHostSettings({c.arg}, {});
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.settings.noMouse, c.noMouse);
    }
  }
}

TEST(HostSettings, ErrorsNameTheSetting) {
  // Covers an unknown name, a missing value (--dir), an empty one (--dir=), and a file: printer
  // without a path, besides values out of range or not in the list.
  for (const char* bad : {"--colour=red", "--dir", "--scale=x", "--scale=-1", "--printer=laser",
                          "--printer=file:", "--adapter=SVGA", "--speed=warp", "--dir="}) {
    SCOPED_TRACE(bad);
    ParseResult r = ParseHostSettings({bad}, {});
    EXPECT_NE(r.error, "");
    // Cuts the bare name out of the argument: in --colour=red the = is at index 8, so six
    // characters from index 2 give "colour". Without an =, find returns npos, and npos - 2 is
    // still far beyond the end, so substr takes the rest: --dir gives "dir".
    std::string name = std::string(bad).substr(2, std::string(bad).find('=') - 2);
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
  }
}

TEST(HostSettings, EnvironmentGivesDefaultsAndTheArgumentWins) {
  // BLASTER has no ORS_ prefix and is no setting, yet it must still arrive in
  // settings.environment. ORS_HELP must neither switch help on nor cause an error.
  Args env = {"ORS_NO_MOUSE=1", "ORS_DRIVE_C=/envc", "ORS_PRINTER=text", "BLASTER=A220 I5 D1", "ORS_HELP=1"};
  ParseResult r = ParseHostSettings({"--printer=none"}, env);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.settings.noMouse);
  EXPECT_EQ(r.settings.driveC, "/envc");
  EXPECT_EQ(r.settings.printer, "none");
  EXPECT_FALSE(r.settings.help);  // only as an argument
  EXPECT_EQ(r.settings.environment.at("BLASTER"), "A220 I5 D1");

  ParseResult bad = ParseHostSettings({}, {"ORS_SPEED=warp"});
  // The message must name the variable, so the user can tell a bad environment entry from a bad
  // argument.
  EXPECT_NE(bad.error.find("ORS_SPEED"), std::string::npos);
}

TEST(HostSettings, AnArgumentOverridesABadVariable) {
  struct Case {
    Args args;
    const char* variable;
    // A bad variable is forgiven only when an argument gives the same setting. After -- or /M,
    // --speed=fast is a DOS parameter, so the bad ORS_SPEED still counts.
    bool ok;
  };
  const Case cases[] = {
      {{"--speed=fast"}, "ORS_SPEED=warp", true},
      {{"--no-mouse=no"}, "ORS_NO_MOUSE=maybe", true},
      {{"--scale=2"}, "ORS_SCALE=big", true},
      {{"--printer=none"}, "ORS_SPEED=warp", false},      // another setting: still wrong
      {{"--", "--speed=fast"}, "ORS_SPEED=warp", false},  // a DOS parameter, not a setting
      {{"/M", "--speed=fast"}, "ORS_SPEED=warp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ParseResult r = ParseHostSettings(c.args, {c.variable});
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
  }
  EXPECT_EQ(ParseHostSettings({"--speed=fast"}, {"ORS_SPEED=warp"}).settings.speed, "fast");
}

TEST(HostSettings, PrivateDriveCDefault) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/ors-set-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path root = tmpl;
  // The runtime folder comes from the start's environment, as parsed.
  const std::map<std::string, std::string> environment = {{"XDG_RUNTIME_DIR", root.string()}};

  // A drive of this process's own, in its folder under the runtime folder.
  HostSettings s;
  s.dir = root.string();
  s.environment = environment;
  // The process id and the program name form the folder's name, so two processes running at once
  // get different drives.
  fs::path expected = root / "orvane" / (std::to_string(getpid()) + "-veltmoor") / "drive-c";
  EXPECT_EQ(DefaultDriveC("veltmoor", environment), expected.string());
  EXPECT_EQ(ResolveHostDefaults(s, "veltmoor"), "");
  EXPECT_EQ(s.driveC, expected.string());
  struct stat st;
  // lstat does not follow links, so a link to a folder would fail the directory check below.
  ASSERT_EQ(lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits; what remains must give access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(s.printDir.find("veltmoor"), std::string::npos);
  runtime::RemoveProcessFolder();
  // The parent is the process's own folder, so drive-c must be gone together with the folder that
  // held it.
  EXPECT_FALSE(fs::exists(expected.parent_path()));

  // A link planted where the runtime folder goes is refused.
  fs::remove_all(root / "orvane");
  // The link's target is a real folder, so following the link would succeed. That it is still
  // empty afterwards shows that nothing was created through it.
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "orvane");
  // A fresh object is needed, since s already has its driveC filled in and would no longer ask for
  // the default.
  HostSettings t;
  t.dir = root.string();
  t.environment = environment;
  EXPECT_NE(ResolveHostDefaults(t, "leafmere").find("symbolic link"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));

  HostSettings u;
  u.dir = (root / "missing").string();
  u.environment = environment;
  EXPECT_NE(ResolveHostDefaults(u, "leafmere"), "");

  // Without a runtime folder, /tmp.
  EXPECT_EQ(DefaultDriveC("leafmere", {}),
            "/tmp/orvane-" + std::to_string(getuid()) + "/" + std::to_string(getpid()) + "-leafmere/drive-c");
  fs::remove_all(root);
}

// Unlike no-mouse, this flag starts out on, so the rows that matter turn it off. A bare --wheel
// means yes and beats ORS_WHEEL=no.
TEST(HostSettings, TheWheelIsOnUnlessTurnedOff) {
  struct Case {
    std::vector<std::string> args, env;
    bool wheel;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{"--wheel=no"}, {}, false},
      {{"--wheel=0"}, {}, false},
      {{}, {"ORS_WHEEL=no"}, false},
      {{"--wheel"}, {"ORS_WHEEL=no"}, true},  // the argument wins
  };
  for (const Case& c : cases) {
    ParseResult r = ParseHostSettings(c.args, c.env);
    EXPECT_TRUE(r.error.empty()) << r.error;
    // Rows without arguments have no args[0], so the label falls back to an empty string.
    EXPECT_EQ(r.settings.wheel, c.wheel) << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_FALSE(ParseHostSettings({"--wheel=sometimes"}, {}).error.empty());
}

TEST(HostSettings, HelpListsEverySetting) {
  std::string help = HostSettingsHelp("leafmere");
  // The names are written out by hand: a new setting is checked here only once its name is added.
  // ORS_DRIVE_C checks that the help shows a variable's name as well.
  for (const char* name : {"--dir", "--drive-c", "--printer", "--print-dir", "--scale", "--fullscreen", "--adapter",
                           "--no-mouse", "--wheel", "--speed", "--audio", "--help", "--version", "ORS_DRIVE_C"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace platform
