// The older window style: the date line, the "Close" gadget and flat buttons.
#include "desktop_session.h"
#include "platform/input.h"

namespace {

using namespace tktest;
namespace tk = toolkit;
namespace keys = platform::keys;
namespace gr = platform::graph;

// The weekday is taken as given, with 0 for Sunday, and is not worked out from the date: the loop
// passes 3 for each day and expects Wednesday throughout. The text ends in a full stop and a
// blank, which belong to the result.
TEST(DateLine, NamesAndSuffixes) {
  struct Case {
    int day;
    const char* suffix;
  };
  // The suffix follows the last digit except for 11, 12 and 13: 21 gives "st" but 11 gives "th".
  const Case cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"}, {12, "th"}, {13, "th"},
                        {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {30, "th"}, {31, "st"}};
  for (const Case& c : cases)
    EXPECT_EQ(tk::DateLine(3, c.day, 5, 1996), "Wednesday, " + std::to_string(c.day) + c.suffix + " May 1996. ");
  EXPECT_EQ(tk::DateLine(1, 21, 8, 1995), "Monday, 21st August 1995. ");
  EXPECT_EQ(tk::DateLine(0, 1, 1, 2000), "Sunday, 1st January 2000. ");
  EXPECT_EQ(tk::DateLine(6, 25, 12, 1999), "Saturday, 25th December 1999. ");
  EXPECT_EQ(tk::DateLine(9, 5, 13, 1999), ", 5th  1999. ");  // out of range: no name, no crash
}

// An older-style window with its gadget, checked every pass.
std::function<void()> Window(int x1, int y1, int x2, int y2, bool clockOn, std::atomic<int>& closes,
                             std::atomic<bool>& go) {
  // The coordinates are copied because the body runs after this function has returned. The two
  // atomics are references shared with the test, so the test must declare them before its session.
  return Desktop([=, &closes, &go] {
    tk::S().ClockOn = clockOn;
    PaintStripes();
    // The window waits for the flag, which lets a test keep the striped screen before anything is
    // drawn over it. A test that doesn't need this starts with the flag already true.
    tk::ShowPointer();
    while (!go) tk::PollInput();
    // The flag is raised only around the drawing, so that later drawings don't get a gadget too.
    tk::S().WithCloseBox = true;
    tk::DrawWindow(x1, y1, x2, y2, "Older window");
    tk::S().WithCloseBox = false;
    for (;;) {
      // The gadget is found from the right edge and the top alone, so these must be the values
      // given to DrawWindow.
      tk::CheckCloseGadget(x2, y1);
      if (tk::S().ButtonClicked) ++closes;
    }
  });
}

TEST(OlderWindow, DateLineBesideTheClock) {
  FixtureDir dir;
  std::atomic<int> closes{0};
  std::atomic<bool> go{true};
  auto options = MakeOptions(dir);
  options.year = 1996;
  options.month = 10;
  options.day = 23;
  options.dayOfWeek = 3;
  Session s(options, Window(100, 100, 400, 300, true, closes, go));
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(600, 450);
  s.WaitIdle();
  const std::string line = "Wednesday, 23rd October 1996. ";
  // The date is set against a fixed right end at 540, so its left edge depends on the width of the
  // text in the small font.
  int w = gr::TextWidthIn(gr::SmallFont, 4, line);
  EXPECT_TRUE(s.TextAt(540 - w, 9, line, gr::SmallFont, 4, 0));
  EXPECT_EQ(s.Pixel(320, 10), 7);
  EXPECT_EQ(s.Pixel(540, 20), 7);
  EXPECT_TRUE(s.TextAt(545, 9, "10:00", gr::SmallFont, 4, 0));

  // The window: edges, title strip, title and gadget.
  EXPECT_EQ(s.Pixel(92, 78), 15);   // (x1 - 8, y1 - 22)
  EXPECT_EQ(s.Pixel(407, 309), 8);  // (x2 + 7, y2 + 9)
  EXPECT_EQ(s.Pixel(96, 82), 8);    // sunken (x1 - 4, y1 - 18)
  EXPECT_EQ(s.Pixel(99, 85), 15);   // title strip (x1 - 1, y1 - 15)
  EXPECT_EQ(s.Pixel(349, 99), 8);   // its end at x2 - 51
  EXPECT_EQ(s.Pixel(352, 85), 15);  // the gadget at x2 - 48
  EXPECT_TRUE(s.TextAt(106, 89, "Older window", 0, 1, 8));
  EXPECT_TRUE(s.TextAt(356, 89, "Close", 0, 1, 8));
  s.SavePng(PictureDir() / "toolkit-older-window.png");
}

TEST(OlderWindow, WithoutTheClockNothingOutsideTheWindowChanges) {
  FixtureDir dir;
  std::atomic<int> closes{0};
  std::atomic<bool> go{false};
  Session s(MakeOptions(dir), Window(100, 100, 400, 300, false, closes, go));
  // The pointer is parked before the first picture is taken. Moved later, it would itself change
  // pixels outside the window and be counted.
  s.MoveTo(600, 450);
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  go = true;
  ASSERT_TRUE(Resume(s));
  auto after = Screen(s);
  int outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The frame reaches beyond the given corners: 100 - 8 = 92 and 400 + 7 = 407 across, 100 -
      // 22 = 78 and 300 + 9 = 309 down.
      bool inWindow = x >= 92 && x <= 407 && y >= 78 && y <= 309;
      if (!inWindow) outside += before[y * 640 + x] != after[y * 640 + x];
    }
  EXPECT_EQ(outside, 0);
}

