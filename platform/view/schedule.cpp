#include "platform/view/schedule.h"

#include <algorithm>

namespace platform::view {

void Schedule::Pump(Machine& m, Surface& s) {
  pointer_.Apply(m);
  s.Pump(m);
  lastPumpUs_ = s.NowUs();
}

void Schedule::WaitFor(Machine& m, Surface& s, int ms, bool resting) {
  pointer_.Apply(m);
  s.WaitFor(m, ms, resting);
  lastPumpUs_ = lastYieldUs_ = s.NowUs();
  // A wait that ended with nothing may have made a held-back release due.
  pointer_.Apply(m);
}

void Schedule::Yield(Machine& m, Surface& s, int64_t realUs) {
  if (options_.yieldUs > 0 && realUs - lastYieldUs_ >= options_.yieldUs) WaitFor(m, s, 0, false);
}

int Schedule::RestWaitMs(Machine& m) const {
  return platform::RestWaitMs(m, pointer_.buttons, pacer_.frameUs(), options_.maxRestUs);
}

void Schedule::Sync(Machine& m, Wait why, Surface& s) {
  if (!s.Begin(m)) return;
  pointer_.Apply(m);  // notes the program's first look at a press too

  int64_t real = s.NowUs();
  // In step with real time as of the window starting to open: the PC's start
  // overlaps the window's, so the first screen is drawn while the window
  // appears, not after it has.
  if (!pacer_.started()) pacer_.Start(m, real, aheadUs_);
  if (real - lastPumpUs_ >= 1000) {
    Pump(m, s);
    real = s.NowUs();
  }

  const bool idle = m.Resting(why);
  // A program that polls on with nothing new has finished its screen: show
  // it now, not a frame later (a rest waits for the whole idle rule).
  const bool screenDone = idle || m.IdlePolls() >= kIdlePolls;
  if (s.Stale(m) && pacer_.PresentDue(m, screenDone, real)) {
    s.Present(m);
    real = s.NowUs();
    pacer_.Presented(m, real);
  }
  // Work in progress hands over only so a quit request is seen: no pacing
  // wait and no rest.
  if (why == Wait::Work) {
    Yield(m, s, real);
    return;
  }

  const int64_t lead = pacer_.Lead(m, real);
  if (lead > pacer_.WaitAbove(m, why)) {
    // Ahead of real time: wait (a frame at most), still answering the
    // window; only input cuts the wait short, and input that ends a
    // run-ahead of mere polling drops the lead.
    const int64_t until = real + std::min(lead, pacer_.frameUs());
    const uint64_t seen = s.InputEvents();
    for (int64_t left = until - real; left >= 1000 && s.InputEvents() == seen && !m.QuitRequested();
         left = until - s.NowUs())
      WaitFor(m, s, static_cast<int>(left / 1000), idle);
    if (Pacer::OnlyPolling(m, why) && s.InputEvents() != seen) pacer_.InStep(m, s.NowUs());
    return;
  }
  if (idle) {
    // Only polling: rest until something could change what the program
    // sees, and let emulated time follow real time meanwhile.
    const int64_t most = s.BeforeRest(m, options_.maxRestUs);
    const int ms = static_cast<int>(std::min<int64_t>(RestWaitMs(m), std::max<int64_t>(1, most / 1000)));
    WaitFor(m, s, ms, true);
    pacer_.Follow(m, s.NowUs());
    return;
  }
  Yield(m, s, real);
}

}  // namespace platform::view
