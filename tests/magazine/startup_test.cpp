// Start-up checks, the running marker, the welcome screen and the way out.
#include <gtest/gtest.h>

#include "fixture.h"
#include "images/images.h"
#include "magazine/magazine.h"
#include "music/music.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magtest {
namespace {

// Builds the four rows of the missing-file report. The name goes into rows one and three and the
// kind only into row three, so Missing("NEXT.TXT", "text") has "NEXT.TXT is a text file essential"
// as its third row.
std::vector<std::string> Missing(const std::string& name, const std::string& kind) {
  return {"Cannot find: " + name, "", name + " is a " + kind + " file essential", "to the operation of this program."};
}

// The text screen's top rows, as many as expected.
std::vector<std::string> TopRows(Session& s, size_t n) {
  // The result has exactly n rows: a shorter screen is padded with empty strings and a longer one
  // cut. A caller can thus compare whole vectors, and an expected "" at the end checks that
  // nothing follows the message.
  auto rows = s.TextRows();
  rows.resize(std::max(rows.size(), n));
  rows.resize(n);
  return rows;
}

// The reported name is kept apart from the removed files because they can differ: removing
// TINY.MOD is reported as "*.MOD", and of three removed files only one is named.
struct MissingCase {
  std::vector<std::string> removed;
  std::string reportedName, kind;
};

TEST(StartUp, ReportsTheFirstMissingFileInCheckOrder) {
  const MissingCase cases[] = {
      {{"TINY.MOD"}, "*.MOD", "Music"},
      {{"ARTICLES.VMX"}, "ARTICLES.VMX", "Index"},
      {{"REVIEWS.VMX"}, "REVIEWS.VMX", "Index"},
      {{"CHEATS.VMX"}, "CHEATS.VMX", "Index"},
      {{"H&T.VMX"}, "H&T.VMX", "Index"},
      {{"NEXT.TXT"}, "NEXT.TXT", "text"},
      {{"SCRLWIN.VGA"}, "SCRLWIN.VGA", "interface"},
      {{"VELTMOOR.CFG"}, "VELTMOOR.CFG", "Identity"},
      // Several missing: only the first in the order is told.
      {{"VELTMOOR.CFG", "CHEATS.VMX", "NEXT.TXT"}, "CHEATS.VMX", "Index"},
      {{"ARTICLES.VMX", "TINY.MOD"}, "*.MOD", "Music"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reportedName);
    // Each case gets its own issue, since the files removed for one case would otherwise still be
    // gone in the next.
    Issue issue;
    for (const auto& name : c.removed) issue.Remove(name);
    auto s = Start(issue);
    ASSERT_TRUE(s->Ended());
    EXPECT_EQ(s->Result().status, 1);
    EXPECT_EQ(TopRows(*s, 5), [&] {
      auto rows = Missing(c.reportedName, c.kind);
      rows.push_back("");
      return rows;
    }());
    // The check runs before the marker is made.
    EXPECT_FALSE(issue.Has("VMRUN.INI"));
  }
}

TEST(StartUp, NeedsHalfAMegabyteFreeOnDriveC) {
  // The limit is 500000 bytes, inclusive: exactly that many free still runs and one byte less is
  // refused. It is not 512 * 1024, whatever the test's name suggests.
  const std::pair<int64_t, bool> cases[2] = {{500000, true}, {499999, false}};
  for (auto [free, runs] : cases) {
    SCOPED_TRACE(free);
    Issue issue;
    auto s = StartEntry(issue, magazine::Main);
    // The free space has to be set before WaitIdle, so that the start-up check meets this figure
    // and not the machine's own.
    s->machine().dos.driveCFree = free;
    s->WaitIdle();
    EXPECT_EQ(!s->Ended(), runs);
    if (!runs) {
      EXPECT_EQ(s->Result().status, 1);
      EXPECT_EQ(TopRows(*s, 2), (std::vector<std::string>{
                                    "Sorry, you need at least 500k free disk space on C: to run this program", ""}));
      EXPECT_FALSE(issue.Has("VMRUN.INI"));
    }
  }
}

// The first three fields set up the issue, the last two are what must hold once the program has
// settled: the sound rate in use and whether VM.INI exists.
struct MarkerCase {
  const char* what;
  bool markerLeft;
  const char* vmIni;  // nullptr: no VM.INI
  int16_t rate;
  bool vmIniKept;
};

// A marker found at start means the last run did not end normally, so its VM.INI is deleted and
// the rate falls back to 6000: 12000 with a marker gives 6000, while 18000 without one stays
// 18000. Unreadable contents also give 6000, but then the file is kept.
TEST(StartUp, RunningMarkerDecidesWhetherTheSavedRateIsTrusted) {
  const MarkerCase cases[] = {
      {"crashed run with a saved rate", true, "12000\r\n", 6000, false},
      {"crashed run without a saved rate", true, nullptr, 6000, false},
      {"clean run with a saved rate", false, "18000\r\n", 18000, true},
      {"clean run without a saved rate", false, nullptr, 6000, false},
      // Not a number (only the program writes VM.INI): the default, and the
      // program still starts.
      {"clean run with a damaged VM.INI", false, "fast\r\n", 6000, true},
      {"clean run with an empty VM.INI", false, "", 6000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Issue issue;
    if (c.markerLeft) issue.Write("VMRUN.INI", "");
    if (c.vmIni) issue.Write("VM.INI", c.vmIni);
    auto s = Start(issue);
    ASSERT_FALSE(s->Ended());
    EXPECT_EQ(music::S().SoundRate, c.rate);
    EXPECT_EQ(issue.Has("VM.INI"), c.vmIniKept);
    // Whatever was there before, the running program has its own marker, an empty file. Only its
    // presence carries meaning.
    EXPECT_TRUE(issue.Has("VMRUN.INI"));
    EXPECT_EQ(issue.Read("VMRUN.INI"), "");
  }
}

TEST(StartUp, QuittingTheNormalWayRemovesTheMarkerAndShowsTheClosingText) {
  Issue issue;
  issue.Write("VM.INI", "12000\r\n");
  auto s = Start(issue);
  ASSERT_TRUE(issue.Has("VMRUN.INI"));
  Click(*s, kExitIcon);
  EXPECT_TRUE(BoxLine(*s, 235, "Quit Veltmoor?"));
  Snapshot(*s, "exit-question");
  Click(*s, kConfirmOk);
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 0);
  EXPECT_FALSE(issue.Has("VMRUN.INI"));
  // Only the marker goes on a normal exit. The saved rate must stay for the next start to use.
  EXPECT_TRUE(issue.Has("VM.INI"));
  EXPECT_EQ(TopRows(*s, 2), (std::vector<std::string>{" See you next issue.", ""}));
  EXPECT_EQ(s->machine().video.mode, platform::VideoMode::Text);
}

TEST(StartUp, ClosingTextSlidesInToColumnTwoAndShowsAtMost77Characters) {
  // Eighty different-looking columns, A to Z repeated, so a cut or shift by one shows up. After
  // the leading blank 77 characters fit, which fills columns 2 to 78 and drops the last three.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += static_cast<char>('A' + i % 26);
  Issue issue;
  issue.WriteLines("NEXT.TXT", {eighty, "short"});
  auto s = Start(issue);
  // Character 27 is Esc, which raises the same quit question as the exit icon, so the OK click
  // that follows ends the program.
  Key(*s, 27);
  Click(*s, kConfirmOk);
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(TopRows(*s, 3), (std::vector<std::string>{" " + eighty.substr(0, 77), " short", ""}));
}

TEST(StartUp, EmptyClosingTextLeavesABlankScreen) {
  Issue issue;
  issue.Write("NEXT.TXT", "");
  auto s = Start(issue);
  Key(*s, 27);
  Click(*s, kConfirmOk);
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 0);
  for (const auto& row : s->TextRows()) EXPECT_EQ(row, "");
}

