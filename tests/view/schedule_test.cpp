// The schedule of a backend that shows the machine in real time, over a fake
// clock and a fake surface: what a program that polls, reads or rests gets
// from it, as the window and the page would give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/view/schedule.h"

namespace {

using platform::Machine;
using platform::view::Schedule;
using platform::view::ScheduleOptions;

constexpr int64_t kMs = 1000, kSecond = 1'000'000;

// Something the host delivers at a moment of real time.
struct HostEvent {
  enum Kind { Move, Press, Release, Wake } kind;
  int64_t atUs;
  int x = 0, y = 0;
};

struct Waited {
  int64_t atUs;
  int askedMs;
  int64_t tookUs;
  bool resting;
};

// A host whose real time moves only by what a hand-over costs and by its
// waits, which end at the next event.
class FakeHost final : public platform::Backend, public platform::view::Surface {
 public:
  explicit FakeHost(ScheduleOptions options) : schedule(options) {}

  void Sync(Machine& m, platform::Wait why) override { schedule.Sync(m, why, *this); }

  int64_t NowUs() override { return now; }
  bool Begin(Machine& /*m*/) override {
    now += handOverUs;
    return true;
  }
  void Pump(Machine& m) override { Deliver(m); }
  void WaitFor(Machine& m, int ms, bool resting) override {
    int64_t until = now + int64_t{ms} * kMs;
    if (next < events.size()) until = std::max(now, std::min(until, events[next].atUs));
    waits.push_back({now, ms, until - now, resting});
    now = until;
    Deliver(m);
  }
  uint64_t InputEvents() const override { return inputs; }
  bool Stale(const Machine& m) override {
    return m.video.generation != shownGeneration || m.mouse.x != shownX || m.mouse.y != shownY;
  }
  void Present(Machine& m) override {
    shownGeneration = m.video.generation;
    shownX = m.mouse.x;
    shownY = m.mouse.y;
    presents.push_back(now);
  }
  int64_t BeforeRest(Machine& /*m*/, int64_t maxUs) override {
    return soundWakeUs > 0 ? std::min(maxUs, soundWakeUs) : maxUs;
  }

  // Waits of at least that many milliseconds, from..to of real time.
  int WaitsBetween(int64_t from, int64_t to, int atLeastMs = 0) const {
    return static_cast<int>(std::count_if(waits.begin(), waits.end(), [&](const Waited& w) {
      return w.atUs >= from && w.atUs < to && w.askedMs >= atLeastMs;
    }));
  }
  int PresentsBetween(int64_t from, int64_t to) const {
    return static_cast<int>(
        std::count_if(presents.begin(), presents.end(), [&](int64_t t) { return t >= from && t < to; }));
  }

  Schedule schedule;
  int64_t now = 0;
  int64_t handOverUs = 5;   // a host far quicker than the emulated PC
  int64_t soundWakeUs = 0;  // the page's wake for its sound (0: none)
  std::vector<HostEvent> events;
  bool woken = false;  // what the music thread changed before its wake
  std::vector<Waited> waits;
  std::vector<int64_t> presents;

 private:
  // As the window does: the events due, a button ending the batch (the
  // program sees a press before its release).
  void Deliver(Machine& m) {
    auto& pointer = schedule.pointer();
    while (next < events.size() && events[next].atUs <= now) {
      const HostEvent& e = events[next++];
      if (e.kind == HostEvent::Wake) {
        // The music thread: its state first, then the wake.
        woken = true;
        platform::audio::WakeProgram();
        continue;
      }
      ++inputs;
      if (e.kind == HostEvent::Move) {
        pointer.MoveTo(m, e.x, e.y);
        continue;
      }
      pointer.Button(m, 1, e.kind == HostEvent::Press, pointer.x, pointer.y);
      break;
    }
  }

