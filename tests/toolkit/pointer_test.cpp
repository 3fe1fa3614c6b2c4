// The pointer and the key reader: the keyboard pointer's keys, the buttons,
// the shortcut rule, showing and hiding, the shapes and the clock.
#include "desktop_session.h"
#include "platform/input.h"

namespace {

using namespace tktest;
namespace tk = toolkit;
namespace keys = platform::keys;
namespace gr = platform::graph;

// The keyboard pointer, visible, over a black screen.
std::function<void()> KeyboardDesktop() {
  // The clock is switched off because its face would put lit pixels on a screen that callers count
  // or compare as black. Keys are read by the polling loop that Desktop enters once this body
  // returns.
  return Desktop([] {
    tk::S().ClockOn = false;
    tk::ShowPointer();
  });
}

// The pointer starts at (320, 240) with a step of 8, so the first Right gives 328. Each key is
// followed by a wait for idle, so the program has handled it before the next arrives.
TEST(KeyboardPointer, ArrowsMoveByTheStepAndStopAtTheEdge) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--no-mouse"}), KeyboardDesktop());
  ASSERT_TRUE(s.WaitIdle());
  s.ExtendedKey(keys::Right);
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(tk::S().PointerX, 328);
  // From 328 the edge is 311 pixels away: 38 steps reach 632 and the 39th is cut short at 639. The
  // remaining presses must change nothing.
  for (int i = 0; i < 60; ++i) {
    s.ExtendedKey(keys::Right);
    s.WaitIdle();
  }
  EXPECT_EQ(tk::S().PointerX, 639);
  for (int i = 0; i < 70; ++i) {
    s.ExtendedKey(keys::Up);
    s.WaitIdle();
  }
  EXPECT_EQ(tk::S().PointerY, 0);
  // One step back from each edge gives 639 - 8 = 631 and 0 + 8 = 8, which shows that the presses
  // beyond the edge were dropped and not saved up.
  s.ExtendedKey(keys::Left);
  s.WaitIdle();
  s.ExtendedKey(keys::Down);
  s.WaitIdle();
  EXPECT_EQ(tk::S().PointerX, 631);
  EXPECT_EQ(tk::S().PointerY, 8);
}

// The step starts at its minimum of 8, changes by 4 per key and stops at 80. Five pluses give 8 +
// 5 * 4 = 28, and the digits 6 and 2 then move by that amount, to 348 and 268.
TEST(KeyboardPointer, StepGrowsAndShrinksWithinItsLimits) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--no-mouse"}), KeyboardDesktop());
  ASSERT_TRUE(s.WaitIdle());
  s.Type("-");
  EXPECT_EQ(tk::S().KeyStep, 8);
  s.Type("+++++");
  EXPECT_EQ(tk::S().KeyStep, 28);
  s.Type("6");
  EXPECT_EQ(tk::S().PointerX, 348);
  s.Type("2");
  EXPECT_EQ(tk::S().PointerY, 268);
  // Unlimited, this would reach 28 + 30 * 4 = 148. The two minuses that follow count down from the
  // limit itself, so 80 - 8 = 72.
  s.Type(std::string(30, '+'));
  EXPECT_EQ(tk::S().KeyStep, 80);
  s.Type("--");
  EXPECT_EQ(tk::S().KeyStep, 72);

  // With the digit keys left to the program they do nothing here.
  tk::S().DigitKeysFree = true;
  s.Type("-+4862");
  EXPECT_EQ(tk::S().KeyStep, 72);
  EXPECT_EQ(tk::S().PointerX, 348);
  EXPECT_EQ(tk::S().PointerY, 268);
}

// Without a mouse, a plain character is treated like the extended key whose scan code has the same
// value: P is 0x50 (Down), M is 0x4D (Right), g is 0x67 (Ctrl+F10) and the semicolon is 0x3B (F1).
// Case therefore matters here.
TEST(KeyboardPointer, LettersReadLikeTheirScanCodes) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--no-mouse"}), KeyboardDesktop());
  ASSERT_TRUE(s.WaitIdle());
  s.Type("P");
  EXPECT_EQ(tk::S().PointerY, 248);
  s.Type("M");
  EXPECT_EQ(tk::S().PointerX, 328);
  EXPECT_FALSE(tk::S().QuitPressed);
  s.Type("g");
  EXPECT_TRUE(tk::S().QuitPressed);
  EXPECT_FALSE(tk::S().HelpPressed);
  s.Type(";");
  EXPECT_TRUE(tk::S().HelpPressed);
  EXPECT_EQ(tk::S().LastKey, '*');  // no key waiting at the last poll
}

