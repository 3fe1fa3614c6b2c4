// The SDL2 backend: one window showing the emulated screen and host input
// fed to the keyboard buffer and the mouse driver; when it presents, runs
// ahead and rests is the shared schedule's (platform/view/schedule.h).
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "platform/view/schedule.h"

namespace platform::view {
class Presenter;
}

namespace platform::sdl {

// Set by the quit signals (platform/host/signals.h); the backend turns
// it into a quit request.
using platform::InstallQuitSignals;
using platform::QuitSignal;

// Where Ctrl+F5 screenshots of a program go: the XDG pictures folder, under
// the program's name.
std::filesystem::path PicturesDir(const std::string& programName);

class Backend final : public platform::Backend, private view::Surface {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Connects to the display (SDL's video) without showing anything; false
  // with the reason when there is none. Open connects when this was not done.
  bool Connect(std::string& why);
  // Opens the window; false with the reason when there is no display.
  bool Open(const std::string& title, const HostSettings& settings, std::string& why);
  void Close();
  // The window shows the program's own icon (platform/host/icon.h).
  void SetIcon(const std::string& programName);

  void Sync(Machine& m, Wait why) override { schedule_.Sync(m, why, *this); }
  void ProgramEnded(Machine& m) override;

  // Draws the current screen now (also used by the benchmark).
  void Present(Machine& m) override;
  // Saves the screen as a PNG; returns the path or empty.
  std::string SaveScreenshot(Machine& m);
  // Puts what the program registered as copyable on the desktop clipboard
  // (Ctrl+C, Ctrl+Insert); returns the text, empty when nothing was copied.
  std::string CopyToClipboard(Machine& m);
  // Sets the window title from the program's hint when it changed.
  void UpdateTitle(Machine& m);

  SDL_Window* window() const { return window_; }
  // The window's own pixels (what was last presented).
  SDL_Surface* surface() const { return window_ ? SDL_GetWindowSurface(window_) : nullptr; }
  int presents() const { return presents_; }

  // Longest sleep of a program that only polls with nothing pending.
  static constexpr int64_t kMaxIdleWaitUs = 1'000'000;
  // How long the next idle sleep may last, in milliseconds.
  int IdleWaitMs(Machine& m) const { return schedule_.RestWaitMs(m); }

 private:
  using Clock = std::chrono::steady_clock;
  int64_t RealUs() const;
  // What the schedule asks of the window (platform/view/schedule.h).
  int64_t NowUs() override { return RealUs(); }
  bool Begin(Machine& m) override;
  void Pump(Machine& m) override { WaitFor(m, 0, false); }
  void WaitFor(Machine& m, int ms, bool resting) override;
  // On X: waits up to ms for an event on the display's socket or a wake,
  // without SDL's own wait, which wakes itself through the X server (a
  // request there and an event back) for every event it takes while
  // waiting: each pointer motion. True when events are queued.
  bool WaitOnDisplay(int ms);
  uint64_t InputEvents() const override { return inputEvents_; }
  bool Stale(const Machine& m) override;
  // False when the rest of the queue should wait for the program to poll.
  bool HandleEvent(Machine& m, const SDL_Event& e);
  void HandleKey(Machine& m, const SDL_KeyboardEvent& key);
  void ToggleFullscreen();

  void UpdateFit();

  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // only for a window surface that is not 32-bit
  bool videoInit_ = false;
  int displayFd_ = -1;     // the X connection's socket, when the window is on X
  int64_t connectUs_ = 0;  // how long the connection took
  bool scaleFit_ = false, integerScale_ = false;

  Clock::time_point start_;
  std::unique_ptr<view::Presenter> presenter_;  // what the window shows, drawn by rows
  std::vector<SDL_Rect> send_;                  // the areas of a present, kept for their memory
  view::Schedule schedule_{{.yieldUs = 0, .maxRestUs = kMaxIdleWaitUs}};
  uint64_t inputEvents_ = 0;  // events that may change what the program sees

  // What was last shown.
  bool exposed_ = true;
  int presents_ = 0;
  uint8_t lastTypedScan_ = 0;  // position of the key whose text comes next
  std::string baseTitle_;
  uint64_t shownTitleGeneration_ = 0;
  bool clipboard_ = true;
};

// The sound device over SDL audio.
class AudioDevice final : public audio::Device {
 public:
  explicit AudioDevice(std::string name) : name_(std::move(name)) {}
  ~AudioDevice() override;
  bool Open(int rate, audio::Render render) override;
  void Close() override;
  bool IsOpen() const override { return playing_; }
  void Lock() override;
  void Unlock() override;
  void Clear() override;

  int deviceRate() const { return deviceRate_; }
  int deviceSamples() const { return deviceSamples_; }
  int chunkFrames() const { return chunkFrames_; }  // of the program's stream, at its rate
  // Told once per run when the device cannot be had ("no sound device:
  // music is silent"); later opens then fail at once without probing again.
  std::function<void(const std::string&)> onFailure;
  bool failed() const { return failed_; }

 private:
  bool Fail(const std::string& why);
  static void Callback(void* self, Uint8* out, int len);
  void Fill(int16_t* out, int frames);

  std::string name_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioStream* stream_ = nullptr;
  audio::Render render_;
  int rate_ = 0, deviceRate_ = 0, deviceSamples_ = 0;
  bool subsystem_ = false;
  bool playing_ = false;  // a stream plays (the device stays open, paused, between streams)
  std::unique_ptr<int16_t[]> chunk_;
  int chunkFrames_ = 0;
  bool failed_ = false;
};

}  // namespace platform::sdl
