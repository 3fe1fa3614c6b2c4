// The SDL2 backend: one window showing the emulated screen, host input fed
// to the keyboard buffer and the mouse driver, and the pacing that keeps
// emulated time in step with real time.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/host/run_signals.h"
#include "platform/host/settings.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/pacing.h"
#include "platform/video.h"

namespace platform::view {
class Presenter;
}

namespace platform::sdl {

// Set by the quit signals (platform/host/run_signals.h); the backend turns
// it into a quit request.
using platform::InstallQuitSignals;
using platform::QuitSignal;

// Where Ctrl+F5 screenshots of a program go: the XDG pictures folder, under
// the program's name.
std::filesystem::path PicturesDir(const std::string& programName);

class Backend final : public platform::Backend {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Opens the window; false with the reason when there is no display.
  bool Open(const std::string& title, const HostSettings& settings, std::string& why);
  void Close();
  // The window shows the program's own icon (platform/host/icon.h).
  void SetIcon(const std::string& programName);

  void Sync(Machine& m, Wait why) override;
  void ProgramEnded(Machine& m) override;

  // Draws the current screen now (also used by the benchmark).
  void Present(Machine& m);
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
  int IdleWaitMs(Machine& m) const;

 private:
  using Clock = std::chrono::steady_clock;
  int64_t RealUs() const;
  // False when the rest of the queue should wait for the program to poll.
  bool HandleEvent(Machine& m, const SDL_Event& e);
  void PumpEvents(Machine& m, int waitMs);
  void ToggleFullscreen();

  void UpdateFit();

  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // only for a window surface that is not 32-bit
  bool videoInit_ = false;
  bool scaleFit_ = false, integerScale_ = false;

  // Pacing: real time corresponding to emulated time zero.
  Clock::time_point start_;
  std::unique_ptr<view::Presenter> presenter_;  // what the window shows, drawn by rows
  Pacer pacer_;                                 // emulated time in step with real time
  int64_t openingTookUs_ = 0;                   // the window's opening, which the PC's start may overlap
  int64_t lastPumpUs_ = 0;
  uint64_t inputEvents_ = 0;  // events that may change what the program sees

  // What was last shown.
  bool exposed_ = true;
  int presents_ = 0;
  HostButtons buttons_;  // presses kept until the program has seen them
  int lastX_ = 320, lastY_ = 240;
  void ApplyHeldReleases(Machine& m);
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
