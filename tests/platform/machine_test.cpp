// How a run ends, the cost model, idle counting, pauses and the clock.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Keeps the reason of each Sync in the order they came and counts the ProgramEnded calls. It
// neither presses keys nor asks to quit, so a body run with it has to end by itself.
struct CountingBackend : Backend {
  std::vector<Wait> syncs;
  int ended = 0;
  void Sync(Machine&, Wait why) override { syncs.push_back(why); }
  void ProgramEnded(Machine&) override { ++ended; }
};

HostSettings Defaults() {
  HostSettings s;
  s.dir = "/nonexistent";
  return s;
}

TEST(RunProgram, EndsAndStatuses) {
  struct Case {
    const char* what;
    std::function<void()> entry;
    int status, exitCode;
    bool runtimeError;
  };
  // Halt takes the DOS code first and the host status second. Halt(7) leaves the status at 0
  // although the exit code is 7, while a run-time error reports its number as both. An escaping
  // std::bad_alloc counts as run-time error 203.
  const Case cases[] = {
      {"returns", [] {}, 0, 0, false},
      {"halts with a host status", [] { Halt(1, 1); }, 1, 1, false},
      {"halts with code only", [] { Halt(7); }, 0, 7, false},
      {"run-time error", [] { RunError(101); }, 101, 101, true},
      {"out of memory", [] { throw std::bad_alloc(); }, 203, 203, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingBackend backend;
    Machine m(Defaults(), &backend);
    RunResult r = RunProgram(m, c.entry);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.runtimeError, c.runtimeError);
    // However the body ends, the backend hears of it once, and no machine is current afterwards:
    // M() may be used only while a run is on.
    EXPECT_EQ(backend.ended, 1);
    EXPECT_FALSE(HaveMachine());
  }
}

TEST(RunProgram, HooksRunOnceLatestFirstThenExitHandler) {
  Machine m(Defaults(), nullptr);
  std::vector<std::string> order;
  int handlerCode = -1;
  bool handlerRuntime = false;
  RunResult r = RunProgram(m, [&] {
    AddShutdownHook([&] { order.push_back("first"); });
    AddShutdownHook([&] { order.push_back("second"); });
    // The exit handler is set last but runs after both hooks, and gets the code of the error
    // together with the flag that tells a run-time error from a plain halt.
    SetExitHandler([&](int code, bool runtime) {
      order.push_back("exit");
      handlerCode = code;
      handlerRuntime = runtime;
    });
    RunError(100);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "exit"}));
  EXPECT_EQ(handlerCode, 100);
  EXPECT_TRUE(handlerRuntime);
  EXPECT_EQ(r.status, 100);

  // A new run starts without the last run's handlers.
  order.clear();
  // The same Machine is used again, so a hook or handler kept from the first run would push into
  // order here.
  RunProgram(m, [] {});
  EXPECT_TRUE(order.empty());
}

TEST(RunProgram, ExitHandlerThatEndsDoesNotChangeTheResult) {
  Machine m(Defaults(), nullptr);
  RunResult r = RunProgram(m, [] {
    // The result is settled before the exit handler runs. If this Halt could replace it, the run
    // would report status 0 and hide error 2.
    SetExitHandler([](int, bool) { Halt(0, 0); });
    RunError(2);
  });
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.runtimeError);
}

TEST(RunProgram, QuitRequestCallsTheHandlerOnceAndEndsWithZero) {
  CountingBackend backend;
  Machine m(Defaults(), &backend);
  int quitCalls = 0, loops = 0;
  RunResult r = RunProgram(m, [&] {
    SetQuitHandler([&] {
      ++quitCalls;
      KeyPressed();  // services still work in the handler and do not end it again
    });
    for (;;) {
      // RequestQuit only leaves a request and returns. The KeyPressed below it, in the same third
      // pass, acts on it, so loops never gets to 4.
      if (++loops == 3) M().RequestQuit();
      KeyPressed();
    }
  });
  EXPECT_EQ(quitCalls, 1);
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.runtimeError);
}