TEST(OlderWindow, GadgetCountsOnlyReleasesInsideItsBorder) {
  FixtureDir dir;
  std::atomic<int> closes{0};
  std::atomic<bool> go{true};
  Session s(MakeOptions(dir), Window(100, 100, 400, 300, false, closes, go));
  ASSERT_TRUE(s.WaitIdle());
  // Gadget (352, 85)-(400, 99); its border line counts as outside.
  s.Click(352, 92);
  EXPECT_EQ(closes, 0);
  // The button goes down inside the gadget and comes up on its border at x = 400. A press alone
  // must not close the window; the place of the release decides.
  s.MoveTo(376, 92);
  s.WaitIdle();
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(353, 86), 8);  // pressed look
  // The pressed label sits two pixels right and down of its raised place at (356, 89).
  EXPECT_TRUE(s.TextAt(358, 91, "Close", 0, 1, 8));
  s.MoveTo(400, 92);
  s.WaitIdle();
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(s.Pixel(352, 85), 15);  // raised again
  EXPECT_TRUE(s.TextAt(356, 89, "Close", 0, 1, 8));
  s.Click(376, 92);
  EXPECT_EQ(closes, 1);
}

// The cases vary the right edge and the top. With both 631 and 23 the window answers Esc and
// Ctrl+F10; with just one of them it answers neither; with neither of them it answers Esc only.
TEST(OlderWindow, EscAndCtrlF10FollowTheMainWindowRule) {
  struct Case {
    int x1, y1, x2, y2;
    bool esc, quit, quitKept;
  };
  const Case cases[] = {{8, 23, 631, 470, false, true, true},
                        {100, 23, 400, 300, false, false, false},
                        {100, 100, 631, 300, false, false, false},
                        {100, 100, 400, 300, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x2) + "," + std::to_string(c.y1));
    FixtureDir dir;
    std::atomic<int> closes{0};
    std::atomic<bool> go{true};
    Session s(MakeOptions(dir), Window(c.x1, c.y1, c.x2, c.y2, false, closes, go));
    ASSERT_TRUE(s.WaitIdle());
    s.Key(keys::Esc);
    s.WaitIdle();
    // Only whether the window closed is tested, not how often. The body checks on every pass, and
    // after a close by Ctrl+F10 QuitPressed is still set, so the count has no fixed value.
    EXPECT_EQ(closes > 0, c.esc);
    // Both are cleared so that an Esc the window did not answer can't be counted as the effect of
    // Ctrl+F10.
    closes = 0;
    tk::S().EscPressed = false;
    s.ExtendedKey(keys::CtrlF10);
    s.WaitIdle();
    EXPECT_EQ(closes > 0, c.quit);
    EXPECT_EQ(tk::S().QuitPressed, c.quitKept);
  }
}

