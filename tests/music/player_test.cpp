// The six player operations on the emulated PC: the sound device they open,
// the lock they take, time kept without a device, every way out stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "music/player.h"
#include "platform/machine.h"
#include "tests/music/fixture.h"

namespace {

using modtest::Elapse;
using modtest::FakeDevice;
using modtest::RunMusic;
using modtest::RunOptions;
using modtest::TempDir;

struct Status {
  uint16_t ended = 9, speed = 9, position = 9, row = 9;
};
Status Get() {
  Status s;
  music::PlayerGetStatus(s.ended, s.speed, s.position, s.row);
  return s;
}
uint16_t Play(const char* name, int16_t rate, uint16_t output = music::kOutputCard) {
  uint16_t result = 99;
  music::PlayerPlay(result, output, rate, 0, 0, name);
  return result;
}

TEST(Player, PlaysThroughTheDeviceAtTheRateAndStops) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 2, 3));
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  auto& log = *o.device;
  RunMusic(dir, o, [&] {
    music::PlayerDetect();
    EXPECT_EQ(Play("song.mod", 18000), 0);
    ASSERT_EQ(log.opens, std::vector<int>{18000});
    EXPECT_TRUE(music::PlayerOnDevice());
    EXPECT_EQ(Play("SONG.MOD", 18000), 2);  // already playing
    // The device pulls; status follows what it pulled.
    std::vector<int16_t> buf(18000 * 4);
    EXPECT_EQ(log.render(buf.data(), buf.size()), buf.size());
    Status s = Get();
    EXPECT_EQ(s.ended, 0);
    EXPECT_EQ(s.position, 1);  // 4 s into 2 x 3.84 s
    EXPECT_EQ(s.speed, 3);
    // Emulated time means nothing while a device plays.
    Elapse(60000);
    EXPECT_EQ(Get().ended, 0);
    // A seek drops what the device has queued.
    int clears = log.clears;
    music::PlayerSetPosition(0, 0);
    EXPECT_EQ(log.clears, clears + 1);
    EXPECT_EQ(Get().position, 0);
    // Every operation held the lock around the player.
    EXPECT_GT(log.locks, 0);
    EXPECT_EQ(log.locks, log.unlocks);
    music::PlayerStop();
    EXPECT_EQ(log.closes, 1);
    EXPECT_FALSE(log.open);
    EXPECT_EQ(Get().ended, 1);
    music::PlayerStop();  // nothing playing: no effect
    EXPECT_EQ(log.closes, 1);
  });
}

TEST(Player, OpensNoStreamForRateZeroOrSilentOutputs) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 1, 3));
  struct Case {
    int16_t rate;
    uint16_t output;
  };
  for (Case c : {Case{0, 7}, Case{-6000, 7}, Case{0, 0}, Case{12000, 255}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " on " << c.output);
    RunOptions o;
    o.device = std::make_shared<FakeDevice::Log>();
    RunMusic(dir, o, [&] {
      EXPECT_EQ(Play("SONG.MOD", c.rate, c.output), 0);
      EXPECT_TRUE(o.device->opens.empty());
      EXPECT_FALSE(music::PlayerOnDevice());
      EXPECT_EQ(Get().ended, 0);
    });
  }
}

// No sound device: the song still takes its time, kept by the emulated clock.
TEST(Player, WithoutADeviceKeepsTimeFromTheClock) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 3, 3));  // 3 x 3.84 s
  RunMusic(dir, {}, [&] {
    ASSERT_EQ(Play("SONG.MOD", 6000, music::kOutputSpeaker), 0);
    EXPECT_FALSE(music::PlayerOnDevice());
    EXPECT_EQ(Get().position, 0);
    Elapse(4000);
    Status s = Get();
    EXPECT_EQ(s.position, 1);
    EXPECT_EQ(s.row, 2 * 16);  // 0.16 s into position 1: 8 ticks at speed 3
    Elapse(4000);
    EXPECT_EQ(Get().position, 2);
    Elapse(3000);
    EXPECT_EQ(Get().ended, 0);
    Elapse(1000);
    s = Get();
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(s.position, 2);
  });
}

TEST(Player, AFileThatIsNoModuleFailsAndLeavesEndedAsItWas) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 1, 3));
  dir.Put("JUNK.MOD", std::vector<uint8_t>(2000, 0x41));
  RunMusic(dir, {}, [&] {
    EXPECT_NE(Play("MISSING.MOD", 6000), 0);
    EXPECT_NE(Play("JUNK.MOD", 6000), 0);
    EXPECT_EQ(Get().ended, 0);  // nothing played yet
    ASSERT_EQ(Play("SONG.MOD", 6000), 0);
    music::PlayerStop();
    EXPECT_NE(Play("JUNK.MOD", 6000), 0);
    EXPECT_EQ(Get().ended, 1);
    EXPECT_EQ(platform::dos::IoResult(), 0);  // nothing left pending
  });
}

TEST(Player, VolumesLastAcrossStartsUntilChanged) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 1, 3));
  RunOptions o;
  o.device = std::make_shared<FakeDevice::Log>();
  RunMusic(dir, o, [&] {
    music::PlayerSetVolumes(0, 0, 0, 0);
    for (int start = 0; start < 2; ++start) {
      ASSERT_EQ(Play("SONG.MOD", 12000), 0);
      std::vector<int16_t> buf(12000);
      o.device->render(buf.data(), buf.size());
      EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](int16_t v) { return v == 0; }));
      music::PlayerStop();
    }
  });
}

// The fatal path does not stop the music itself; the shutdown hook does.
TEST(Player, EveryEndOfTheProgramStopsThePlayer) {
  TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 1, 3));
  for (int howItEnds : {0, 1, 2}) {
    SCOPED_TRACE(howItEnds);
    RunOptions o;
    o.device = std::make_shared<FakeDevice::Log>();
    RunMusic(dir, o, [&] {
      music::PlayerDetect();
      ASSERT_EQ(Play("SONG.MOD", 6000), 0);
      if (howItEnds == 1) platform::RunError(204);
      if (howItEnds == 2) platform::Halt(0);
    });
    EXPECT_EQ(o.device->closes, 1);
    EXPECT_FALSE(o.device->open);
  }
}

}  // namespace
