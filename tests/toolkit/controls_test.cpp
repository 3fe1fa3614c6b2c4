// Panels, text buttons, picture buttons and icon tiles, worked with the
// mouse and the keyboard.
#include "desktop_session.h"
#include "platform/input.h"

namespace {

using namespace tktest;
namespace tk = toolkit;
namespace keys = platform::keys;
namespace gr = platform::graph;

// One labelled button on the screen, checked every pass; clicks are counted.
struct ButtonSpec {
  int x, y;
  const char* label;
};

std::function<void()> Buttons(const std::vector<ButtonSpec>& buttons, std::vector<std::atomic<int>>& clicks) {
  return Desktop([buttons, &clicks] {
    tk::S().ClockOn = false;
    for (const auto& b : buttons) tk::DrawTextButton(b.x, b.y, tk::Up, b.label);
    tk::ShowPointer();
    for (;;)
      for (size_t i = 0; i < buttons.size(); ++i) {
        tk::CheckTextButton(buttons[i].x, buttons[i].y, buttons[i].label);
        if (tk::S().ButtonClicked) ++clicks[i];
      }
  });
}

TEST(TextButton, OkButtonGeometry) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(1);
  Session s(MakeOptions(dir), Buttons({{290, 280, " Ok "}}, clicks));
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(600, 450);
  s.WaitIdle();
  // Outline (x-2, y-2)-(r+2, b+2) with r = 338, b = 296; the raised face inside.
  EXPECT_EQ(s.Pixel(288, 278), 0);
  EXPECT_EQ(s.Pixel(340, 298), 0);
  EXPECT_EQ(s.Pixel(289, 279), 15);
  EXPECT_EQ(s.Pixel(339, 297), 8);
  EXPECT_EQ(s.Pixel(300, 290), 7);
  EXPECT_TRUE(s.TextAt(298, 285, " Ok ", 0, 1, 8));
  // The underline sits one pixel below the "O" cell, x 306-313.
  for (int x = 306; x <= 313; ++x) EXPECT_EQ(s.Pixel(x, 293), 8) << x;
  EXPECT_EQ(s.Pixel(305, 293), 7);
  EXPECT_EQ(s.Pixel(314, 293), 7);

  struct Probe {
    int x, y;
    bool reacts;
  };
  const Probe probes[] = {{288, 278, true},  {338, 296, true},  {313, 288, true},  {287, 288, false},
                          {339, 288, false}, {313, 277, false}, {313, 297, false}, {288, 296, true}};
  int expected = 0;
  for (const Probe& p : probes) {
    s.Click(p.x, p.y);
    expected += p.reacts;
    EXPECT_EQ(clicks[0], expected) << p.x << "," << p.y;
  }
}

TEST(TextButton, PressedLookWhileHeldAndDraggingOffCancels) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(1);
  Session s(MakeOptions(dir), Buttons({{290, 280, " Ok "}}, clicks));
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(310, 288);
  s.WaitIdle();
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(289, 279), 8);  // the dark top-left of the down look
  EXPECT_TRUE(s.TextAt(300, 287, " Ok ", 0, 1, 8));
  s.MoveTo(400, 400);
  s.WaitIdle();
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(clicks[0], 0);
  EXPECT_FALSE(tk::S().ButtonClicked);
  EXPECT_EQ(s.Pixel(289, 279), 15);  // drawn up again
  EXPECT_EQ(s.Pixel(288, 278), 0);   // the outline was never touched

  s.Click(310, 288);
  EXPECT_EQ(clicks[0], 1);
}

TEST(TextButton, TypedLetterPressesOneButtonOfThePassOnly) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(2);
  Session s(MakeOptions(dir), Buttons({{290, 280, " Ok "}, {100, 100, "Open"}}, clicks));
  ASSERT_TRUE(s.WaitIdle());
  // Whichever button's poll reads the key takes it; the other one, checked
  // later in that pass or first in the next, sees the shortcut used.
  s.Type("o");
  EXPECT_EQ(clicks[0] + clicks[1], 1);
  EXPECT_TRUE(tk::S().HotkeyUsed);
  // A second press of the same key is a new shortcut.
  s.Type("O");
  EXPECT_EQ(clicks[0] + clicks[1], 2);
  // A letter no button starts with stays pending and presses nothing.
  s.Type("z");
  EXPECT_EQ(clicks[0] + clicks[1], 2);
  EXPECT_EQ(tk::S().Hotkey, 'z');
  EXPECT_FALSE(tk::S().HotkeyUsed);
}

TEST(TextButton, BlankLabelAnswersToSpace) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(2);
  Session s(MakeOptions(dir), Buttons({{100, 100, "   "}, {290, 280, " Ok "}}, clicks));
  ASSERT_TRUE(s.WaitIdle());
  s.Type(" ");
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 0);
}