TEST(KeyboardPointer, TheOwnArrowFollowsWithoutLeavingPixels) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--no-mouse"}), KeyboardDesktop());
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(321, 241), 15);  // the tip
  s.ExtendedKey(keys::Down);
  ASSERT_TRUE(s.WaitIdle());
  // The tip is one pixel right of and below the pointer position, so a step of 8 moves it from row
  // 241 to row 249.
  EXPECT_EQ(s.Pixel(321, 249), 15);
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) lit += s.Pixel(x, y) != 0;
  // The arrow's rows hold 1 to 8 pixels (36 together), then 5, 4, 3, 2, 2 and 2, which makes 54. A
  // pixel left at the old place would raise the count, and so would a clock on the screen.
  EXPECT_EQ(lit, 54);  // exactly one arrow's worth of white
}

TEST(KeyboardPointer, SpaceIsAPressForOneReading) {
  FixtureDir dir;
  std::atomic<int> presses{0}, rights{0};
  Session s(MakeOptions(dir, {"--no-mouse"}), Desktop([&] {
              tk::ShowPointer();
              // Presses are counted only on the change from up to down, while rights goes up on
              // every reading that finds the button down. A rights count of 1 thus proves that
              // Enter lasts for a single reading.
              bool was = false;
              for (;;) {
                tk::PollInput();
                tk::ReadButtons();
                if (tk::S().LeftButton && !was) ++presses;
                if (tk::S().RightButton) ++rights;
                was = tk::S().LeftButton;
              }
            }));
  ASSERT_TRUE(s.WaitIdle());
  s.Type(" ");
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(tk::S().LeftButton);  // released at the next reading
  s.Type("\r");
  EXPECT_EQ(rights, 1);
}

TEST(Mouse, ButtonsReadAsOneAtATime) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] {
              tk::ShowPointer();
              for (;;) {
                tk::PollInput();
                tk::ReadButtons();
              }
            }));
  ASSERT_TRUE(s.WaitIdle());
  struct Case {
    int buttons;
    bool left, right;
  };
  // The number is a bit mask: 1 is left, 2 is right. Both together (3) read as neither, and the
  // extra bit in 5 = 4 + 1 leaves the left button as it is. The last case lets everything go
  // before the pointer is moved.
  for (Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}, Case{5, true, false},
                 Case{0, false, false}}) {
    s.Press(c.buttons);
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(tk::S().LeftButton, c.left) << c.buttons;
    EXPECT_EQ(tk::S().RightButton, c.right) << c.buttons;
  }
  s.MoveTo(17, 400);
  s.WaitIdle();
  EXPECT_EQ(tk::S().PointerX, 17);
  EXPECT_EQ(tk::S().PointerY, 400);
}

TEST(Mouse, KeysWaitWhileTheKeyboardIsHeld) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] { tk::ShowPointer(); }));
  ASSERT_TRUE(s.WaitIdle());
  tk::S().KeyboardHeld = true;
  s.Key('a');
  s.WaitIdle();
  // A held key is not lost: it stays in the machine's buffer until the flag is cleared and a later
  // poll takes it out.
  EXPECT_EQ(s.machine().keyboard.buffer.size(), 1u);
  tk::S().KeyboardHeld = false;
  s.RunFor(50);  // nothing the machine sees has changed, so let it run
  EXPECT_EQ(s.machine().keyboard.buffer.size(), 0u);
  EXPECT_EQ(tk::S().LastKey, 'a');  // the mouse modes keep the last key
}

TEST(Mouse, FlagKeysAndTypedLetters) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] { tk::ShowPointer(); }));
  ASSERT_TRUE(s.WaitIdle());
  s.Type("g;");  // with a mouse, only the real keys set the flags
  EXPECT_FALSE(tk::S().QuitPressed);
  EXPECT_FALSE(tk::S().HelpPressed);
  s.ExtendedKey(keys::F1);
  s.WaitIdle();
  EXPECT_TRUE(tk::S().HelpPressed);
  EXPECT_EQ(tk::S().LastKey, keys::F1);
  s.ExtendedKey(keys::CtrlF10);
  s.WaitIdle();
  EXPECT_TRUE(tk::S().QuitPressed);
  s.Key(keys::Esc);
  s.WaitIdle();
  EXPECT_TRUE(tk::S().EscPressed);
}

