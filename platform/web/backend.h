// The browser backend: the emulated screen on a canvas, the page's input fed
// to the keyboard buffer and the mouse driver, and the window's schedule
// (platform/view/schedule.h), with the program's waits turned into sleeps of
// the page (the program's stack is set aside by ASYNCIFY meanwhile, so the
// browser runs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/host/settings.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/view/schedule.h"

namespace platform::view {
class Presenter;
struct Pointer;
}  // namespace platform::view

namespace platform::web {

class AudioDevice;

class Backend final : public platform::Backend, private view::Surface {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  void Open(const std::string& title, const HostSettings& settings);
  // The sound device the backend feeds while it paces (null: no sound).
  void SetAudio(AudioDevice* audio) { audio_ = audio; }

  void Sync(Machine& m, Wait why) override { schedule_.Sync(m, why, *this); }
  void ProgramEnded(Machine& m) override;

  void Present(Machine& m) override;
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
  // What the schedule asks of the page (platform/view/schedule.h).
  int64_t NowUs() override { return RealUs(); }
  bool Begin(Machine& m) override;
  void Pump(Machine& m) override;
  // A sleep of the page (0: only lets it paint and take input); resting:
  // the program only waits for input (the page may tell).
  void WaitFor(Machine& m, int ms, bool resting) override;
  uint64_t InputEvents() const override { return inputEvents_; }
  bool Stale(const Machine& m) override;
  // While music plays the page wakes every kSoundWakeUs; files written
  // before a rest reach the browser's storage as it begins.
  int64_t BeforeRest(Machine& m, int64_t maxUs) override;
  void HandleEvent(Machine& m, const double* e);
  void HandleKey(Machine& m, uint16_t key, uint16_t mods, bool repeat);
  void UpdateTitle(Machine& m);
  void UpdateText(Machine& m);
  void UpdateEntry(Machine& m);
  void MovePointer(Machine& m, double cssX, double cssY, int bit = 0, bool down = false, bool button = false);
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
  // A busy program still lets the page paint and answer every frame or so.
  view::Schedule schedule_{{.yieldUs = 16'000, .maxRestUs = kMaxIdleWaitUs}};
  uint64_t inputEvents_ = 0;
  bool playing_ = false;  // the sound device was fed at this hand-over

  bool exposed_ = true;
  std::string baseTitle_;
  uint64_t shownTitleGeneration_ = ~uint64_t{0};
  uint64_t shownCopyGeneration_ = ~uint64_t{0};
  std::string shownCopyWhat_;
  uint64_t shownEntryGeneration_ = 0;  // the start's entry is the link's, already in the address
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
