// The player on a real SDL sound device: the device's own thread renders
// while the main flow plays, seeks, sets volumes and asks for the status.
// Meant for the ThreadSanitizer build (scripts/tsan.sh) as much as for this one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "music/music.h"
#include "music/player.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "tests/music/fixture.h"

namespace {

TEST(SdlAudio, ThePlayerRunsAgainstTheAudioThread) {
  auto file = std::filesystem::temp_directory_path() / ("ors-player-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  modtest::TempDir dir;
  dir.Put("SONG.MOD", modtest::NamedModule("song", 8, 3));
  platform::HostSettings settings;
  settings.dir = dir.path().string();
  settings.driveC = dir.path().string();
  EXPECT_EQ(platform::OpenHostDataLocation(settings, "veltmoor"), "");
  platform::Machine m(settings, nullptr);
  m.audio = std::make_unique<platform::sdl::AudioDevice>("");
  music::ResetState();
  uint16_t result = 99, ended = 0, speed = 0, position = 0, row = 0;
  int moved = 0;
  platform::RunProgram(m, [&] {
    music::PlayerDetect();
    music::PlayerPlay(result, music::kOutputCard, 18000, 0, 0, "SONG.MOD");
    if (result != 0 || !music::PlayerOnDevice()) return;
    uint16_t last = 0xFFFF;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      music::PlayerGetStatus(ended, speed, position, row);
      if (row != last) ++moved;
      last = row;
      music::PlayerSetVolumes(static_cast<uint8_t>(i), 255, 128, static_cast<uint8_t>(255 - i));
      if (i % 50 == 49) music::PlayerSetPosition(0, static_cast<uint8_t>(i / 50 % 8));
      SDL_Delay(1);
    }
    music::PlayerStop();
  });
  m.audio.reset();
  std::filesystem::remove(file);
  ASSERT_EQ(result, 0);
  EXPECT_GT(moved, 3);  // the device's thread kept rendering meanwhile
}

}  // namespace