TEST(TextButton, TwoPositionsNeverTakeTheKeyboard) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(3);
  Session s(MakeOptions(dir), Buttons({{255, 100, "Go"}, {100, 197, "Go"}, {400, 100, "Go"}}, clicks));
  ASSERT_TRUE(s.WaitIdle());
  s.Type("g");
  EXPECT_EQ(clicks[0], 0);
  EXPECT_EQ(clicks[1], 0);
  EXPECT_EQ(clicks[2], 1);
  s.Click(270, 108);
  s.Click(115, 205);
  EXPECT_EQ(clicks[0], 1);  // the mouse still works them
  EXPECT_EQ(clicks[1], 1);
}

TEST(TextButton, KeyboardPointerPressesWithSpace) {
  FixtureDir dir;
  std::vector<std::atomic<int>> clicks(2);
  // The keyboard pointer starts at (320, 240), over the first button.
  Session s(MakeOptions(dir, {"--no-mouse"}), Buttons({{300, 232, "Go"}, {100, 100, "Quit"}}, clicks));
  ASSERT_TRUE(s.WaitIdle());
  s.Type(" ");
  EXPECT_EQ(clicks[0], 1);
  s.Type("q");
  EXPECT_EQ(clicks[1], 1);
  EXPECT_EQ(clicks[0], 1);
}

// A panel checked with CheckCloseBox every pass.
std::function<void()> Panel(int x1, int y1, bool closeBox, std::atomic<int>& closes) {
  return Desktop([=, &closes] {
    tk::S().ClockOn = false;
    tk::S().WithCloseBox = closeBox;
    tk::DrawPanel(x1, y1, x1 + 200, y1 + 100, "Panel");
    tk::S().WithCloseBox = false;
    for (;;) {
      tk::CheckCloseBox(x1, y1);
      if (tk::S().ButtonClicked) ++closes;
    }
  });
}

TEST(CloseBox, EscAndCtrlF10FollowTheMainWindowRule) {
  struct Case {
    int x1, y1;
    bool esc, quit;  // closes on Esc, on Ctrl+F10
  };
  const Case cases[] = {{14, 33, false, true},
                        {14, 100, false, false},
                        {200, 33, false, false},
                        {100, 100, true, false},
                        {213, 203, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1));
    FixtureDir dir;
    std::atomic<int> closes{0};
    Session s(MakeOptions(dir), Panel(c.x1, c.y1, true, closes));
    ASSERT_TRUE(s.WaitIdle());
    s.Key(keys::Esc);
    s.WaitIdle();
    EXPECT_EQ(closes > 0, c.esc);
    closes = 0;
    tk::S().EscPressed = false;
    s.ExtendedKey(keys::CtrlF10);
    s.WaitIdle();
    EXPECT_EQ(closes > 0, c.quit);
    EXPECT_TRUE(tk::S().QuitPressed);  // left set for another window
  }
}

TEST(CloseBox, MouseOnTheBoxWithAndWithoutItsPicture) {
  for (bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "not drawn");
    FixtureDir dir;
    std::atomic<int> closes{0};
    Session s(MakeOptions(dir), Panel(100, 100, drawn, closes));
    ASSERT_TRUE(s.WaitIdle());
    if (drawn) {
      EXPECT_TRUE(s.TextAt(100, 80, "\xCD", 0, 1, 15));
    }
    s.Click(96, 76);  // the box's top-left corner counts as inside
    EXPECT_EQ(closes, 1);
    s.Click(113, 91);
    EXPECT_EQ(closes, 2);
    s.Click(114, 91);
    EXPECT_EQ(closes, 2);
  }
}

TEST(Panel, LayoutAndPicture) {
  FixtureDir dir;
  std::atomic<int> closes{0};
  Session s(MakeOptions(dir), Panel(100, 100, true, closes));
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(500, 400);
  s.WaitIdle();
  const int x1 = 100, y1 = 100, x2 = 300, y2 = 200;
  EXPECT_EQ(s.Pixel(x1 - 10, y1 - 30), 0);  // black frame
  EXPECT_EQ(s.Pixel(x2 + 10, y2 + 10), 0);
  EXPECT_EQ(s.Pixel(x1 - 9, y1 - 29), 15);  // raised bevel
  EXPECT_EQ(s.Pixel(x2 + 9, y2 + 9), 8);
  EXPECT_EQ(s.Pixel(x1 - 5, y1 - 3), 8);  // groove around the client area
  EXPECT_EQ(s.Pixel(x1 - 4, y1 - 2), 15);
  EXPECT_EQ(s.Pixel(x1 + 50, y1 - 10), 1);  // blue bar
  EXPECT_EQ(s.Pixel(x2 + 4, y1 - 24), 1);
  EXPECT_EQ(s.Pixel(x1 + 14, y1 - 20), 8);  // dark line beside the close box
  EXPECT_EQ(s.Pixel(x1 + 50, y1 + 50), 7);  // grey client area
  // The title is centred on the bar right of the close box.
  int c = (x1 + 15) + ((x2 + 4) - (x1 + 15)) / 2;
  EXPECT_TRUE(s.TextAt(c - 20, y1 - 19, "Panel", 0, 1, 15));
  s.SavePng(PictureDir() / "toolkit-panel.png");
}