TEST(StartUp, AClosingTextLongerThanTheScreenStaysOnIt) {
  Issue issue;
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back("line " + std::to_string(i));
  issue.WriteLines("NEXT.TXT", lines);
  auto s = Start(issue);
  Key(*s, 27);
  Click(*s, kConfirmOk);
  ASSERT_TRUE(s->Ended());
  auto rows = s->TextRows();
  // Guards the index 24 below. With 40 lines in the file the first 25 must stay in place; had the
  // text scrolled, row 0 would show a later line.
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], " line 1");
  EXPECT_EQ(rows[24], " line 25");
}

TEST(StartUp, CtrlBreakDoesNotEndTheProgram) {
  Issue issue;
  auto s = Start(issue);
  platform::HostCtrlBreak();
  s->WaitIdle();
  EXPECT_FALSE(s->Ended());
}

TEST(StartUp, ClosingTheWindowEndsAtOnceWithoutLeavingFilesBehind) {
  Issue issue;
  issue.Write("VM.INI", "12000\r\n");
  auto s = Start(issue);
  issue.WriteLines("ART1.TXT", {"Title", "text"});
  Click(*s, ListRow(1));
  Click(*s, kViewIcon);
  // Proves the temporary file exists while the article is open; without this the check for its
  // absence after quitting could pass for nothing.
  ASSERT_TRUE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
  s->RequestQuit();
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 0);
  EXPECT_FALSE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
  EXPECT_FALSE(fs::exists(s->DriveC() / "VMCDTMP2.TMP"));
  EXPECT_FALSE(issue.Has("VMRUN.INI"));
  EXPECT_TRUE(issue.Has("VM.INI"));
}

