// Start-up of the desktop: the refusal screens, GUI.INI, the palette, the
// pointer mode, and the little helpers.
#include <functional>
#include <ostream>

#include "desktop_session.h"
#include "platform/input.h"

namespace {

using namespace tktest;
namespace tk = toolkit;

// The index is a DAC register, not the colour a program draws with. Colour 4, for instance, is
// shown through register 12 once attribute[4] is 12, so a test of a visible colour has to look at
// both tables.
std::array<uint8_t, 3> Dac(Session& s, int index) { return s.machine().video.dac[index]; }

TEST(Startup, GoodIniSetsTheFaceColourAndThePalette) {
  FixtureDir dir;
  dir.WriteLines("GUI.INI", GoodIni());
  Session s(MakeOptions(dir), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_FALSE(s.Ended());
  EXPECT_EQ(Dac(s, 7), (std::array<uint8_t, 3>{40, 30, 20}));
  // Each attribute entry names the DAC register through which a drawing colour is shown, so these
  // checks cover the mapping and the one above covers the colour itself.
  const auto& attr = s.machine().video.attribute;
  EXPECT_EQ(attr[4], 12);
  EXPECT_EQ(attr[6], 6);
  EXPECT_EQ(attr[7], 7);
  EXPECT_EQ(attr[15], 63);     // white again after the pointer shapes
  EXPECT_EQ(s.Rgb(0, 0), 0u);  // the shapes drawn at the corner are gone
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Planar640);
  EXPECT_TRUE(tk::S().ClockOn);
  EXPECT_FALSE(tk::S().PointerVisible);
  EXPECT_EQ(tk::S().IconImage.size(), 520u);
}

// A missing GUI.INI is no reason for refusal: the desktop starts with a built-in grey face. Only a
// file that is present and wrong ends the start, as the cases of StartupIni show.
TEST(Startup, WithoutIniTheFaceIsGrey) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(Dac(s, 7), (std::array<uint8_t, 3>{49, 49, 49}));
  // Colour 4 goes through register 12, whose value is checked below. In the EGA's six-bit colours
  // 12 is 4 + 8: bit 2 is the strong red, worth 42, and bit 3 the weak blue, worth 21, which gives
  // {42, 0, 21}.
  EXPECT_EQ(s.machine().video.attribute[4], 12);
  EXPECT_EQ(s.machine().video.attribute[6], 6);
  // Hardware colour 12 of the EGA table.
  EXPECT_EQ(Dac(s, 12), (std::array<uint8_t, 3>{42, 0, 21}));
}

// One change to an otherwise good GUI.INI. The edit works on a fresh copy of the lines, so a
// refusal can only come from that change. The name also becomes part of the test's name, where
// GoogleTest takes only letters, digits and underscores.
struct IniCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> edit;
  bool accepted;
};

class StartupIni : public ::testing::TestWithParam<IniCase> {};
// Named by its case, not by its bytes.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