  size_t next = 0;
  uint64_t inputs = 0;
  uint64_t shownGeneration = ~uint64_t{0};
  int shownX = -1, shownY = -1;
};

// What the program saw, in real time of the host.
struct Seen {
  std::vector<int64_t> moves;  // a new pointer position
  std::vector<std::pair<int64_t, int>> buttons;
  std::vector<uint64_t> buttonEmulatedUs;
  int64_t woken = -1;  // the music's change
  int64_t timedDue = -1;
  int64_t minuteShown = -1;
  uint64_t endEmulatedUs = 0;
};

enum class Work { Polls, Reads };

struct Case {
  std::string name;
  ScheduleOptions options;
  Work work = Work::Polls;
  int64_t runUs = 0;
  std::vector<HostEvent> events;
  int64_t timedSongEndUs = 0;  // the program asks to be woken (a song without a device)
  int64_t soundWakeUs = 0;
  int64_t startSecondOfDay = 10 * 3600;
  std::function<void(const FakeHost&, const Seen&)> check;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Pointer motion as the benchmark gives it: 45 a second.
constexpr int64_t kMotionUs = 22 * kMs;

const ScheduleOptions kWindow{.yieldUs = 0, .maxRestUs = kSecond};
const ScheduleOptions kPage{.yieldUs = 16 * kMs, .maxRestUs = kSecond};

// Polls of one pass of the program's loop: the mouse is read at each, the
// music, the clock and what it timed once a pass (as the magazine's
// contents screen runs its music panel).
constexpr int kPollsPerPass = 60;

// The program: a screen drawn once, then a loop that polls the mouse and
// shows what changed; or a long read that draws its progress.
Seen RunCase(const Case& c, FakeHost& host) {
  Seen seen;
  platform::HostSettings settings;
  Machine m(settings, &host);
  host.events = c.events;
  host.soundWakeUs = c.soundWakeUs;
  m.clock.startSecondOfDay = c.startSecondOfDay;
  platform::RunProgram(m, [&] {
    platform::MouseReset();
    ++m.video.generation;
    if (c.timedSongEndUs > 0) m.WakeBy(m.clock.nowUs + static_cast<uint64_t>(c.timedSongEndUs));
    const uint64_t due = m.clock.nowUs + static_cast<uint64_t>(c.timedSongEndUs);
    int lastX = -1, lastY = -1, lastButtons = 0;
    int64_t minute = platform::MinuteOfDay(m.clock);
    for (int poll = 0; host.now < c.runUs; ++poll) {
      if (c.work == Work::Reads) {
        m.Work();
        m.Charge(500);
        ++m.video.generation;
        m.Sync(platform::Wait::Work);
        continue;
      }
      int x, y, b;
      platform::MouseGetState(x, y, b);
      if (lastX >= 0 && (x != lastX || y != lastY)) seen.moves.push_back(host.now);
      lastX = x;
      lastY = y;
      if (b != lastButtons) {
        seen.buttons.emplace_back(host.now, b);
        seen.buttonEmulatedUs.push_back(m.clock.nowUs);
        lastButtons = b;
      }
      if (poll % kPollsPerPass != 0) continue;
      if (host.woken && seen.woken < 0) {
        seen.woken = host.now;
        ++m.video.generation;
      }
      if (c.timedSongEndUs > 0 && seen.timedDue < 0 && m.clock.nowUs >= due) {
        seen.timedDue = host.now;
        ++m.video.generation;
      }
      if (platform::MinuteOfDay(m.clock) != minute && seen.minuteShown < 0) {
        seen.minuteShown = host.now;
        minute = platform::MinuteOfDay(m.clock);
        ++m.video.generation;
      }
    }
    seen.endEmulatedUs = m.clock.nowUs;
  });
  return seen;
}

std::vector<HostEvent> Motions(int64_t from, int64_t to, int64_t everyUs) {
  std::vector<HostEvent> out;
  int step = 0;
  for (int64_t t = from; t < to; t += everyUs, ++step)
    out.push_back({HostEvent::Move, t, 100 + step % 200, 100 + (step * 7) % 200});
  return out;
}

class ScheduleCase : public ::testing::TestWithParam<Case> {};

TEST_P(ScheduleCase, AsTheUserWouldHaveIt) {
  const Case& c = GetParam();
  FakeHost host(c.options);
  const Seen seen = RunCase(c, host);
  c.check(host, seen);
}

const Case kCases[] = {
    {.name = "Idle",
     .options = kWindow,
     .runUs = 10 * kSecond,
     .check =
         [](const FakeHost& h, const Seen& s) {
           // The first screen once, then rests of about a second.
           EXPECT_EQ(h.presents.size(), 1u);
           EXPECT_LE(h.WaitsBetween(kSecond, 10 * kSecond), 12);
           EXPECT_GE(h.WaitsBetween(kSecond, 10 * kSecond, 900), 8);
           // Emulated time follows real time through the rests.
           EXPECT_NEAR(static_cast<double>(s.endEmulatedUs), 10.0 * kSecond, 50.0 * kMs);
         }},
    {.name = "ALongReadInTheWindow",
     .options = kWindow,
     .work = Work::Reads,
     .runUs = 200 * kMs,
     .check =
         [](const FakeHost& h, const Seen& s) {
           // Never put to sleep; a picture a frame of emulated time.
           EXPECT_TRUE(h.waits.empty());
           const double frames = static_cast<double>(s.endEmulatedUs) / 16667.0;
           EXPECT_GE(h.presents.size(), frames * 0.9);
           EXPECT_LE(h.presents.size(), frames + 2);
         }},
    {.name = "ALongReadOnThePage",
     .options = kPage,
     .work = Work::Reads,
     .runUs = 200 * kMs,
     .check =
         [](const FakeHost& h, const Seen&) {
           // The page still paints and answers every 16 ms, never sleeping longer.
           EXPECT_GE(h.waits.size(), 11u);
           EXPECT_LE(h.waits.size(), 13u);
           for (const Waited& w : h.waits) EXPECT_EQ(w.askedMs, 0);
         }},
    {.name = "AMovingPointer",
     .options = kWindow,
     .runUs = 3 * kSecond,
     .events = Motions(kSecond, 3 * kSecond, kMotionUs),
     .check =
         [](const FakeHost& h, const Seen& s) {
           // Every motion seen at once (input ends a run-ahead), and shown; about one wake a
           // frame, not one a millisecond.
           const auto motions = Motions(kSecond, 3 * kSecond, kMotionUs);
           ASSERT_EQ(s.moves.size(), motions.size());
           for (size_t i = 0; i < motions.size(); ++i) EXPECT_LE(s.moves[i] - motions[i].atUs, 2 * kMs) << i;
           EXPECT_GE(h.PresentsBetween(kSecond, 3 * kSecond), static_cast<int>(motions.size()) - 5);
           EXPECT_LE(h.WaitsBetween(kSecond, 3 * kSecond), 3 * static_cast<int>(motions.size()));
         }},
    {.name = "ATapAfterARest",
     .options = kWindow,
     .runUs = 4 * kSecond,
     .events = {{HostEvent::Press, 3 * kSecond}, {HostEvent::Release, 3 * kSecond}},
     .check =
         [](const FakeHost& h, const Seen& s) {
           EXPECT_GE(h.WaitsBetween(kSecond, 3 * kSecond, 900), 1);  // it rested
           // The press at once, held for the program's loop, then the release.
           ASSERT_EQ(s.buttons.size(), 2u);
           EXPECT_EQ(s.buttons[0].second, 1);
           EXPECT_LE(s.buttons[0].first - 3 * kSecond, 2 * kMs);
           EXPECT_EQ(s.buttons[1].second, 0);
           EXPECT_GE(s.buttonEmulatedUs[1] - s.buttonEmulatedUs[0], platform::HostButtons::kMinPressUs);
           EXPECT_LE(s.buttons[1].first - s.buttons[0].first, 100 * kMs);
         }},
    {.name = "TheMusicsWake",
     .options = kWindow,
     .runUs = 4 * kSecond,
     .events = {{HostEvent::Wake, 2'345 * kMs}},
     .check =
         [](const FakeHost& h, const Seen& s) {
           // The rest ends for it: the program sees the change and its screen is shown.
           EXPECT_GE(h.WaitsBetween(kSecond, 2'345 * kMs, 300), 1);
           ASSERT_GE(s.woken, 0);
           EXPECT_LE(s.woken - 2'345 * kMs, 2 * kMs);
           EXPECT_EQ(h.PresentsBetween(2'345 * kMs, 2'360 * kMs), 1);
         }},
    {.name = "ASongEndTheProgramTimed",
     .options = kWindow,
     .runUs = 3 * kSecond,
     .timedSongEndUs = 1'300 * kMs,
     .check =
         [](const FakeHost& h, const Seen& s) {
           EXPECT_GE(h.WaitsBetween(0, 1'300 * kMs, 200), 2);  // it rested up to the due time
           ASSERT_GE(s.timedDue, 0);
           EXPECT_LE(s.timedDue - 1'300 * kMs, 5 * kMs);
           EXPECT_GE(s.timedDue, 1'290 * kMs);
         }},
    {.name = "TheClocksMinute",
     .options = kWindow,
     .runUs = 4 * kSecond,
     .startSecondOfDay = 10 * 3600 + 57,  // the minute turns at 3 s
     .check =
         [](const FakeHost& h, const Seen& s) {
           EXPECT_GE(h.WaitsBetween(kSecond, 3 * kSecond, 900), 1);
           ASSERT_GE(s.minuteShown, 0);
           EXPECT_GE(s.minuteShown, 3 * kSecond - 5 * kMs);
           EXPECT_LE(s.minuteShown - 3 * kSecond, 5 * kMs);
           EXPECT_EQ(h.PresentsBetween(3 * kSecond - 5 * kMs, 3 * kSecond + 20 * kMs), 1);
         }},
    {.name = "ThePageWakesToFeedItsSound",
     .options = kPage,
     .runUs = 4 * kSecond,
     .soundWakeUs = 400 * kMs,
     .check =
         [](const FakeHost& h, const Seen&) {
           for (const Waited& w : h.waits) EXPECT_LE(w.askedMs, 400);
           EXPECT_GE(h.WaitsBetween(kSecond, 4 * kSecond, 350), 7);
           EXPECT_LE(h.WaitsBetween(kSecond, 4 * kSecond), 12);
         }},
};

INSTANTIATE_TEST_SUITE_P(Schedule, ScheduleCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