TEST(StartUp, QuitBeforeTheMarkerIsMadeLeavesAnOldMarkerAlone) {
  // A marker from a crashed run must survive a run that never got going.
  Issue issue;
  issue.Write("VMRUN.INI", "");
  auto s = StartEntry(issue, magazine::Main);
  // The quit is requested before the first WaitIdle, so it is already pending when the program
  // gets going and the marker code is not reached.
  s->RequestQuit();
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  EXPECT_TRUE(issue.Has("VMRUN.INI"));
}

TEST(StartUp, ScrollTestPassesOnTheEmulatedBios) {
  Issue issue;
  auto s = Start(issue);
  EXPECT_FALSE(magazine::S().PageScrollOnly);
}

TEST(StartUp, ScrollTestFailsOverAnAreaThatIsNotBlackAndLeavesNoTrace) {
  Issue issue;
  // Both start at the opposite of the expected result, so the test fails if the entry never gets
  // as far as setting them.
  bool clean = false, dirty = true;
  auto s = StartEntry(issue, [&] {
    // This entry does not go through magazine::Main, so it resets the shared state itself before
    // using the desktop.
    magazine::ResetState();
    toolkit::ResetState();
    toolkit::StartDesktop();
    clean = magazine::TestBiosScroll();
    platform::graph::PutPixel(30, 290, 4);  // in the area, below "Seven"
    dirty = magazine::TestBiosScroll();
    // Waiting for a key keeps the program alive, with its screen as the scroll test left it, while
    // the checks below read it.
    platform::ReadKey();
  });
  s->WaitIdle();
  EXPECT_TRUE(clean);
  EXPECT_FALSE(dirty);
  // The planted pixel must be gone too: the scroll test leaves its area black even when it fails.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(s->Pixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(s->machine().video.attribute[15], 63);
  EXPECT_FALSE(toolkit::S().PointerVisible);
}