TEST(Shortcut, KeysAreTranslatedAndAnUnusedOneIsKept) {
  struct Step {
    const char* name;
    uint8_t character, scan;  // character 0: an extended key
    bool markUsedFirst;
    uint8_t hotkey;
  };
  // The rows form a chain, each starting from the shortcut the row before left behind. Y survives
  // an extended key while unused; once marked used, the same extended key clears it to 0.
  // Reordering the rows changes the expected values.
  const Step steps[] = {
      {"division", '/', 0, false, 246},
      {"times", '*', 0, false, 'x'},
      {"enter", keys::Enter, 0, false, '='},
      {"comma", ',', 0, false, '<'},
      {"backspace", keys::Backspace, 0, false, '<'},
      {"letter", 'Y', 0, false, 'Y'},
      {"extended key keeps the unused one", 0, keys::Down, false, 'Y'},
      {"same key again", 'Y', 0, false, 'Y'},
      {"extended key after use", 0, keys::Down, true, 0},
      {"letter after use", 'Y', 0, true, 'Y'},
  };
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] { tk::ShowPointer(); }));
  ASSERT_TRUE(s.WaitIdle());
  for (const Step& st : steps) {
    // There is no button on this desktop to take the shortcut, so the test sets the mark itself.
    // The next key must clear it again, even an extended one.
    if (st.markUsedFirst) tk::S().HotkeyUsed = true;
    if (st.character)
      s.Key(st.character);
    else
      s.ExtendedKey(st.scan);
    s.WaitIdle();
    EXPECT_EQ(tk::S().Hotkey, st.hotkey) << st.name;
    EXPECT_FALSE(tk::S().HotkeyUsed) << st.name;
  }
}

TEST(Shortcut, TimesIsUpperCaseForTheKeyboardPointer) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {"--no-mouse"}), KeyboardDesktop());
  ASSERT_TRUE(s.WaitIdle());
  // The same key gives a lower-case x when a mouse is present, as the table in the test above
  // expects.
  s.Type("*");
  EXPECT_EQ(tk::S().Hotkey, 'X');
}

TEST(Shortcut, AnUnusedKeyPressesTheBoxButtonOpenedLater) {
  FixtureDir dir;
  std::atomic<bool> answered{false};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::ShowPointer();
              while (tk::S().Hotkey != 'Y') tk::PollInput();
              // The box opens only after the loop has seen Y, and no further key is typed. The
              // answer can therefore come only from the shortcut still pending from before.
              tk::YesNoCancelBox("Question", "", "", "", "", "Go on?");
              answered = true;
            }));
  ASSERT_TRUE(s.WaitIdle());
  s.Type("Y");
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_TRUE(answered);
  EXPECT_TRUE(tk::S().DialogResult);
  EXPECT_FALSE(tk::S().DialogCancelled);
}

TEST(DriverPointer, ShowAndHideKeepTheCounterBalanced) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] {
              tk::ShowPointer();
              tk::HidePointer();
              tk::HidePointer();
              tk::ShowPointer();
              tk::ShowPointer();
            }));
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_TRUE(tk::S().PointerVisible);
  // A mouse driver shows its pointer while this counter is 0 and hides it while it is negative.
  EXPECT_EQ(s.machine().mouse.showCounter, 0);
}

TEST(OwnPointer, HideTwiceShowOnceLeavesTheScreenClean) {
  FixtureDir dir;
  std::vector<int> blank;
  // The /M parameter makes the toolkit draw its own arrow while the mouse still moves it.
  Session s(MakeOptions(dir, {}, {"/M"}), Desktop([] {
              tk::S().ClockOn = false;
              tk::ShowPointer();
              tk::HidePointer();
              tk::HidePointer();
              tk::ShowPointer();
            }));
  ASSERT_TRUE(s.WaitIdle());
  // Hiding does not nest: one show is enough after two hides.
  EXPECT_TRUE(tk::S().PointerVisible);
  EXPECT_LT(s.machine().mouse.showCounter, 0);  // the driver never draws here
  s.MoveTo(100, 100);
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Pixel(101, 101), 15);
  EXPECT_EQ(s.Pixel(321, 241), 0);  // nothing left at the old place
}

