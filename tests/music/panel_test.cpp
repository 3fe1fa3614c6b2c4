// The music panel driven like a user would: its buttons' hit areas and
// press look, and the title strip.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/graph.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "tests/music/fixture.h"
#include "toolkit/toolkit.h"

namespace {

using modtest::NamedModule;
using modtest::TempDir;
using music::S;
using platform::headless::Options;
using platform::headless::Session;

// A stand-in for the contents screen: the desktop, the music started at
// 9000 (an odd rate from VM.INI) and a loop over the panel.
void PanelProgram() {
  toolkit::StartDesktop();
  toolkit::S().ClockOn = false;
  // Raised grey faces with one black dot each, for the press look.
  namespace gr = platform::graph;
  for (const music::PanelControl& c : music::kMusicPanel) {
    if (!c.action) continue;
    gr::SetFillColour(7);
    gr::Bar(c.x1, c.y1, c.x2, c.y2);
    toolkit::RaisedBevel(c.x1, c.y1, c.x2, c.y2);
    gr::PutPixel(c.x1 + 8, c.y1 + 6, 0);
  }
  music::ResetState();
  S().SoundRate = 9000;
  music::StartMusic();
  toolkit::ShowPointer();
  for (;;) music::RunMusicPanel();
}

Options In(const TempDir& dir) {
  Options o;
  o.dir = dir.path();
  o.programName = "veltmoor";
  return o;
}

void Fixture(const TempDir& dir) {
  dir.Put("A.MOD", NamedModule("First Tune", 3, 3));
  dir.Put("B.MOD", NamedModule("Second Tune", 3, 3));
}

struct Button {
  const char* name;
  int x1, y1, x2, y2;
  std::function<void(Session&)> before;  // puts the player where the effect shows
  std::function<bool(const TempDir&)> happened;
};

const std::vector<Button>& Buttons() {
  static const std::vector<Button> buttons = {
      {"back", 265, 391, 286, 405, [](Session& s) { s.RunFor(2000); },
       [](const TempDir&) { return S().PlayerState.Position == 0 && S().PlayerState.RowOffset <= 2 * 16; }},
      {"play", 288, 391, 309, 405, [](Session& s) { s.Click(320, 398); },  // stop first
       [](const TempDir&) { return !S().MusicStopped; }},
      {"stop", 311, 391, 332, 405, nullptr, [](const TempDir&) { return S().MusicStopped; }},
      {"forward", 334, 391, 355, 405, nullptr, [](const TempDir&) { return S().PlayerState.Position == 1; }},
      {"next", 357, 391, 378, 405, nullptr, [](const TempDir&) { return S().ModuleSearch.name == "B.MOD"; }},
      {"low", 311, 423, 332, 437, nullptr,
       [](const TempDir& d) { return S().SoundRate == 6000 && d.Read("VM.INI") == "6000\r\n"; }},
      {"medium", 334, 423, 355, 437, nullptr,
       [](const TempDir& d) { return S().SoundRate == 12000 && d.Read("VM.INI") == "12000\r\n"; }},
      {"high", 357, 423, 378, 437, nullptr,
       [](const TempDir& d) { return S().SoundRate == 18000 && d.Read("VM.INI") == "18000\r\n"; }},
  };
  return buttons;
}

// Each button reacts from corner to corner, and not one pixel outside.
TEST(MusicPanel, ButtonsReactInsideTheirRectanglesOnly) {
  for (const Button& b : Buttons()) {
    const int cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
    for (int corner = 0; corner < 2; ++corner) {
      SCOPED_TRACE(std::string(b.name) + (corner ? " bottom right" : " top left"));
      TempDir dir;
      Fixture(dir);
      Session s(In(dir), PanelProgram);
      ASSERT_TRUE(s.WaitIdle());
      if (b.before) {
        b.before(s);
        s.WaitIdle();
      }
      for (auto [x, y] :
           {std::pair{b.x1 - 1, cy}, std::pair{b.x2 + 1, cy}, std::pair{cx, b.y1 - 1}, std::pair{cx, b.y2 + 1}}) {
        s.Click(x, y);
        ASSERT_FALSE(b.happened(dir)) << "outside at " << x << ", " << y;
      }
      if (corner == 0)
        s.Click(b.x1, b.y1);
      else
        s.Click(b.x2, b.y2);
      EXPECT_TRUE(b.happened(dir));
    }
  }
}

// Held down, a button shows its dark top and left edge and its face moved
// by a pixel; released, it is raised again: 21 x 14 pixels plus the edge.
TEST(MusicPanel, AHeldButtonLooksPressed) {
  TempDir dir;
  Fixture(dir);
  Session s(In(dir), PanelProgram);
  ASSERT_TRUE(s.WaitIdle());
  const int x = 334, y = 391;  // forward
  s.MoveTo(x + 10, y + 7);
  s.Press();
  s.WaitIdle();
  EXPECT_EQ(s.Pixel(x, y), 8);
  EXPECT_EQ(s.Pixel(x + 21, y), 8);
  EXPECT_EQ(s.Pixel(x, y + 14), 8);
  EXPECT_NE(s.Pixel(x + 22, y), 8);
  EXPECT_NE(s.Pixel(x, y + 15), 8);
  EXPECT_EQ(s.Pixel(x + 9, y + 7), 0);  // the face, one pixel down and right
  EXPECT_EQ(s.Pixel(x + 8, y + 6), 7);
  s.Release();
  s.WaitIdle();
  EXPECT_EQ(s.Pixel(x, y), 15);
  EXPECT_EQ(s.Pixel(x + 20, y), 15);
  EXPECT_EQ(s.Pixel(x + 21, y + 7), 8);
  EXPECT_EQ(s.Pixel(x + 10, y + 14), 8);
  EXPECT_EQ(s.Pixel(x + 8, y + 6), 0);
  EXPECT_EQ(s.Pixel(x + 9, y + 7), 7);
  EXPECT_EQ(S().PlayerState.Position, 1);
}

TEST(MusicPanel, TheTitleIsCutAndCentredInTheStrip) {
  TempDir dir;
  dir.Put("A.MOD", NamedModule(std::string(20, 'W'), 1, 3));
  dir.Put("B.MOD", NamedModule("Short", 1, 3));
  Session s(In(dir), PanelProgram);
  ASSERT_TRUE(s.WaitIdle());
  const std::string wide = S().ModuleTitle;
  ASSERT_LT(wide.size(), 20u);
  EXPECT_EQ(wide, music::FitModuleTitle(std::string(20, 'W')));
  EXPECT_EQ(S().ShownTitle, wide);  // drawn again after the cut, then settled
  namespace gr = platform::graph;
  EXPECT_TRUE(s.TextAt(music::ModuleTitleX(wide), 408, wide, gr::SmallFont, 4, 8));
  EXPECT_EQ(s.Pixel(266, 408), 7);
  EXPECT_EQ(s.Pixel(377, 420), 7);
  // The next module's title replaces it, centred on 321.
  s.Click(360, 395);
  EXPECT_EQ(S().ModuleTitle, "Short");
  EXPECT_TRUE(s.TextAt(music::ModuleTitleX("Short"), 408, "Short", gr::SmallFont, 4, 8));
  EXPECT_EQ(s.Pixel(268, 414), 7);  // where the long title began, wiped
  // At the end of the song the first module comes round again by itself.
  s.RunFor(4500);
  s.WaitIdle();
  EXPECT_EQ(S().ModuleSearch.name, "A.MOD");
  EXPECT_TRUE(s.TextAt(music::ModuleTitleX(wide), 408, wide, gr::SmallFont, 4, 8));
}

}  // namespace