// What the user sees of the welcome screen while it is built: nothing but
// the welcome line, then the finished picture in one step.
TEST(StartUp, WelcomeScreenIsBuiltInTheDarkAndRevealedAtOnce) {
  Issue issue;
  std::vector<platform::Frame> steps;
  // Taken after the desktop is up and before painting, as the palette the finished screen must
  // come back to.
  platform::graph::Palette before{};
  auto s = StartEntry(issue, [&] {
    toolkit::ResetState();
    toolkit::StartDesktop();
    before = platform::graph::GetPalette();
    magazine::PaintWelcomeScreen([&] {
      platform::Frame f;
      // Renders through the palette, as a user would see it, so artwork already drawn but mapped
      // to black counts as dark.
      platform::RenderFrame(platform::M().video, f);
      steps.push_back(std::move(f));
    });
    platform::ReadKey();
  });
  s->WaitIdle();
  Snapshot(*s, "welcome");
  // Three is the least that can show the sequence: dark, the line, dark again. The last step is
  // still dark, so the reveal comes after the final callback.
  ASSERT_GE(steps.size(), 3u);
  // The welcome line is 35 characters of 8x8 at (0, 470).
  auto inWelcomeLine = [](int x, int y) { return x < 35 * 8 && y >= 470 && y < 478; };
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& f = steps[k];
    ASSERT_EQ(f.width, 640);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (f.pixels[static_cast<size_t>(y) * 640 + x] != 0) {
          // Palette entry 5 is white for the welcome line, so artwork in
          // colour 5 shows while the screen is being built.
          ASSERT_TRUE(inWelcomeLine(x, y)) << "visible at " << x << "," << y << " (rgb " << std::hex
                                           << f.pixels[static_cast<size_t>(y) * 640 + x] << ")";
          ++lit;
        }
    // First the dark, then the line alone, and dark again once it is erased.
    if (k == 0 || k + 1 == steps.size())
      EXPECT_EQ(lit, 0);
    else
      EXPECT_GT(lit, 0);
  }

  EXPECT_EQ(s->machine().video.attribute, before);
  EXPECT_NE(s->Rgb(20, 20), 0u);
  EXPECT_FALSE(toolkit::S().ClockOn);
  // The DAC is indexed by the palette's value for colour 8, not by 8 itself, because the palette
  // stands between the two.
  auto dac8 = s->machine().video.dac[before[8]];
  EXPECT_EQ(dac8, (std::array<uint8_t, 3>{20, 20, 20}));

  // Compares a whole image with the screen at (x0, y0), taking the size from the image itself and
  // stopping at the first differing pixel.
  auto picturedAt = [&](const platform::graph::Image& image, int x0, int y0) {
    int w = platform::graph::ImageWidth(image.data()), h = platform::graph::ImageHeight(image.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (s->Pixel(x0 + x, y0 + y) != ImagePixel(image, x, y)) return false;
    return true;
  };
  // (23, 23) is partly under the side picture's frame; the fifth tile is clear.
  EXPECT_TRUE(picturedAt(images::BackgroundTile(), 23 + 33 * 5, 23));
  // Tiles repeat every 33 pixels from (23, 23), so this one, 17 across and 12 down, starts at
  // (584, 419).
  EXPECT_TRUE(picturedAt(images::BackgroundTile(), 23 + 33 * 17, 23 + 33 * 12));
  // Column 55 lies between the first tile and the second, which starts at 23 + 33 = 56.
  EXPECT_EQ(s->Pixel(23 + 32, 30), 7);  // the gap between tiles
  EXPECT_TRUE(picturedAt(images::BottomPanel(), 195, 390));
  EXPECT_TRUE(picturedAt(images::SidePicture(), 40, 52));
  EXPECT_EQ(s->Pixel(20, 20), 15);
  EXPECT_EQ(s->Pixel(617, 452), 8);
  EXPECT_TRUE(s->TextAt(30, 452, "Version 2.10,", platform::graph::SmallFont, 4, 8));
  // Row 472 runs through the welcome line's rows 470 to 477. Reading colour numbers shows the line
  // was really erased, not just hidden by the palette.
  for (int x = 0; x < 640; ++x) ASSERT_EQ(s->Pixel(x, 472), 0);
}

}  // namespace
}  // namespace magtest