// The shapes, read off the screen at (320, 240) over black.
std::vector<std::string> ShapeOnScreen(const Session& s) {
  // The 11 by 17 window has the pointer position as its top left corner. Only colour 15 becomes an
  // X, so the pointer must be at (320, 240) over a background without that colour.
  std::vector<std::string> rows;
  for (int y = 0; y < 17; ++y) {
    std::string row;
    for (int x = 0; x < 11; ++x) row += s.Pixel(320 + x, 240 + y) == 15 ? 'X' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(OwnPointer, ArrowAndWaitShapes) {
  FixtureDir dir;
  std::atomic<bool> wait{false};
  Session s(MakeOptions(dir, {"--no-mouse"}), Desktop([&] {
              tk::S().ClockOn = false;
              tk::ShowPointer();
              while (!wait) tk::PollInput();
              tk::WaitPointer();
            }));
  ASSERT_TRUE(s.WaitIdle());
  const std::vector<std::string> arrow = {
      "...........", ".X.........", ".XX........", ".XXX.......", ".XXXX......", ".XXXXX.....",
      ".XXXXXX....", ".XXXXXXX...", ".XXXXXXXX..", ".XXXXX.....", ".XX.XX.....", ".X...XX....",
      ".....XX....", "......XX...", "......XX...", "...........", "...........",
  };
  EXPECT_EQ(ShapeOnScreen(s), arrow);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 11; ++x) ASSERT_EQ(s.Pixel(x, y), 0) << "corner left dirty at " << x << "," << y;

  wait = true;
  // Changing the flag is nothing the machine can notice, so Resume runs the program a little
  // before it waits for idle.
  ASSERT_TRUE(Resume(s));
  auto shape = ShapeOnScreen(s);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 11; ++x) {
      // Holes are tested before the rim, because (10, 2) and (10, 3) lie on the right edge and are
      // still empty. In row 5, for example, x 3 to 7 are holes.
      bool hole = (x == 10 && (y == 2 || y == 3)) || (x >= 4 && x <= 6 && y >= 4 && y <= 6) ||
                  (x >= 5 && x <= 6 && y >= 7 && y <= 10) || (x == 5 && (y == 3 || y == 7)) ||
                  (y == 5 && (x == 3 || x == 7));
      // A pixel that is neither hole, rim nor in rows 12 to 16 is compared with itself, so the
      // drawing inside the plate is not pinned down here.
      char want = y >= 12 || hole ? '.' : (x == 0 || x == 10 || y == 0 || y == 11) ? 'X' : shape[y][x];
      EXPECT_EQ(shape[y][x], want) << x << "," << y;  // holes, empty rows and the plate's rim
    }
}

TEST(Clock, ShowsTheTimeAndFollowsTheMinute) {
  FixtureDir dir;
  Session s(MakeOptions(dir, {}, {"/M"}), Desktop([] { tk::ShowPointer(); }));
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_TRUE(s.TextAt(545, 9, "10:00", gr::SmallFont, 4, 0));
  EXPECT_EQ(s.Pixel(541, 10), 7);
  EXPECT_EQ(s.Pixel(573, 20), 7);
  EXPECT_EQ(s.Pixel(574, 20), 0);

  // The pointer rests on the clock while the minute changes.
  s.MoveTo(550, 8);
  ASSERT_TRUE(s.WaitIdle());
  // 60000 milliseconds take the clock from 10:00 to 10:01, which forces a redraw underneath the
  // arrow.
  s.AdvanceClock(60000);
  ASSERT_TRUE(s.WaitIdle());
  // The arrow's tip must still be on top after the redraw.
  EXPECT_EQ(s.Pixel(551, 9), 15);
  s.MoveTo(300, 300);
  ASSERT_TRUE(s.WaitIdle());
  // Moving away puts back what the arrow covered. That has to be the new time, not pixels saved
  // before the minute changed.
  EXPECT_TRUE(s.TextAt(545, 9, "10:01", gr::SmallFont, 4, 0));
  for (int y = 8; y < 25; ++y)
    for (int x = 550; x < 561; ++x) EXPECT_NE(s.Pixel(x, y), 15) << "pointer remnant at " << x << "," << y;
}

TEST(Clock, StaysOffWhenTurnedOff) {
  FixtureDir dir;
  Session s(MakeOptions(dir), Desktop([] {
              tk::S().ClockOn = false;
              tk::ShowPointer();
            }));
  ASSERT_TRUE(s.WaitIdle());
  // Two minutes pass, so a clock that was merely not drawn at the start, but still followed the
  // minute, would show up in the area scanned below.
  s.AdvanceClock(120000);
  ASSERT_TRUE(s.WaitIdle());
  for (int y = 0; y < 30; ++y)
    for (int x = 530; x < 600; ++x) ASSERT_EQ(s.Pixel(x, y), 0);
}

}  // namespace