TEST(RunProgram, QuitDuringTheExitHandlersWaitEndsIt) {
  struct ClosingBackend : Backend {
    int keyWaits = 0;
    void Sync(Machine& m, Wait why) override {
      // The first key wait returns with no key, which makes ReadKey wait again; the second one
      // brings the quit request. Other kinds of Sync are not counted, because && stops before the
      // increment.
      if (why == Wait::KeyWait && ++keyWaits == 2) m.RequestQuit();
    }
  } backend;
  Machine m(Defaults(), &backend);
  int quitCalls = 0;
  bool handlerEnded = false;
  RunResult r = RunProgram(m, [&] {
    SetQuitHandler([&] { ++quitCalls; });
    SetExitHandler([&](int, bool) {
      ReadKey();  // waits for Enter; the window is closed meanwhile
      handlerEnded = true;
    });
    RunError(5);
  });
  EXPECT_FALSE(handlerEnded);
  // The program is already ending when the request comes, so the quit handler is left out and only
  // the exit handler's wait is cut short.
  EXPECT_EQ(quitCalls, 0);
  EXPECT_EQ(r.status, 5);  // still reported as the failure it was
}

TEST(RunProgram, WaitingForAKeyWithNoBackendEnds) {
  Machine m(Defaults(), nullptr);
  // Without a backend no key can ever come. The wait therefore ends like a quit request, with
  // status 0, instead of hanging.
  RunResult r = RunProgram(m, [] { ReadKey(); });
  EXPECT_EQ(r.status, 0);
  // The next run starts without the old request.
  bool ran = false;
  RunProgram(m, [&] {
    // A request left from the run before would end the program in this poll, and ran would stay
    // false.
    KeyPressed();
    ran = true;
  });
  EXPECT_TRUE(ran);
}

TEST(RunProgram, UnexpectedExceptionStillCleansUp) {
  Machine m(Defaults(), nullptr);
  bool hook = false;
  // Unlike std::bad_alloc, this exception is not turned into a RunResult. It reaches the caller,
  // but only after the hooks have run and the machine is no longer current.
  EXPECT_THROW(RunProgram(m,
                          [&] {
                            AddShutdownHook([&] { hook = true; });
                            throw std::runtime_error("fault");
                          }),
               std::runtime_error);
  EXPECT_TRUE(hook);
  EXPECT_FALSE(HaveMachine());
}

TEST(Machine, SettingsChooseAdapterMouseAndSpeed) {
  HostSettings s = Defaults();
  s.adapter = "ega";
  s.noMouse = true;
  s.speed = "fast";
  Machine m(s, nullptr);
  EXPECT_EQ(m.video.adapter, AdapterKind::EGA);
  EXPECT_FALSE(m.mouse.installed);
  EXPECT_DOUBLE_EQ(m.clock.speed, 0.25);
}

TEST(Machine, ChargeScalesWithSpeedButPausesDoNot) {
  struct Case {
    const char* speed;
    uint64_t charged;
  };
  // The speed is a factor on charged work: 1000 us become 2000 at "slow" (2), 250 at "fast" (0.25)
  // and 0 at "max". The pause of 50 ms adds its full 50000 us at each of them, so at "max" the
  // clock moves by pauses alone.
  for (const Case& c : {Case{"pc", 1000}, Case{"slow", 2000}, Case{"fast", 250}, Case{"max", 0}}) {
    SCOPED_TRACE(c.speed);
    HostSettings s = Defaults();
    s.speed = c.speed;
    Machine m(s, nullptr);
    m.Charge(1000);
    EXPECT_EQ(m.clock.nowUs, c.charged);
    RunProgram(m, [] { con::Delay(50); });
    EXPECT_EQ(m.clock.nowUs, c.charged + 50000);
  }
}

TEST(Machine, SmallPixelChargesAddUp) {
  Machine m(Defaults(), nullptr);
  // The fraction of a microsecond left by one call has to be carried to the next. Rounding every
  // call by itself could be off by up to half a microsecond a thousand times, far outside the
  // tolerance of 1.
  for (int i = 0; i < 1000; ++i) m.ChargePixels(10);  // 10000 pixels, each well below a microsecond
  EXPECT_NEAR(static_cast<double>(m.clock.nowUs), 10000 * platform::cost::kPixel, 1.0);
}

