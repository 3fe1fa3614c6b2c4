// The cost model in emulated time: loops written for a mid-1990s PC run at
// that PC's speed, whatever the host.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

using platform::headless::DumpScreenOnFailure;
using platform::headless::Options;
using platform::headless::Session;
namespace graph = platform::graph;

int steps = 0;

// The article viewer's line scroll while the arrow is held: poll the
// pointer, keys and buttons, scroll the text area up by one 8-pixel row
// with the video BIOS and draw the new bottom line in the small font.
void HeldArrowScroller() {
  steps = 0;
  platform::BiosSetMode(0x12);
  graph::SetFillColour(15);
  graph::Bar(81, 72, 554, 354);
  platform::MouseReset();
  for (;;) {
    int x, y, b;
    platform::MouseGetState(x, y, b);  // PollInput
    if (platform::KeyPressed()) platform::ReadKey();
    platform::MouseGetState(x, y, b);  // ReadButtons
    if (!(b & 1)) continue;
    platform::BiosSelectRom8x8(2);
    platform::BiosScrollUp(1, 0x0F, 10, 12, 43, 66);
    graph::SetFillColour(15);
    graph::Bar(96, 340, 535, 348);
    graph::SetColour(8);
    graph::SetTextStyle(graph::SmallFont, graph::Horizontal, 4);
    graph::OutTextXY(96, 334, "The quick brown fox jumps over the lazy dog, line " + std::to_string(steps));
    ++steps;
  }
}

// Held-arrow scrolling on a PC of the time moved a text window a few dozen
// lines a second: slower than 10 reads as sluggish, faster than 200 makes
// a 2000-line article fly past before the reader lets go (and is faster
// than an ISA VGA could move 60 KB of planes a step).
TEST(Pacing, HeldArrowScrollsAtThePaceOfThePc) {
  Session s(Options{}, HeldArrowScroller);
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(540, 85);
  s.Press();
  int before = steps;
  s.RunFor(2000);
  double perSecond = (steps - before) / 2.0;
  EXPECT_GE(perSecond, 10.0);
  EXPECT_LE(perSecond, 200.0);
  s.Release();
  EXPECT_TRUE(s.WaitIdle());
  int settled = steps;
  s.RunFor(500);
  EXPECT_EQ(steps, settled);  // released: no more scrolling
}

uint64_t slideStartUs = 0, slideEndUs = 0;

// The closing text: each line rewritten 78 times, shifted one column less
// each time, with no pause between frames.
void ClosingSlide() {
  platform::con::TextMode25();
  const std::string line = "Thank you for reading. The next issue is out in the autumn.";
  slideStartUs = platform::M().clock.nowUs;
  for (int row = 1; row <= 3; ++row) {
    for (int k = 78; k >= 1; --k) {
      std::string frame = (std::string(k, ' ') + line).substr(0, 78) + " ";
      platform::con::GotoXY(1, row);
      platform::con::Write(frame);
    }
  }
  slideEndUs = platform::M().clock.nowUs;
  platform::ReadKey();
}

// A slide of 78 frames must be seen moving: at least three refreshes of the
// 70 Hz text mode (40 ms), yet not hold the reader up (well under a second
// a line).
TEST(Pacing, TextSlideIsVisibleButShort) {
  Session s(Options{}, ClosingSlide);
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_GT(slideEndUs, slideStartUs);
  double msPerLine = (slideEndUs - slideStartUs) / 3000.0;
  EXPECT_GE(msPerLine, 40.0);
  EXPECT_LE(msPerLine, 800.0);
  ASSERT_GE(s.TextRows().size(), 3u);
  EXPECT_EQ(s.TextRows()[0], " Thank you for reading. The next issue is out in the autumn.");
}

}  // namespace
