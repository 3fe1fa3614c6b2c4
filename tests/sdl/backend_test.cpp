// The SDL backend on SDL's dummy video and disk audio drivers: events reach
// the machine, the picture and the driver's arrow are presented, quitting
// ends the run the normal way.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/host/settings.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/video.h"

namespace {

using platform::Machine;
using platform::RunProgram;
namespace sdl = platform::sdl;

class SdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    settings.scale = 2;
    sdl::QuitSignal().store(false);
    std::string why;
    ASSERT_TRUE(backend.Open("test", settings, why)) << why;
  }
  void TearDown() override { sdl::QuitSignal().store(false); }

  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(backend.window());
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void PushButton(bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(backend.window());
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void PushKey(SDL_Scancode sc, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(backend.window());
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    Push(e);
  }
  void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(backend.window());
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    Push(e);
  }
  // Polls until cond holds (or many polls passed).
  template <class F>
  static bool PollUntil(F cond) {
    for (int i = 0; i < 200000; ++i) {
      int x, y, b;
      platform::MouseGetState(x, y, b);
      if (cond()) return true;
    }
    return false;
  }

  platform::HostSettings settings;
  sdl::Backend backend;
};

TEST_F(SdlBackend, HostInputReachesTheDriverAndTheKeyBuffer) {
  Machine m(settings, &backend);
  struct {
    bool moved = false, pressed = false, released = false;
    int x = -1, y = -1;
    std::vector<int> keys;
  } got;
  auto r = RunProgram(m, [&] {
    platform::BiosSetMode(0x12);
    platform::MouseReset();
    // Scale 2: window point (201, 101) is screen pixel (100, 50).
    PushMotion(201, 101);
    got.moved = PollUntil([&] { return platform::M().mouse.x == 100 && platform::M().mouse.y == 50; });
    PushButton(true, 201, 101);
    got.pressed = PollUntil([&] { return platform::M().mouse.buttons == 1; });
    PushButton(false, 201, 101);
    got.released = PollUntil([&] { return platform::M().mouse.buttons == 0; });
    PushKey(SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL);
    PushText("\xC3\xA9");
    PushKey(SDL_SCANCODE_SPACE, 0);
    PushText(" ");  // the blank of Space comes once, from the key
    PushKey(SDL_SCANCODE_F10, KMOD_RCTRL);
    PollUntil([&] { return platform::M().keyboard.buffer.size() >= 4; });
    while (platform::KeyPressed()) got.keys.push_back(platform::ReadKey());
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(got.moved);
  EXPECT_TRUE(got.pressed);
  EXPECT_TRUE(got.released);
  EXPECT_EQ(got.keys, (std::vector<int>{0, 118, 130, 32, 0, 103}));
}

TEST_F(SdlBackend, WheelEventsCountInTheDriversSense) {
  auto wheel = [&](int y, uint32_t direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(backend.window());
    e.wheel.y = y;
    e.wheel.direction = direction;
    Push(e);
  };
  Machine m(settings, &backend);
  int down = 0, up = 0, flipped = 0;
  auto r = RunProgram(m, [&] {
    platform::MouseReset();
    // SDL: positive y is a turn away from the user; the driver counts
    // towards the user as positive.
    wheel(-2, SDL_MOUSEWHEEL_NORMAL);
    PollUntil([&] { return platform::M().mouse.wheel != 0; });
    down = platform::MouseReadWheel();
    wheel(1, SDL_MOUSEWHEEL_NORMAL);
    PollUntil([&] { return platform::M().mouse.wheel != 0; });
    up = platform::MouseReadWheel();
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    PollUntil([&] { return platform::M().mouse.wheel != 0; });
    flipped = platform::MouseReadWheel();
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(down, 2);
  EXPECT_EQ(up, -1);
  EXPECT_EQ(flipped, 1);
}

TEST_F(SdlBackend, AQuickClickStaysDownLongEnoughForAPollingLoop) {
  Machine m(settings, &backend);
  bool sawDown = false, sawUp = false;
  uint64_t downAt = 0, upAt = 0;
  RunProgram(m, [&] {
    platform::BiosSetMode(0x12);
    platform::MouseReset();
    // Press and release arrive together, as from a scripted click.
    PushButton(true, 201, 101);
    PushButton(false, 201, 101);
    sawDown = PollUntil([&] { return platform::M().mouse.buttons == 1; });
    downAt = platform::M().clock.nowUs;
    sawUp = PollUntil([&] { return platform::M().mouse.buttons == 0; });
    upAt = platform::M().clock.nowUs;
  });
  EXPECT_TRUE(sawDown);
  EXPECT_TRUE(sawUp);
  EXPECT_GE(upAt - downAt, 50'000u);  // a few passes of any loop of the programs
  EXPECT_LT(upAt - downAt, 500'000u);
}

// A tap that ends a rest finds the emulated clock standing still: the
// press must last from the program's first look, or only the first check
// of a pass would see it.
TEST_F(SdlBackend, ATapAfterARestLastsFromTheProgramsFirstLook) {
  Machine m(settings, &backend);
  uint64_t downAt = 0, upAt = 0;
  std::thread tapper;
  RunProgram(m, [&] {
    platform::BiosSetMode(0x12);
    platform::MouseReset();
    while (!platform::M().Resting(platform::Wait::Poll)) platform::KeyPressed();
    tapper = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      PushButton(true, 201, 101);
      PushButton(false, 201, 101);
    });
    for (int i = 0; i < 2'000'000 && !upAt; ++i) {
      int x, y, b;
      platform::MouseGetState(x, y, b);
      if ((b & 1) && !downAt) downAt = platform::M().clock.nowUs;
      if (!(b & 1) && downAt) upAt = platform::M().clock.nowUs;
    }
  });
  tapper.join();
  ASSERT_NE(downAt, 0u);
  ASSERT_NE(upAt, 0u);
  EXPECT_GE(upAt - downAt, 50'000u);  // a few passes of any loop of the programs
}

// Work between polls (a file service, the quit check of a long read) is
// never idle: 5000 of them take their emulated 0.1 s, not a second's sleep
// every few dozen as a resting program's would.
TEST_F(SdlBackend, AProgramThatWorksBetweenPollsIsNeverPutToSleep) {
  char dir[] = "/tmp/ors-work-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/DATA.TXT") << "text\r\n";
  settings.dir = dir;
  struct Case {
    const char* what;
    std::function<void()> work;
  };
  const Case cases[] = {
      {"a file service", [] { (void)platform::dos::CanOpen("DATA.TXT"); }},
      {"a quit check", [] { platform::M().Sync(platform::Wait::Work); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m(settings, &backend);
    // Generous: a loop that sleeps takes far longer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int done = 0;
    RunProgram(m, [&] {
      platform::BiosSetMode(0x12);
      for (; done < 5000 && std::chrono::steady_clock::now() < deadline; ++done) {
        c.work();
        platform::KeyPressed();
      }
    });
    EXPECT_EQ(done, 5000);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(SdlBackend, WindowCloseEndsTheRunTheNormalWay) {
  Machine m(settings, &backend);
  bool handlerRan = false;
  auto r = RunProgram(m, [&] {
    platform::SetQuitHandler([&] { handlerRan = true; });
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(backend.window());
    SDL_PushEvent(&e);
    for (;;) platform::KeyPressed();
  });
  EXPECT_TRUE(handlerRan);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.runtimeError);
}

TEST_F(SdlBackend, TerminationSignalIsAQuitRequest) {
  sdl::InstallQuitSignals();
  Machine m(settings, &backend);
  bool handlerRan = false;
  int polls = 0;
  auto r = RunProgram(m, [&] {
    platform::SetQuitHandler([&] { handlerRan = true; });
    for (;;) {
      platform::KeyPressed();
      if (++polls == 100) std::raise(SIGTERM);
    }
  });
  EXPECT_TRUE(handlerRan);
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(polls, 100);
  EXPECT_LT(polls, 100000);
}

TEST_F(SdlBackend, PresentsThePictureAndTheDriverArrowOverIt) {
  Machine m(settings, &backend);
  std::vector<uint32_t> shot(1280 * 960);
  uint8_t underArrow = 0xFF;
  RunProgram(m, [&] {
    platform::BiosSetMode(0x12);
    platform::graph::SetFillColour(4);
    platform::graph::Bar(0, 0, 639, 479);
    platform::MouseReset();
    platform::MouseSetPosition(100, 50);
    platform::MouseShow();
    // Idle polling presents what changed.
    for (int i = 0; i < 60; ++i) platform::KeyPressed();
    {
      SDL_Surface* s = backend.surface();
      SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, shot.data(),
                        1280 * 4);
    }
    underArrow = platform::PlanarPixel(platform::M().video, 101, 55);
  });
  ASSERT_GT(backend.presents(), 0);
  auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 10), 0xAA0000u);  // red, scaled 2
  EXPECT_EQ(at(1279, 959), 0xAA0000u);
  EXPECT_EQ(at(200, 100), 0x000000u);  // the arrow's tip (outline) at (100, 50)
  EXPECT_EQ(at(203, 110), 0xFFFFFFu);  // its white inside
  EXPECT_EQ(at(240, 100), 0xAA0000u);  // beside it, the picture
  EXPECT_EQ(underArrow, 4);            // never drawn into video memory
}

TEST_F(SdlBackend, PausesKeepStepWithRealTime) {
  // Timed from the window's opening, which the program's start may overlap.
  auto start = std::chrono::steady_clock::now();
  sdl::Backend own;
  std::string why;
  ASSERT_TRUE(own.Open("test", settings, why)) << why;
  Machine m(settings, &own);
  RunProgram(m, [&] {
    for (int i = 0; i < 15; ++i) {
      platform::M().Advance(10'000);
      platform::M().Sync(platform::Wait::Pause);
    }
  });
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // 150 ms of pauses are not skipped (the backend falls in step at the
  // first one, and may end a millisecond ahead).
  EXPECT_GE(ms, 135);
}

// Busy drawing: at the PC's pace every frame of emulated time is shown, also
// when the program runs behind real time; unpaced, the frames shown follow
// real time, as many as the display could show and no more.
TEST_F(SdlBackend, BusyDrawingPresentsAFrameOfEmulatedTimePacedAndOfRealTimeUnpaced) {
  for (const char* speed : {"pc", "max"}) {
    SCOPED_TRACE(speed);
    platform::HostSettings s = settings;
    s.speed = speed;
    sdl::Backend own;
    std::string why;
    ASSERT_TRUE(own.Open("test", s, why)) << why;
    Machine m(s, &own);
    int64_t realUs = 0;
    RunProgram(m, [&] {
      platform::BiosSetMode(0x12);
      const auto start = std::chrono::steady_clock::now();
      // 1 s of emulated drawing, 5 ms a step.
      for (int i = 0; i < 200; ++i) {
        platform::M().video.planes[0][(i % 480) * 80] ^= 0xFF;
        platform::vga::MarkRows(platform::M().video, i % 480, i % 480);
        ++platform::M().video.generation;
        platform::M().Advance(5'000);
        platform::M().Sync(platform::Wait::Poll);
      }
      realUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    });
    const int frameUs = 16'667;
    if (std::string(speed) == "pc") {
      EXPECT_GE(own.presents(), 1'000'000 / frameUs / 2);  // about one a frame of the second
    } else {
      // Unpaced the second takes a moment, and a frame of real time passes at most that often.
      EXPECT_LE(own.presents(), 2 + realUs / frameUs) << realUs << " us";
      EXPECT_LT(realUs, 1'000'000);
    }
  }
}

// An idle program sleeps long, yet misses nothing: the clock's next minute
// and the music thread's news reach it within a frame of their time.
// The wake-ups below are timed against real time. A loaded machine may run
// the process late now and then, which no backend can prevent; a wake the
// backend never asked for misses every time. So each is tried up to three
// times on a backend of its own, and the best try is judged.
constexpr int kTimedTries = 3;

TEST_F(SdlBackend, IdleSleepsEndForTheClocksMinuteAndForTheMusic) {
  const uint64_t frameUs = 17'000;
  auto realUs = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  struct Try {
    uint64_t minuteSeenUs = 0;
    int64_t newsLateUs = 0;
    long pollsBeforeMinute = 0, pollsBeforeNews = 0;
    uint64_t passAfterMinuteUs = 0;
    bool onTime(uint64_t frame) const {
      return minuteSeenUs <= 1'000'000u + frame && newsLateUs <= static_cast<int64_t>(frame);
    }
  } best;
  for (int attempt = 0; attempt < kTimedTries; ++attempt) {
    sdl::Backend own;
    std::string why;
    ASSERT_TRUE(own.Open("test", settings, why)) << why;
    Machine m(settings, &own);
    m.clock.startSecondOfDay = 10 * 3600 + 59 * 60 + 59;  // 10:59:59, the minute changes 1 s in
    std::atomic<int64_t> newsAtUs{0};
    int64_t newsSeenUs = 0;
    Try t;
    std::thread music;
    RunProgram(m, [&] {
      platform::BiosSetMode(0x12);
      // Work until 0.4 s in, so that the longest idle sleep (a second) would
      // run past the minute.
      platform::M().Charge(400'000);
      // Only the polls of a resting program count below.
      while (!platform::M().Resting(platform::Wait::Poll)) platform::KeyPressed();
      long polls = 0;
      while (platform::con::GetTime().minute == 59) {
        platform::KeyPressed();
        ++polls;
      }
      t.minuteSeenUs = platform::M().clock.nowUs;
      t.pollsBeforeMinute = polls;
      // The new minute is a change, as input is: the loop runs through
      // (the desktop's clock is redrawn) before it rests again.
      do platform::KeyPressed();
      while (!platform::M().Resting(platform::Wait::Poll));
      t.passAfterMinuteUs = platform::M().clock.nowUs - t.minuteSeenUs;
      // The music thread has news 300 ms later (a song ended).
      music = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        newsAtUs = realUs();
        platform::audio::WakeProgram();
      });
      polls = 0;
      while (newsAtUs.load() == 0) {
        platform::KeyPressed();
        ++polls;
      }
      newsSeenUs = realUs();
      t.pollsBeforeNews = polls;
    });
    music.join();
    t.newsLateUs = newsSeenUs - newsAtUs.load();
    best = t;
    if (t.onTime(frameUs)) break;
  }
  EXPECT_GE(best.minuteSeenUs, 1'000'000u);
  EXPECT_LE(best.minuteSeenUs, 1'000'000u + frameUs);
  EXPECT_LE(best.newsLateUs, static_cast<int64_t>(frameUs));
  // Waking once a frame would have taken some 2400 polls in that second.
  EXPECT_LT(best.pollsBeforeMinute, 500);
  EXPECT_LT(best.pollsBeforeNews, 300);
  EXPECT_GE(best.passAfterMinuteUs, platform::kIdleUs);
}

// Something due in emulated time (a song's end without a sound device)
// ends the idle sleep on time.
TEST_F(SdlBackend, IdleSleepsEndWhenSomethingTimedIsDue) {
  uint64_t due = 0, seen = 0;
  long polls = 0;
  for (int attempt = 0; attempt < kTimedTries; ++attempt) {
    sdl::Backend own;
    std::string why;
    ASSERT_TRUE(own.Open("test", settings, why)) << why;
    Machine m(settings, &own);
    m.clock.startSecondOfDay = 10 * 3600;  // no minute ends in this second
    polls = 0;
    RunProgram(m, [&] {
      platform::BiosSetMode(0x12);
      while (!platform::M().Resting(platform::Wait::Poll)) platform::KeyPressed();
      due = platform::M().clock.nowUs + 400'000;
      platform::M().WakeBy(due);
      while (platform::M().clock.nowUs < due) {
        platform::KeyPressed();
        ++polls;
      }
      seen = platform::M().clock.nowUs;
    });
    if (seen <= due + 17'000) break;
  }
  EXPECT_LE(seen, due + 17'000);
  EXPECT_LT(polls, 300);  // asleep, not waking every frame
}

TEST(SdlAudio, FeedsTheDeviceFromTheRenderCallback) {
  auto file = std::filesystem::temp_directory_path() / ("ors-audio-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  {
    sdl::AudioDevice none("none");
    EXPECT_FALSE(none.Open(12000, [](int16_t*, size_t) { return size_t{0}; }));
    EXPECT_FALSE(none.IsOpen());
  }
  sdl::AudioDevice dev("");
  EXPECT_FALSE(dev.Open(0, [](int16_t*, size_t) { return size_t{0}; }));  // never a stream of rate 0
  std::atomic<size_t> rendered{0};
  ASSERT_TRUE(dev.Open(12000, [&](int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) out[i] = 8000;
    rendered += frames;
    return frames;
  }));
  EXPECT_TRUE(dev.IsOpen());
  // 20-45 ms of buffering: the device's buffer and under one chunk of the stream.
  const double deviceMs = 1000.0 * dev.deviceSamples() / dev.deviceRate();
  const double chunkMs = 1000.0 * dev.chunkFrames() / 12000;
  EXPECT_GE(deviceMs, 20.0);
  EXPECT_LE(deviceMs + chunkMs, 45.0);
  for (int i = 0; i < 1000 && rendered < 6000; ++i) SDL_Delay(5);  // generous: a loaded machine
  dev.Lock();
  size_t held = rendered;
  SDL_Delay(30);
  EXPECT_EQ(rendered, held);  // locked: the callback stays out
  dev.Unlock();
  dev.Clear();
  dev.Close();
  EXPECT_FALSE(dev.IsOpen());
  EXPECT_GE(rendered.load(), 6000u);

  // What reached the device is the constant signal, resampled.
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> pcm;
  int16_t v;
  while (in.read(reinterpret_cast<char*>(&v), 2)) pcm.push_back(v);
  ASSERT_GT(pcm.size(), 2000u);
  size_t steady = 0;
  for (size_t i = pcm.size() / 4; i < pcm.size() / 2; ++i)
    if (pcm[i] > 7000 && pcm[i] < 9000) ++steady;
  EXPECT_GT(steady, (pcm.size() / 2 - pcm.size() / 4) * 9 / 10);
  std::filesystem::remove(file);
}

}  // namespace