TEST(Machine, IdlePollsCountOnlyUnchangedPolls) {
  Machine m(Defaults(), nullptr);
  RunProgram(m, [&] {
    m.Sync(Wait::Poll);
    m.Sync(Wait::Poll);
    // A pause counts as idle just as a poll does.
    m.Sync(Wait::Pause);
    EXPECT_EQ(m.IdlePolls(), 3u);
    // Stands for a change on the screen. The Sync that first notices it sets the count to 0 and is
    // not counted itself; the one after it makes 1.
    ++m.video.generation;
    m.Sync(Wait::Poll);
    EXPECT_EQ(m.IdlePolls(), 0u);
    m.Sync(Wait::Poll);
    EXPECT_EQ(m.IdlePolls(), 1u);
    PushKey('a', 30);
    m.Sync(Wait::Poll);
    EXPECT_EQ(m.IdlePolls(), 0u);
  });
}

TEST(Machine, TellCollectsTerminalLines) {
  Machine m(Defaults(), nullptr);
  // Works outside a run too, and ends each message with a newline of its own.
  m.Tell("Printed to /x.pdf");
  m.Tell("second");
  EXPECT_EQ(m.terminal, "Printed to /x.pdf\nsecond\n");
}

TEST(Clock, PauseMovesTimeOfDayAndHandsOverInSteps) {
  CountingBackend backend;
  Machine m(Defaults(), &backend);
  // 36059 seconds are 10:00:59, so 1.5 s later the clock reads 10:01:00.50 and the pause has
  // crossed a minute.
  m.clock.startSecondOfDay = 10 * 3600 + 59;
  con::TimeOfDay before, after;
  uint64_t millisBefore = 0, millisAfter = 0;
  RunProgram(m, [&] {
    before = con::GetTime();
    millisBefore = con::Millis();
    con::Delay(1500);
    after = con::GetTime();
    millisAfter = con::Millis();
  });
  EXPECT_EQ(millisAfter - millisBefore, 1500u);
  EXPECT_EQ(before.hour, 10);
  EXPECT_EQ(before.minute, 0);
  EXPECT_EQ(before.second, 59);
  EXPECT_EQ(after.minute, 1);
  EXPECT_EQ(after.second, 0);
  EXPECT_EQ(after.hundredths, 50);
  // Every step of at most 10 ms was handed to the backend.
  EXPECT_EQ(backend.syncs.size(), 150u);
  for (Wait w : backend.syncs) EXPECT_EQ(w, Wait::Pause);
}

TEST(Clock, MidnightRollsDateAndDayOfWeek) {
  struct Case {
    int year, month, day, dow;
    int nextYear, nextMonth, nextDay, nextDow;
  };
  // Days of the week run from 0 for Sunday to 6 for Saturday, so the last case has to wrap from 6
  // to 0 instead of reaching 7.
  const Case cases[] = {
      {1995, 8, 21, 1, 1995, 8, 22, 2},  // Monday to Tuesday
      {1995, 12, 31, 0, 1996, 1, 1, 1},  // year end, Sunday to Monday
      {1996, 2, 28, 3, 1996, 2, 29, 4},  // leap day
      {1995, 2, 28, 2, 1995, 3, 1, 3},   // no leap day
      {1995, 8, 26, 6, 1995, 8, 27, 0},  // Saturday to Sunday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    Machine m(Defaults(), nullptr);
    m.clock.startYear = c.year;
    m.clock.startMonth = c.month;
    m.clock.startDay = c.day;
    m.clock.startDow = c.dow;
    // 23:59:59, the last second of the day: a pause of 1000 ms lands on 0:00:00 of the next date.
    m.clock.startSecondOfDay = 86399;
    con::Date d0, d1;
    con::TimeOfDay t1;
    RunProgram(m, [&] {
      d0 = con::GetDate();
      con::Delay(1000);
      d1 = con::GetDate();
      t1 = con::GetTime();
    });
    EXPECT_EQ(d0.year, c.year);
    EXPECT_EQ(d0.day, c.day);
    EXPECT_EQ(d0.dayOfWeek, c.dow);
    EXPECT_EQ(d1.year, c.nextYear);
    EXPECT_EQ(d1.month, c.nextMonth);
    EXPECT_EQ(d1.day, c.nextDay);
    EXPECT_EQ(d1.dayOfWeek, c.nextDow);
    EXPECT_EQ(t1.hour, 0);
    EXPECT_EQ(t1.second, 0);
  }
}

}  // namespace
}  // namespace platform