TEST(Panel, TitleIsRedrawnAloneAndBadImagesAreNotDrawn) {
  FixtureDir dir;
  std::atomic<int> step{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              tk::S().WithCloseBox = true;
              tk::DrawPanel(14, 33, 625, 468, "Leafmere");
              tk::S().WithCloseBox = false;
              tk::ShadowTextShown(40, 100, "Chapter 1");
              while (step == 0) tk::PollInput();
              tk::S().WithCloseBox = true;
              tk::HidePointer();
              tk::RedrawPanelTitle(14, 33, 625, 468, "Leafmere - The Long Road");
              tk::S().WithCloseBox = false;
              // Not a whole image: refused rather than read past its end.
              platform::graph::Image broken = {0xFF, 0x00, 0xFF, 0x00, 1, 2, 3};
              tk::DrawImage(300, 300, broken);
              tk::DrawImage(300, 300, {});
            }));
  s.MoveTo(600, 300);
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_TRUE(s.TextAt(40, 100, "Chapter 1", 0, 1, 15));
  auto before = Screen(s);
  step = 1;
  ASSERT_TRUE(Resume(s));
  ASSERT_FALSE(s.Ended());
  const std::string title = "Leafmere - The Long Road";
  int c = 29 + (629 - 29) / 2;
  EXPECT_TRUE(s.TextAt(c - 4 * static_cast<int>(title.size()), 14, title, 0, 1, 15));
  // Only the title bar changed.
  auto after = Screen(s);
  int outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (!(x >= 29 && x <= 629 && y >= 9 && y <= 26)) outside += before[y * 640 + x] != after[y * 640 + x];
  EXPECT_EQ(outside, 0);
}

TEST(IconTile, PressMovesThePictureAndReleaseInsideClicks) {
  FixtureDir dir;
  std::atomic<int> clicks{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              namespace gr = platform::graph;
              tk::HidePointer();
              gr::SetFillColour(4);
              gr::Bar(0, 0, 31, 31);
              gr::SetFillColour(14);
              gr::Bar(0, 0, 3, 3);
              tk::S().IconImage = gr::CaptureImage(0, 0, 31, 31);
              gr::SetFillColour(0);
              gr::Bar(0, 0, 31, 31);
              tk::DrawIconTile(100, 100, "Book", "list");
              for (;;) {
                tk::CheckIconTile(100, 100);
                if (tk::S().ButtonClicked) ++clicks;
              }
            }));
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(400, 400);
  s.WaitIdle();
  EXPECT_EQ(s.Pixel(100, 100), 14);
  EXPECT_EQ(s.Pixel(131, 131), 4);
  EXPECT_EQ(s.Pixel(96, 96), 15);
  EXPECT_EQ(s.Pixel(135, 135), 8);
  int w = gr::TextWidthIn(gr::SmallFont, 4, "Book");
  EXPECT_TRUE(s.TextAt(116 - w / 2, 136, "Book", gr::SmallFont, 4, 8));
  s.SavePng(PictureDir() / "toolkit-icon-tile.png");

  s.MoveTo(96, 96);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(102, 102), 14);  // two pixels down and right
  EXPECT_EQ(s.Pixel(96, 96), 8);
  s.Release();
  s.WaitIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(s.Pixel(100, 100), 14);  // back in place
  EXPECT_TRUE(s.TextAt(116 - w / 2, 136, "Book", gr::SmallFont, 4, 8));

  s.MoveTo(120, 120);
  s.Press();
  s.WaitIdle();
  s.MoveTo(136, 120);  // just outside the active area
  s.WaitIdle();
  s.Release();
  s.WaitIdle();
  EXPECT_EQ(clicks, 1);
}

TEST(ImageButton, PressDrawsItInAndReleaseOutsideCancels) {
  FixtureDir dir;
  std::atomic<int> clicks{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              namespace gr = platform::graph;
              tk::HidePointer();
              gr::SetFillColour(7);
              gr::Bar(200, 200, 262, 238);
              tk::RaisedBevel(201, 201, 261, 237);
              gr::SetFillColour(12);
              gr::Bar(205, 205, 210, 210);
              tk::ShowPointer();
              for (;;) {
                tk::CheckIconButton(200, 200);
                if (tk::S().ButtonClicked) ++clicks;
              }
            }));
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  s.MoveTo(230, 220);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(207, 207), 12);  // face moved by the depth of 2
  EXPECT_EQ(s.Pixel(206, 206), 7);
  EXPECT_EQ(s.Pixel(201, 201), 8);
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(clicks, 1);
  std::string where;
  s.MoveTo(230, 220);
  EXPECT_EQ(Differences(before, Screen(s), &where), 0) << where;

  s.Press();
  s.WaitIdle();
  s.MoveTo(261, 220);  // the right edge is still inside
  s.WaitIdle();
  EXPECT_EQ(s.Pixel(201, 201), 8);
  s.MoveTo(262, 220);
  s.WaitIdle();
  s.Release();
  s.WaitIdle();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
