// Keyboard buffer, Ctrl+Break, the mouse driver and the console line read.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Types the scripted keys one at a time whenever the program waits for a
// key; with nothing left to type it asks the program to quit, so a test
// that waits for too many keys ends instead of hanging.
struct TypistBackend : Backend {
  std::deque<std::pair<uint8_t, uint8_t>> keys;
  int keyWaits = 0;
  void Sync(Machine& m, Wait why) override {
    if (why != Wait::KeyWait) return;
    ++keyWaits;
    if (keys.empty()) {
      m.RequestQuit();
      return;
    }
    PushKey(keys.front().first, keys.front().second);
    keys.pop_front();
  }
};

HostSettings Defaults() {
  HostSettings s;
  s.dir = "/nonexistent";
  return s;
}

TEST(Keyboard, OrdinaryAndExtendedKeys) {
  TypistBackend backend;
  backend.keys = {{'a', 30}, {0, keys::PgDn}, {keys::Enter, 28}, {0, keys::CtrlF10}};
  Machine m(Defaults(), &backend);
  std::vector<int> read;
  RunResult r = RunProgram(m, [&] {
    for (int i = 0; i < 6; ++i) read.push_back(ReadKey());
    EXPECT_FALSE(KeyPressed());
  });
  EXPECT_EQ(read, (std::vector<int>{'a', 0, keys::PgDn, keys::Enter, 0, keys::CtrlF10}));
  EXPECT_EQ(r.status, 0);
}

TEST(Keyboard, KeyPressedSeesThePendingScanCodeAndReadsNothing) {
  Machine m(Defaults(), nullptr);
  RunProgram(m, [&] {
    EXPECT_FALSE(KeyPressed());
    PushKey(0, keys::F1);
    EXPECT_TRUE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed());  // the scan code is still to come
    EXPECT_EQ(ReadKey(), keys::F1);
    EXPECT_FALSE(KeyPressed());
  });
}

TEST(Keyboard, PollsCostTimeAndAFullBufferDropsKeys) {
  Machine m(Defaults(), nullptr);
  RunProgram(m, [&] {
    uint64_t t0 = M().clock.nowUs;
    KeyPressed();
    EXPECT_EQ(M().clock.nowUs - t0, kInputPollCostUs);
    for (int i = 0; i < 20; ++i) PushKey(static_cast<uint8_t>('a' + i), 0x10);
    EXPECT_EQ(M().keyboard.buffer.size(), Keyboard::kCapacity);
    std::string got;
    while (KeyPressed()) got += static_cast<char>(ReadKey());
    EXPECT_EQ(got, "abcdefghijklmno");
  });
}

TEST(Keyboard, CtrlBreakEndsOnlyWhileCheckingIsOn) {
  {
    Machine m(Defaults(), nullptr);
    RunResult r = RunProgram(m, [&] {
      PushKey('x', 45);
      HostCtrlBreak();
      KeyPressed();
      ADD_FAILURE() << "Ctrl+Break did not end the program";
    });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.status, 130);
    EXPECT_FALSE(r.runtimeError);
  }
  {
    TypistBackend backend;
    backend.keys = {{'y', 21}};
    Machine m(Defaults(), &backend);
    RunResult r = RunProgram(m, [&] {
      SetBreakCheck(false);
      PushKey('x', 45);
      HostCtrlBreak();  // empties the buffer, like the BIOS
      EXPECT_EQ(ReadKey(), 'y');
    });
    EXPECT_EQ(r.status, 0);
  }
}

TEST(Mouse, ShowCounterLikeADriver) {
  Machine m(Defaults(), nullptr);
  RunProgram(m, [&] {
    EXPECT_EQ(MouseReset(), -1);
    EXPECT_FALSE(MousePointerShown());
    MouseShow();
    EXPECT_TRUE(MousePointerShown());
    MouseShow();  // never above 0
    MouseHide();
    EXPECT_FALSE(MousePointerShown());
    MouseHide();
    MouseShow();
    EXPECT_FALSE(MousePointerShown());  // two hides need two shows
    MouseShow();
    EXPECT_TRUE(MousePointerShown());
    MouseReset();
    EXPECT_FALSE(MousePointerShown());
  });
}

