// When a backend that shows the machine in real time (the window, the page)
// presents, runs ahead, rests and wakes: one rule, over the little each
// backend brings (its clock, its events with a deadline, its surface).
#pragma once

#include <cstdint>

#include "platform/input.h"
#include "platform/machine.h"
#include "platform/view/pacing.h"

namespace platform::view {

// What a backend gives the schedule.
class Surface {
 public:
  virtual ~Surface() = default;
  // Real time in microseconds, from any fixed origin.
  virtual int64_t NowUs() = 0;
  // Once per hand-over, first: false when there is nothing to drive (no
  // window, or it went away). The place for the backend's own checks.
  virtual bool Begin(Machine& /*m*/) { return true; }
  // Takes the events waiting, without waiting.
  virtual void Pump(Machine& m) = 0;
  // Waits up to ms for an event (cut short by input or a wake), then takes
  // the events waiting; 0 only lets the host paint and answer. resting: the
  // program only waits for input.
  virtual void WaitFor(Machine& m, int ms, bool resting) = 0;
  // Events so far that may change what the program sees (input, the window's own).
  virtual uint64_t InputEvents() const = 0;
  // Whether what is shown differs from the machine's screen and pointer.
  virtual bool Stale(const Machine& m) = 0;
  // Draws the rows that changed.
  virtual void Present(Machine& m) = 0;
  // Before a rest: the longest it may last (the page wakes to feed its
  // sound), and what is to be done first.
  virtual int64_t BeforeRest(Machine& /*m*/, int64_t maxUs) { return maxUs; }
};

// The host's pointer as every backend feeds it: where it last was, in screen
// pixels, and its buttons by the rule for presses shorter than a look.
struct HostPointer {
  HostButtons buttons;
  int x = 320, y = 240;
  // Held-back releases that are due; at every hand-over.
  void Apply(Machine& m) {
    if (buttons.Apply(m)) HostMouse(x, y, buttons.buttons());
  }
  // The pointer at (x, y), with the buttons as they now are.
  void MoveTo(Machine& m, int toX, int toY) {
    x = toX;
    y = toY;
    buttons.Apply(m);
    HostMouse(x, y, buttons.buttons());
  }
  // A button pressed (down) or released at (x, y): bit 1 left, 2 right, 4 middle.
  void Button(Machine& m, int bit, bool down, int toX, int toY) {
    if (down)
      buttons.Press(m, bit);
    else
      buttons.Release(m, bit);
    MoveTo(m, toX, toY);
  }
};

struct ScheduleOptions {
  // A busy program still lets the host paint and answer this often; 0:
  // never (the window's events wait for the next pump).
  int64_t yieldUs = 0;
  // Longest rest of a program that only polls with nothing pending.
  int64_t maxRestUs = 1'000'000;
};

class Schedule {
 public:
  explicit Schedule(ScheduleOptions options = {}) : options_(options) {}

  Pacer& pacer() { return pacer_; }
  const Pacer& pacer() const { return pacer_; }
  HostPointer& pointer() { return pointer_; }
  // The first hand-over starts emulated time this far before it (the
  // window's opening, which the PC's start overlaps).
  void SetStartAhead(int64_t us) { aheadUs_ = us; }

  // One hand-over of the program (Backend::Sync).
  void Sync(Machine& m, Wait why, Surface& surface);
  // How long the next rest may last, in milliseconds.
  int RestWaitMs(Machine& m) const;

 private:
  void Pump(Machine& m, Surface& s);
  void WaitFor(Machine& m, Surface& s, int ms, bool resting);
  void Yield(Machine& m, Surface& s, int64_t realUs);

  ScheduleOptions options_;
  Pacer pacer_;
  HostPointer pointer_;
  int64_t aheadUs_ = 0;
  int64_t lastPumpUs_ = 0;
  int64_t lastYieldUs_ = 0;
};

}  // namespace platform::view