TEST_P(StartupIni, IsCheckedLineByLine) {
  FixtureDir dir;
  auto lines = GoodIni();
  GetParam().edit(lines);
  dir.WriteLines("GUI.INI", lines);
  Session s(MakeOptions(dir), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  if (GetParam().accepted) {
    // A refused start leaves its message in the first text row, so printing that row tells why a
    // case that should pass was turned down.
    ASSERT_FALSE(s.Ended()) << s.TextRows()[0];
    // An accepted edit must still give the same face colour. This is what proves that "xxxx$28" is
    // read as red 40: hexadecimal 28 is 2 * 16 + 8.
    EXPECT_EQ(Dac(s, 7), (std::array<uint8_t, 3>{40, 30, 20}));
    return;
  }
  ASSERT_TRUE(s.Ended());
  // A refusal shows in the status alone; the exit code stays 0 as after a normal end.
  EXPECT_EQ(s.Result().status, 1);
  EXPECT_EQ(s.Result().exitCode, 0);
  auto rows = s.TextRows();
  // The size is asserted first because the next line indexes the rows. The loop then demands that
  // all rows below the message are blank, so no remains of an earlier screen pass.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Please restart Desktop to correct GUI.INI");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupIni,
    ::testing::Values(IniCase{"RedOf67", [](auto& l) { l[4] = "Red:67"; }, false},
                      IniCase{"RedWhoseLowByteIs67", [](auto& l) { l[4] = "Red:323"; }, false},
                      IniCase{"Line10Of17", [](auto& l) { l[9] = "ScreenSave:17"; }, false},
                      IniCase{"Line11Of17", [](auto& l) { l[10] = "Blanktime:17"; }, false},
                      IniCase{"Line14OfMinusOne", [](auto& l) { l[13] = "Timeout:-1"; }, false},
                      IniCase{"Line1LowerCase", [](auto& l) { l[0] = "[the orvane desktop]"; }, false},
                      IniCase{"Version201", [](auto& l) { l[1] = "Version: 2.01"; }, false},
                      IniCase{"GreenNotANumber", [](auto& l) { l[5] = "Green:3O"; }, false},
                      IniCase{"BlueMissing", [](auto& l) { l[6] = "Blue:"; }, false},
                      IniCase{"Line18NotADigit", [](auto& l) { l[17] = "Speed:5"; }, false},
                      IniCase{"SeventeenLines", [](auto& l) { l.resize(17); }, false},
                      IniCase{"EighteenLinesAccepted", [](auto& l) { l.resize(18); }, true},
                      IniCase{"TrailingBlanksAfterVersion", [](auto& l) { l[1] = "Version: 2.00   "; }, true},
                      IniCase{"LabelsAreSkippedWhatever", [](auto& l) { l[4] = "xxxx$28"; }, true},
                      IniCase{"ThirtyLinesAccepted", [](auto& l) { l.push_back("anything"); }, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The position counts from 1: in "Red:40" position 5 is the 4 after the colon, and in "12345"
// position 1 takes the whole line. "Red" is shorter than the position asked for and must fail like
// an empty value. Blanks before the number are allowed, but a blank inside it is not.
TEST(Startup, NumberRule) {
  struct Case {
    const char* line;
    int from;
    bool ok;
    long value;
  };
  const Case cases[] = {
      {"Red:40", 5, true, 40},   {"Red:   40", 5, true, 40},
      {"Red:+7", 5, true, 7},    {"Red:-3", 5, true, -3},
      {"Red:$2A", 5, true, 42},  {"Red:$ff", 5, true, 255},
      {"Red:", 5, false, 0},     {"Red", 5, false, 0},
      {"Red:4 0", 5, false, 0},  {"Red:$", 5, false, 0},
      {"Red:-", 5, false, 0},    {"Red:12x", 5, false, 0},
      {"Red:$G", 5, false, 0},   {"Red:99999999999", 5, false, 0},
      {"12345", 1, true, 12345}, {"abc:9", 5, true, 9},  // the label is skipped whatever it holds
  };
  for (const Case& c : cases) {
    // The start value is one that no case expects, so a failed call must have written the 0
    // itself; leaving the variable untouched would not pass.
    long v = 1234;
    EXPECT_EQ(tk::SettingsNumber(c.line, c.from, v), c.ok) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

// Only the run of the character that ends the string is removed, blanks or NULs, and the first
// character stays even when it belongs to that run. So four blanks become one, and "ab" with a
// blank and a NUL loses the NUL but keeps the blank.
TEST(Startup, TrimRightAndUpperCase) {
  struct Case {
    // These are std::string and not char pointers because some cases hold NULs, which would end a
    // C string early. The explicit lengths in the table serve the same end.
    std::string in, out;
  };
  const Case cases[] = {
      {"abc  ", "abc"},
      {"    ", " "},
      {"", ""},
      {std::string("ab\0\0", 4), "ab"},
      {std::string("ab \0", 4), "ab "},  // blanks before the NULs stay
      {std::string("\0\0", 2), std::string("\0", 1)},
      {" a b ", " a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(tk::TrimRight(c.in), c.out);
  // Digits, punctuation and the byte above 127 must come through unchanged; only the letters a to
  // z are raised.
  EXPECT_EQ(tk::UpperCase("/m c:\\x/Mz \xFE"), "/M C:\\X/MZ \xFE");
}

// The setting is both the value given to --adapter and the test's name, so it may hold only
// characters GoogleTest allows in a name. The line is compared whole, including its leading
// blanks.
struct AdapterCase {
  const char* setting;
  const char* line;
  int rows;
};

class StartupAdapter : public ::testing::TestWithParam<AdapterCase> {};
// Named by its case, not by its bytes.
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.setting; }

// GUI.INI is a good one here, so the adapter is the only thing left that can cause the refusal.
TEST_P(StartupAdapter, IsRefusedWithTwoLines) {
  FixtureDir dir;
  dir.WriteLines("GUI.INI", GoodIni());
  Session s(MakeOptions(dir, {std::string("--adapter=") + GetParam().setting}), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(s.Result().status, 1);
  EXPECT_EQ(s.Result().exitCode, 0);
  auto rows = s.TextRows();
  ASSERT_EQ(static_cast<int>(rows.size()), GetParam().rows);
  EXPECT_EQ(rows[0], "Sorry - this program requires VGA 640x480 16 Colour Graphics.");
  EXPECT_EQ(rows[1], GetParam().line);
  for (size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << "row " << i;
}

// The three EGA classes leave a text screen of 43 rows and the others one of 25, so the row count
// has to be part of each case.
INSTANTIATE_TEST_SUITE_P(
    Classes, StartupAdapter,
    ::testing::Values(AdapterCase{"CGA", "        Maximum Resolution on this PC: CGA 640x200 2 Colour.", 25},
                      AdapterCase{"MCGA", "        Maximum Resolution on this PC: MCGA 640x480 2 Colour.", 25},
                      AdapterCase{"EGA", "        Maximum Resolution on this PC: EGA 640x350 16 Colour.", 43},
                      AdapterCase{"EGA64", "        Maximum Resolution on this PC: EGA 640x350 4 Colour.", 43},
                      AdapterCase{"EGAMONO", "        Maximum Resolution on this PC: EGA 640x350 2 Colour.", 43},
                      AdapterCase{"HERCULES", "        Maximum Resolution on this PC: Hercules 720x348 2 Colour.", 25},
                      AdapterCase{"ATT400", "        Maximum Resolution on this PC: AT&T/Toshiba 640x400 2 Colour.",
                                  25},
                      AdapterCase{"PC3270", "        Maximum Resolution on this PC: PC3270 720x350 2 Colour.", 25}),
    [](const auto& p) { return std::string(p.param.setting); });

// Without any adapter the start ends in a different screen from the two-line refusal above, though
// with the same status of 1.
TEST(Startup, NoAdapterShowsTheGraphicsErrorScreen) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--adapter=NONE"}), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(s.Result().status, 1);
  const std::vector<std::string> expected = {
      "Error occurred entering VGA mode",
      "",
      "Please Check the following:",
      "",
      "1: Do you have VGA? Check the socket where the video cable",
      "   is connected.  If it's got less then 15 pins, it's",
      "   probably NOT VGA.  Most SUPER VGA cards are VGA compatible.",
      "2: Check you have enough free memory to run? Check you have",
      "   400k or more free.",
      "3: Try typing MODE CO80 before running the program.",
      "4: If after trying the above you are unable to run the software",
      "   please contact author.",
  };
  auto rows = s.TextRows();
  // The loop below runs over the rows of the screen, so a screen with too few rows would pass
  // without its missing lines being compared. This check rules that out.
  ASSERT_GE(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], i < expected.size() ? expected[i] : "") << "row " << i;
}

TEST(Startup, RefusalLeavesNoFileTouched) {
  FixtureDir dir;
  dir.WriteLines("GUI.INI", GoodIni());
  Session s(MakeOptions(dir, {"--adapter=EGA"}), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  // The one regular file allowed is the GUI.INI the test wrote itself. Anything the program had
  // created beside it would raise the count, and drive C must be empty altogether.
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(fs::is_empty(s.DriveC()));
}

// What the case passes in comes first: options for the host, then the program's own parameters.
// The two flags are the outcome, whether a mouse was found and whether its driver draws the
// pointer.
struct ModeCase {
  const char* name;
  std::vector<std::string> hostArgs, params;
  bool mouse, driverPointer;
};

class StartupPointerMode : public ::testing::TestWithParam<ModeCase> {};
// Named by its case, not by its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(StartupPointerMode, FollowsTheDriverAndTheSwitch) {
  FixtureDir dir;
  auto lines = GoodIni();
  lines[22] = "Pointer mode:S";  // line 23 asks for no driver pointer; it has no say
  dir.WriteLines("GUI.INI", lines);
  const ModeCase& c = GetParam();
  // Start-up leaves the pointer hidden, so the body has to show it before there is any arrow to
  // look for.
  Session s(MakeOptions(dir, c.hostArgs, c.params), Desktop([] { tk::ShowPointer(); }));
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(tk::S().MousePresent, c.mouse);
  EXPECT_EQ(tk::S().DriverPointer, c.driverPointer);
  EXPECT_TRUE(tk::S().PointerVisible);
  // The driver draws its arrow only in the driver mode; else the toolkit's
  // arrow is in video memory at (320, 240): its tip at +1, +1.
  EXPECT_EQ(platform::MousePointerShown(), c.driverPointer);
  EXPECT_EQ(s.Pixel(321, 241), c.driverPointer ? 0 : 15);
  EXPECT_EQ(s.Pixel(320, 240), 0);
}

// The switch is sought in the joined, upper-cased parameters, not as a parameter of its own:
// "C:/MAGS/ISSUE1" contains "/M" and so counts. A sixth parameter is not joined and has no effect.
// Without a mouse the toolkit draws its own arrow, switch or not.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartupPointerMode,
    ::testing::Values(ModeCase{"Driver", {}, {}, true, true}, ModeCase{"OwnWithSwitch", {}, {"/M"}, true, false},
                      ModeCase{"SwitchInLowerCase", {}, {"x", "/m"}, true, false},
                      ModeCase{"SwitchInsideAPath", {}, {"C:/MAGS/ISSUE1"}, true, false},
                      ModeCase{"SwitchAsSixthIsIgnored", {}, {"1", "2", "3", "4", "5", "/M"}, true, true},
                      ModeCase{"Keyboard", {"--no-mouse"}, {}, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Five places are joined by four blanks even when places are empty. Here one blank stands between
// the two words and the other three follow "/XT", so code that searches this text must expect
// trailing blanks.
TEST(Startup, CommandLineJoinsFiveParametersInUpperCase) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {}, {"book.txt", "/xt"}), Desktop());
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(tk::S().CommandLine, "BOOK.TXT /XT   ");
}

TEST(Startup, FileExistsNeverFailsAndResetsTheFileMode) {
  FixtureDir dir;
  dir.Write("THERE.DAT", "x");
  const char* names[] = {"THERE.DAT", "there.dat", "MISSING.DAT", "", "..\\ESCAPE.DAT", "C:\\NONE.TMP"};
  // The body fills these through references, so they are declared before the session and outlive
  // it.
  std::vector<bool> answers;
  std::vector<int> modesAfter;
  Session s(MakeOptions(dir), [&] {
    // Every answer, found or not, leaves later binary opens read/write.
    for (const char* name : names) {
      // The mode is set to 0 before each call, so that the 2 found afterwards can only have been
      // set by that call.
      platform::M().dos.fileMode = 0;
      answers.push_back(tk::FileExists(name));
      modesAfter.push_back(platform::M().dos.fileMode);
    }
  });
  s.WaitIdle();
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false, false, false}));
  // With parentheses this is a vector of six elements, each 2, one for each name.
  EXPECT_EQ(modesAfter, std::vector<int>(std::size(names), 2));
  EXPECT_EQ(s.Result().status, 0);
}

TEST(Startup, ShutdownEndsInTheClearedTextScreen) {
  FixtureDir dir;
  // The body starts the desktop itself instead of going through Desktop(), as it must also shut it
  // down before it returns. Showing the pointer in between gives the shutdown something to take
  // off.
  Session s(MakeOptions(dir), [] {
    tk::StartDesktop();
    tk::ShowPointer();
    tk::ShutdownDesktop();
  });
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(s.Result().status, 0);
  EXPECT_EQ(s.Result().exitCode, 0);
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Text);
  EXPECT_EQ(s.machine().video.textRows, 25);
  for (const auto& row : s.TextRows()) EXPECT_EQ(row, "");
  EXPECT_LT(s.machine().mouse.showCounter, 0);  // the driver pointer was taken off
}

}  // namespace
