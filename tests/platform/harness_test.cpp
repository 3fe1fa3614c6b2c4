// The headless session drives a small program of its own like a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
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

// What the synthetic program saw; reset by every run.
struct Seen {
  std::vector<int> keys;  // bytes as read: 0 then the scan code for extended keys
  int clicks = 0;
  int heldPasses = 0;
  bool quitHandlerRan = false;
};
Seen seen;

// A button at (100, 100)-(199, 149) with "OK" in it; a second area at
// (300, 100)-(339, 139) counts passes while the left button is held on it.
// Esc leaves graphics for a goodbye text, waits for a key and ends with
// DOS code 4 (host status 1). Every click turns the button red.
void Program() {
  seen = {};
  platform::SetQuitHandler([] { seen.quitHandlerRan = true; });
  platform::BiosSetMode(0x12);
  graph::SetFillColour(2);
  graph::Bar(100, 100, 199, 149);
  graph::SetColour(15);
  graph::OutTextXY(140, 121, "OK");
  graph::SetFillColour(1);
  graph::Bar(300, 100, 339, 139);
  platform::MouseReset();
  platform::MouseShow();
  bool armed = false;
  for (;;) {
    int x, y, b;
    platform::MouseGetState(x, y, b);
    bool onButton = x >= 100 && x <= 199 && y >= 100 && y <= 149;
    if (b & 1) {
      if (onButton) armed = true;
      if (x >= 300 && x <= 339 && y >= 100 && y <= 139) ++seen.heldPasses;
    } else if (armed) {
      armed = false;
      if (onButton) {
        ++seen.clicks;
        graph::SetFillColour(4);
        graph::Bar(100, 100, 199, 149);
        graph::SetColour(15);
        graph::OutTextXY(140, 121, "OK");
      }
    }
    if (platform::KeyPressed()) {
      int k = platform::ReadKey();
      seen.keys.push_back(k);
      if (k == 0) seen.keys.push_back(platform::ReadKey());
      if (k == 27) break;
    }
  }
  platform::con::TextMode25();
  platform::con::WriteLine("Goodbye.");
  platform::ReadKey();  // blocks: the session sees a program waiting for a key
  platform::Halt(4, 1);
}

Options Plain() {
  Options o;
  o.programName = "harness";
  return o;
}

