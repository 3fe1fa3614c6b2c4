// The pace of a backend that shows the machine in real time (the window, the
// page): emulated time kept in step with real time, and when a changed
// picture is due. One rule for every such backend; each brings its own way to
// wait and to present.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

class Pacer {
 public:
  // A program that fell this far behind real time (a slow host, a debugger
  // stop) is not made to catch up: it would run unpaced until it had.
  static constexpr int64_t kMaxDebtUs = 100'000;
  // Ahead of real time by more than this, the backend waits.
  static constexpr int64_t kLeadUs = 1'000;

  void SetFrame(int64_t frameUs) { frameUs_ = frameUs; }
  int64_t frameUs() const { return frameUs_; }
  // --speed=max: no waits, pictures by frames of real time only.
  void SetUnpaced(bool unpaced) { unpaced_ = unpaced; }

  // The first hand-over puts emulated time in step with real time, as of
  // aheadUs before now (the window's opening, which the PC's start overlaps).
  void Start(const Machine& m, int64_t realUs, int64_t aheadUs = 0);
  bool started() const { return started_; }

  // Whether a changed picture is to be shown now: a finished screen at once,
  // else a frame of real time or of emulated time after the last (a program
  // catching up still shows its animations; unpaced, that would only
  // present faster than a display can show).
  bool PresentDue(const Machine& m, bool screenDone, int64_t realUs) const;
  void Presented(const Machine& m, int64_t realUs);

  // How far emulated time is ahead of real time (a debt too large to catch
  // up, or any lead unpaced, is dropped first): above kLeadUs the backend
  // waits, a frame at most.
  int64_t Lead(const Machine& m, int64_t realUs);
  // How far ahead a program may run before the backend waits. A program
  // that only polls, with nothing new, may run a frame ahead, or on to its
  // rest: one wake a frame instead of one a millisecond while a moving
  // pointer keeps it from resting. Input that ends such a wait drops the
  // lead, so the answer to it is not held back.
  int64_t WaitAbove(const Machine& m, Wait why) const;
  static bool OnlyPolling(const Machine& m, Wait why) { return why == Wait::Poll && m.IdlePolls() >= kIdlePolls; }
  // Emulated time in step with real time from now on (input ended a wait).
  void InStep(const Machine& m, int64_t realUs) { offsetUs_ = static_cast<int64_t>(m.clock.nowUs) - realUs; }
  // After a rest emulated time follows real time.
  void Follow(Machine& m, int64_t realUs) const;

 private:
  int64_t offsetUs_ = 0;  // emulated = real + offset while in step
  bool started_ = false;
  bool unpaced_ = false;
  int64_t frameUs_ = 16667;
  int64_t lastPresentRealUs_ = 0;
  uint64_t lastPresentEmuUs_ = 0;
};

}  // namespace platform