TEST(OlderWindow, CtrlF10InAnErrorBoxDoesNotReachTheMainWindow) {
  FixtureDir dir;
  std::atomic<int> mainCloses{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              tk::S().WithCloseBox = true;
              tk::DrawPanel(14, 33, 625, 468, "Main");
              tk::S().WithCloseBox = false;
              tk::ErrorBox("Error", "Printer not", "responding", "");
              // This loop is reached only when ErrorBox has returned. Ctrl+F10 is therefore sent
              // while the box is up, and a key press left over from it would show here as a close
              // of the main panel.
              for (;;) {
                tk::CheckCloseBox(14, 33);
                if (tk::S().ButtonClicked) ++mainCloses;
              }
            }));
  ASSERT_TRUE(s.WaitIdle());
  s.ExtendedKey(keys::CtrlF10);
  s.WaitIdle();
  s.Click(314, 288);
  EXPECT_FALSE(tk::S().QuitPressed);
  EXPECT_EQ(mainCloses, 0);
}

TEST(FlatButton, LooksUpAndDownAndIgnoresOtherStates) {
  FixtureDir dir;
  // The step leads the body through three stages: stripes only, the button drawn with state 2, and
  // the button drawn raised and then checked. The test takes its pictures between them.
  std::atomic<int> step{0}, clicks{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              PaintStripes();
              tk::ShowPointer();
              while (step == 0) tk::PollInput();
              tk::DrawFlatButton(100, 100, 2, "Chapter one");
              while (step == 1) tk::PollInput();
              tk::DrawFlatButton(100, 100, tk::Up, "Chapter one");
              for (;;) {
                tk::CheckFlatButton(100, 100, "Chapter one");
                if (tk::S().ButtonClicked) ++clicks;
              }
            }));
  s.MoveTo(600, 450);
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  step = 1;
  ASSERT_TRUE(Resume(s));
  // State 2 is neither Up nor Down, and the call must leave the screen as it was, to the last
  // pixel.
  EXPECT_EQ(Differences(before, Screen(s)), 0);
  step = 2;
  ASSERT_TRUE(Resume(s));
  // r = 100 + 16 + 88 = 204, b = 116.
  EXPECT_EQ(s.Pixel(99, 99), 15);
  // The edge lies one pixel outside the button, at r + 1 and b + 1. The label's 11 characters of 8
  // pixels make up the 88 in r.
  EXPECT_EQ(s.Pixel(205, 117), 8);
  EXPECT_EQ(s.Pixel(150, 101), 7);
  EXPECT_TRUE(s.TextAt(108, 105, "Chapter one", 0, 1, 8));
  s.MoveTo(150, 108);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(99, 99), 8);  // two-pixel dark band
  EXPECT_EQ(s.Pixel(100, 100), 8);
  EXPECT_EQ(s.Pixel(101, 101), 7);
  EXPECT_TRUE(s.TextAt(110, 107, "Chapter one", 0, 1, 8));
  s.Release();
  s.WaitIdle();
  EXPECT_EQ(clicks, 1);
  // The shortcut is the first letter of the label, typed here in lower case. It adds to the mouse
  // click before it, hence 2.
  s.Type("c");  // the same shortcut rule as text buttons
  EXPECT_EQ(clicks, 2);
}

// Whatever the state, the drawing is bracketed like every other drawing:
// the pointer is shown afterwards.
TEST(FlatButton, EveryStateEndsWithThePointerShown) {
  // The casts give the braced list a single element type, int, so that the plain 2 can stand
  // beside Down and Up.
  for (int state : {int{tk::Down}, int{tk::Up}, 2}) {
    SCOPED_TRACE(state);
    FixtureDir dir;
    std::atomic<bool> go{false}, drawn{false}, visible{false};
    Session s(MakeOptions(dir), Desktop([&] {
                tk::S().ClockOn = false;
                tk::ShowPointer();
                while (!go) tk::PollInput();
                // The pointer is hidden first, so that finding it visible afterwards must be the
                // work of DrawFlatButton.
                tk::HidePointer();
                tk::DrawFlatButton(100, 100, state, "Chapter one");
                // The result is stored before the flag that announces it, so a test that sees
                // drawn set also sees the final value of visible.
                visible = tk::S().PointerVisible;
                drawn = true;
              }));
    ASSERT_TRUE(s.WaitIdle());
    go = true;
    ASSERT_TRUE(Resume(s));
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(visible);
  }
}

}  // namespace