TEST(Mouse, PositionRangesAndHostMovement) {
  Machine m(Defaults(), nullptr);
  RunProgram(m, [&] {
    MouseReset();
    int x, y, b;
    MouseGetState(x, y, b);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(b, 0);
    MouseSetVerticalRange(479, 100);  // swapped like a driver does
    EXPECT_EQ(M().mouse.minY, 100);
    HostMouse(-50, 10, 1);
    MouseGetState(x, y, b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(b, 1);
    MouseSetHorizontalRange(10, 20);
    MouseGetState(x, y, b);
    EXPECT_EQ(x, 10);
    MouseSetPosition(500, 500);
    MouseGetState(x, y, b);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 479);
    // An unchanged host report is not an input change.
    uint64_t idle = M().IdlePolls();
    HostMouse(20, 479, 1);
    M().Sync(Wait::Poll);
    EXPECT_EQ(M().IdlePolls(), idle + 1);
  });
}

TEST(Mouse, NoDriverInstalled) {
  HostSettings s = Defaults();
  s.noMouse = true;
  Machine m(s, nullptr);
  RunProgram(m, [&] {
    EXPECT_EQ(MouseReset(), 0);
    MouseShow();
    EXPECT_FALSE(MousePointerShown());
    HostMouse(100, 100, 3);
    MouseSetPosition(5, 5);
    int x = -1, y = -1, b = -1;
    MouseGetState(x, y, b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b, 0);
  });
}

// An arrow takes only notches of its own direction, one at a time: what
// is left, either way, waits in the driver for the arrow it belongs to.
TEST(Mouse, WheelNotchesAreTakenOneAtATimeInTheirDirection) {
  struct Case {
    const char* label;
    std::vector<int> turns;
    int direction;
    int taken;  // takes until the first refusal
    int left;   // the counter after them
  };
  const Case cases[] = {
      {"three down taken by a down arrow", {1, 1, 1}, 1, 3, 0},
      {"down notches left for the down arrow by an up arrow", {2}, -1, 0, 2},
      {"one way and the other cancel", {2, -2}, 1, 0, 0},
      {"up notches left over after a cancel", {1, -3}, -1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Machine m(Defaults(), nullptr);
    RunProgram(m, [&] {
      MouseReset();
      for (int n : c.turns) HostMouseWheel(n);
      int taken = 0;
      while (MouseTakeWheel(c.direction)) ++taken;
      EXPECT_EQ(taken, c.taken);
      EXPECT_EQ(MouseReadWheel(), c.left);
    });
  }
}

TEST(Mouse, WheelCounterIsReadAndReset) {
  struct Case {
    const char* label;
    bool noMouse, wheel;
    std::vector<int> turns;
    int first;  // the counter at the first read
  };
  const Case cases[] = {
      {"towards the user", false, true, {1, 2}, 3},
      {"both ways", false, true, {3, -5}, -2},
      {"a flood stops at the signed byte", false, true, {100, 100}, 127},
      {"--wheel=no", false, false, {2}, 0},
      {"no driver", true, true, {2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HostSettings s = Defaults();
    s.noMouse = c.noMouse;
    s.wheel = c.wheel;
    Machine m(s, nullptr);
    RunProgram(m, [&] {
      MouseReset();
      for (int n : c.turns) HostMouseWheel(n);
      EXPECT_EQ(MouseReadWheel(), c.first);
      EXPECT_EQ(MouseReadWheel(), 0);  // read means reset
      HostMouseWheel(-1);
      MouseReset();  // a reset starts from no notches too
      EXPECT_EQ(MouseReadWheel(), 0);
    });
  }
}

TEST(Console, ReadLineTakesPrintablesAndBackspace) {
  TypistBackend backend;
  backend.keys = {{'a', 30}, {'b', 48}, {keys::Backspace, 14}, {0, keys::Up}, {'c', 46}, {keys::Enter, 28}};
  Machine m(Defaults(), &backend);
  std::string line;
  RunProgram(m, [&] {
    con::TextMode25();
    line = con::ReadLine();
  });
  EXPECT_EQ(line, "ac");
}

}  // namespace
}  // namespace platform
