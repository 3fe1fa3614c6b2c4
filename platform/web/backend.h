// The browser backend: the emulated screen on a canvas, the page's input fed
// to the keyboard buffer and the mouse driver, and the same pacing as the
// window's, with the program's waits turned into sleeps of the page (the
// program's stack is set aside by ASYNCIFY meanwhile, so the browser runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/host/settings.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/pacing.h"

namespace platform::view {
class Presenter;
struct Pointer;
}  // namespace platform::view

namespace platform::web {

class AudioDevice;

class Backend final : public platform::Backend {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  void Open(const std::string& title, const HostSettings& settings);
  // The sound device the backend feeds while it paces (null: no sound).
  void SetAudio(AudioDevice* audio) { audio_ = audio; }

  void Sync(Machine& m, Wait why) override;
  void ProgramEnded(Machine& m) override;

  void Present(Machine& m);
  // Ctrl+F5: the screen as a PNG download.
  void SaveScreenshot(Machine& m);
  // Ctrl+C: the copyable text onto the clipboard.
  void CopyToClipboard(Machine& m);

  static constexpr int64_t kMaxIdleWaitUs = 1'000'000;
  // While music plays the page wakes this often to render more of it (the
  // queue holds twice as much).
  static constexpr int64_t kSoundWakeUs = 400'000;

 private:
  int64_t RealUs() const;
  int IdleWaitMs(Machine& m) const;
  // Sleeps up to ms (0: only lets the page paint and take input); resting:
  // the program only waits for input (the page may tell).
  void Sleep(Machine& m, int ms, bool resting = false);
  void PumpEvents(Machine& m);
  void HandleEvent(Machine& m, const double* e);
  void HandleKey(Machine& m, uint16_t key, uint16_t mods, bool repeat);
  void ApplyHeldReleases(Machine& m);
  void UpdateTitle(Machine& m);
  void MovePointer(double cssX, double cssY);
  // How the page shows the picture (web/page.js orsView): the page sizes the
  // canvas; fill: the picture fills it (fit, 1x, 2x), else the default rule;
  // no host pointer on a screen that has none (a touch screen).
  void ReadView();
  bool FitFor(int cssW, int cssH) const;
  view::Pointer ShownPointer(const Machine& m) const;

  std::unique_ptr<view::Presenter> presenter_;
  std::vector<uint32_t> pixels_;  // the canvas's pixels, RGBA in memory
  int drawW_ = 0, drawH_ = 0, cssW_ = 1, cssH_ = 1;
  AudioDevice* audio_ = nullptr;

  int64_t startUs_ = 0;
  Pacer pacer_;  // emulated time in step with real time
  int64_t lastPumpUs_ = 0;
  int64_t lastYieldUs_ = 0;
  uint64_t inputEvents_ = 0;

  bool exposed_ = true;
  HostButtons buttons_;  // presses kept until the program has seen them
  int lastX_ = 320, lastY_ = 240;
  std::string baseTitle_;
  uint64_t shownTitleGeneration_ = ~uint64_t{0};
  bool clipboard_ = true;
  bool fill_ = false;
  bool hidePointer_ = false;
};

// The sound device over the page's audio worklet. Rendering happens on the
// program's own thread, in the backend's Sync: the browser gives no other.
class AudioDevice final : public audio::Device {
 public:
  ~AudioDevice() override;
  bool Open(int rate, audio::Render render) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Lock() override { ++locked_; }
  void Unlock() override {
    if (locked_ > 0) --locked_;
  }
  void Clear() override;
  // Renders until about the queue's target is waiting; true while playing.
  bool Feed();

  static constexpr int kChunkFrames = 1024;

 private:
  audio::Render render_;
  int rate_ = 0;
  bool open_ = false;
  int locked_ = 0;
  std::vector<int16_t> chunk_;
};

}  // namespace platform::web