TEST(HarnessSession, SettlesWhenThereIsNothingToDo) {
  Session s(Plain(), Program);
  DumpScreenOnFailure dump(s);
  EXPECT_TRUE(s.WaitIdle(1000));
  EXPECT_FALSE(s.Ended());
  // Settling takes emulated time, but not much: a few dozen polls.
  EXPECT_LT(s.machine().clock.nowUs, 100'000u);
  EXPECT_EQ(s.Pixel(150, 102), 2);
  EXPECT_EQ(s.Pixel(320, 120), 1);
  EXPECT_EQ(s.Pixel(50, 50), 0);
  EXPECT_EQ(s.Rgb(150, 102), 0x00AA00u);
  EXPECT_TRUE(s.TextAt(140, 121, "OK", graph::DefaultFont, 1, 15));
  EXPECT_TRUE(s.TextAt(140, 121, "OK"));
  EXPECT_FALSE(s.TextAt(140, 121, "OK", graph::DefaultFont, 1, 14));
  EXPECT_FALSE(s.TextAt(141, 121, "OK"));
  EXPECT_FALSE(s.TextAt(140, 121, "KO"));
  // A solid area of the colour is not text.
  EXPECT_FALSE(s.TextAt(310, 110, "OK", graph::DefaultFont, 1, 1));
}

TEST(HarnessSession, ClickOnTheDrawnButton) {
  Session s(Plain(), Program);
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  s.Click(20, 20);  // outside
  EXPECT_EQ(seen.clicks, 0);
  EXPECT_EQ(s.Pixel(150, 102), 2);
  s.Click(150, 125);
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_EQ(s.Pixel(150, 102), 4);
  EXPECT_TRUE(s.TextAt(140, 121, "OK", graph::DefaultFont, 1, 15));

  // Pressed inside, released outside: no click.
  s.MoveTo(150, 125);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(250, 125);
  ASSERT_TRUE(s.WaitIdle());
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(seen.clicks, 1);
}

TEST(HarnessSession, KeysArriveAsTheBiosGivesThem) {
  Session s(Plain(), Program);
  ASSERT_TRUE(s.WaitIdle());
  s.Key('a');
  ASSERT_TRUE(s.WaitIdle());
  s.ExtendedKey(platform::keys::CtrlPgDn);
  ASSERT_TRUE(s.WaitIdle());
  s.Type("B\xC3\xA9");  // "Bé": é is 130 in code page 437
  s.ExtendedKey(platform::keys::F1);
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(seen.keys, (std::vector<int>{'a', 0, 118, 'B', 130, 0, 59}));
}

TEST(HarnessSession, RunForKeepsGoingWhileAButtonIsHeld) {
  Session s(Plain(), Program);
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(320, 120);
  s.Press();
  uint64_t before = s.machine().clock.nowUs;
  s.RunFor(200);
  uint64_t ran = s.machine().clock.nowUs - before;
  EXPECT_GE(ran, 200'000u);
  EXPECT_LT(ran, 210'000u);  // it stops soon after the deadline
  int passes = seen.heldPasses;
  EXPECT_GT(passes, 10);
  s.RunFor(200);
  EXPECT_GT(seen.heldPasses, passes);  // still counting: the hold is not idleness
  s.Release();
  EXPECT_TRUE(s.WaitIdle(1000));
}

TEST(HarnessSession, TextModeScreenAndExitStatus) {
  Session s(Plain(), Program);
  ASSERT_TRUE(s.WaitIdle());
  s.Key(27);
  EXPECT_TRUE(s.WaitIdle());  // waiting for a key in text mode
  EXPECT_FALSE(s.Ended());
  ASSERT_FALSE(s.TextRows().empty());
  EXPECT_EQ(s.TextRows()[0], "Goodbye.");
  s.RunFor(5000);
  EXPECT_FALSE(s.Ended());
  s.Key(' ');
  EXPECT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  auto r = s.Result();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_FALSE(r.runtimeError);
  EXPECT_EQ(r.finalText.substr(0, 8), "Goodbye.");
  EXPECT_FALSE(seen.quitHandlerRan);
}

TEST(HarnessSession, QuitRequestEndsTheRunWithStatusZero) {
  Session s(Plain(), Program);
  ASSERT_TRUE(s.WaitIdle());
  s.RequestQuit();
  EXPECT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  EXPECT_TRUE(seen.quitHandlerRan);
  EXPECT_EQ(s.Result().status, 0);
  EXPECT_EQ(s.Result().exitCode, 0);
}

TEST(HarnessSession, DestructorEndsAProgramStillRunning) {
  {
    Session s(Plain(), Program);
    ASSERT_TRUE(s.WaitIdle());
  }
  EXPECT_TRUE(seen.quitHandlerRan);

  // A program that ignores the request and never stops polling is ended hard.
  int passes = 0;
  {
    Session s(Plain(), [&] {
      platform::SetQuitHandler([&] {
        for (;;) platform::KeyPressed(), ++passes;
      });
      for (;;) platform::KeyPressed();
    });
    ASSERT_TRUE(s.WaitIdle());
  }
  EXPECT_GT(passes, 0);
}

TEST(HarnessSession, MachineIsBuiltFromTheOptions) {
  Options o = Plain();
  o.params = {"/M", "two"};
  o.env = {"BLASTER=A220 I5 D1"};
  o.hostArgs = {"--no-mouse", "--adapter=EGA"};
  o.year = 1996, o.month = 2, o.day = 29, o.dayOfWeek = 4, o.hour = 23, o.minute = 59;
  struct {
    int params = 0;
    std::string p1, blaster, home;
    platform::con::Date date;
    platform::con::TimeOfDay time;
    int reset = 0;
  } got;
  Session s(o, [&] {
    got.params = platform::dos::ParamCount();
    got.p1 = platform::dos::ParamStr(1);
    got.blaster = platform::dos::GetEnv("BLASTER");
    got.home = platform::dos::GetEnv("HOME");
    got.date = platform::con::GetDate();
    got.time = platform::con::GetTime();
    got.reset = platform::MouseReset();
    platform::ReadKey();
  });
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(got.params, 2);
  EXPECT_EQ(got.p1, "/M");
  EXPECT_EQ(got.blaster, "A220 I5 D1");
  EXPECT_EQ(got.home, "");  // the host's environment stays out
  EXPECT_EQ(got.date.year, 1996);
  EXPECT_EQ(got.date.month, 2);
  EXPECT_EQ(got.date.day, 29);
  EXPECT_EQ(got.time.hour, 23);
  EXPECT_EQ(got.time.minute, 59);
  EXPECT_EQ(got.reset, 0);  // --no-mouse
  EXPECT_EQ(s.machine().video.adapter, platform::AdapterKind::EGA);
  EXPECT_EQ(s.machine().programName, "harness");
  EXPECT_TRUE(std::filesystem::is_directory(s.DriveC()));

  // The clock moves on between calls when the test says so.
  s.AdvanceClock(61'000);
  s.Key(' ');
  EXPECT_TRUE(s.WaitIdle());
  EXPECT_TRUE(s.Ended());
}

TEST(HarnessSession, FreshDriveCIsRemovedAfterwards) {
  std::filesystem::path c;
  {
    Session s(Plain(), [] { platform::ReadKey(); });
    c = s.DriveC();
    EXPECT_TRUE(std::filesystem::is_directory(c));
  }
  EXPECT_FALSE(std::filesystem::exists(c));
}

// A pass much longer than the idle poll count: 200 polls of the keyboard,
// then one look at the button and one at the keys. Idle must not be called
// before that look has seen the last input.
struct LongPass {
  int presses = 0, releases = 0;
  std::vector<int> keys;
};
LongPass longPass;

void LongPassProgram() {
  longPass = {};
  platform::BiosSetMode(0x12);
  platform::MouseReset();
  bool held = false;
  for (;;) {
    for (int i = 0; i < 200; ++i) (void)platform::KeyPressed();
    int x, y, b;
    platform::MouseGetState(x, y, b);
    if ((b & 1) != held) {
      held = b & 1;
      ++(held ? longPass.presses : longPass.releases);
    }
    while (platform::KeyPressed()) longPass.keys.push_back(platform::ReadKey());
  }
}

TEST(HarnessSession, IdleComesOnlyAfterAWholePassSawTheInput) {
  Session s(Plain(), LongPassProgram);
  ASSERT_TRUE(s.WaitIdle());
  for (int round = 1; round <= 3; ++round) {
    s.Press();
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(longPass.presses, round);
    s.Release();
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(longPass.releases, round);
  }
  s.Key('a');
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(longPass.keys, std::vector<int>{'a'});
}

// Press and Release back to back, after a rest, is a tap: the program
// sees the press on a look of its own, and then the release.
TEST(HarnessSession, ATapBetweenTwoLooksIsStillAPressAndARelease) {
  Session s(Plain(), LongPassProgram);
  ASSERT_TRUE(s.WaitIdle());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    s.AdvanceClock(2000);  // a rest
    s.Press();
    s.Release();
    ASSERT_TRUE(s.WaitIdle());
    EXPECT_EQ(longPass.presses, round);
    EXPECT_EQ(longPass.releases, round);
  }
}

}  // namespace
