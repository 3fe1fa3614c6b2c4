// A data directory of module files, a machine to run the music unit on and
// a sound device that the test itself pulls samples from.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/player.h"
#include "platform/audio.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "tests/music/mod_writer.h"

namespace modtest {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("music-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::filesystem::path path_;
};

// A module whose title says which it is.
inline std::vector<uint8_t> NamedModule(const std::string& title, int positions = 3, uint8_t speed = 3) {
  Song s = SimpleSong(positions, speed);
  s.title = title;
  return Write(s);
}

// Records what the player does with the device; the test renders by hand.
class FakeDevice final : public platform::audio::Device {
 public:
  struct Log {
    std::vector<int> opens;
    int closes = 0, clears = 0, locks = 0, unlocks = 0;
    bool open = false;
    platform::audio::Render render;
  };
  explicit FakeDevice(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  bool Open(int rate, platform::audio::Render render) override {
    log_->opens.push_back(rate);
    log_->open = true;
    log_->render = std::move(render);
    return true;
  }
  void Close() override {
    ++log_->closes;
    log_->open = false;
    log_->render = nullptr;
  }
  bool IsOpen() const override { return log_->open; }
  void Lock() override { ++log_->locks; }
  void Unlock() override { ++log_->unlocks; }
  void Clear() override { ++log_->clears; }

 private:
  std::shared_ptr<Log> log_;
};

struct RunOptions {
  std::vector<std::string> params;
  std::map<std::string, std::string> env;
  std::shared_ptr<FakeDevice::Log> device;  // null: no sound device
};

// Runs body as the program on a fresh machine over dir, the music unit reset.
inline platform::RunResult RunMusic(const TempDir& dir, const RunOptions& o, const std::function<void()>& body) {
  platform::HostSettings settings;
  settings.dir = dir.path().string();
  settings.driveC = dir.path().string();
  settings.dosParams = o.params;
  settings.environment = o.env;
  EXPECT_EQ(platform::OpenHostDataLocation(settings, "veltmoor"), "");
  platform::Machine m(settings, nullptr);
  if (o.device) m.audio = std::make_unique<FakeDevice>(o.device);
  music::ResetState();
  return platform::RunProgram(m, body);
}

// The emulated clock moves on by ms (as if the program had been busy).
inline void Elapse(uint64_t ms) { platform::M().Advance(ms * 1000); }

}  // namespace modtest
