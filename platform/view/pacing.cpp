/*
 * Keeps emulated time in step with real time through one offset between the two clocks, which
 * Start sets and Lead moves when the gap is to be forgotten.
 */
#include "platform/view/pacing.h"

#include <algorithm>

namespace platform {

void Pacer::Start(const Machine& m, int64_t realUs, int64_t aheadUs) {
  // Lead right after this is -aheadUs, so the machine starts with that much to catch up.
  offsetUs_ = static_cast<int64_t>(m.clock.nowUs) - realUs + aheadUs;
  started_ = true;
}

bool Pacer::PresentDue(const Machine& m, bool screenDone, int64_t realUs) const {
  const bool emulatedFrame = !unpaced_ && static_cast<int64_t>(m.clock.nowUs - lastPresentEmuUs_) >= frameUs_;
  return screenDone || realUs - lastPresentRealUs_ >= frameUs_ || emulatedFrame;
}

void Pacer::Presented(const Machine& m, int64_t realUs) {
  lastPresentRealUs_ = realUs;
  lastPresentEmuUs_ = m.clock.nowUs;
}

int64_t Pacer::Lead(const Machine& m, int64_t realUs) {
  const int64_t emu = static_cast<int64_t>(m.clock.nowUs);
  int64_t lead = emu - (realUs + offsetUs_);
  if (lead < -kMaxDebtUs || (unpaced_ && lead > 0)) {
    // A lead of -120000 is dropped to 0 by moving the offset; one of -80000 stays to be caught up.
    offsetUs_ = emu - realUs;
    lead = 0;
  }
  return lead;
}

int64_t Pacer::WaitAbove(const Machine& m, Wait why) const {
  if (!OnlyPolling(m, why)) return kLeadUs;
  const int64_t toRest = static_cast<int64_t>(kIdleUs) - static_cast<int64_t>(m.UnchangedForUs());
  return std::max<int64_t>(frameUs_, toRest + kLeadUs);
}

void Pacer::Follow(Machine& m, int64_t realUs) const {
  const int64_t now = realUs + offsetUs_;
  // Only moves the clock forward, so emulated time never runs back.
  if (now > static_cast<int64_t>(m.clock.nowUs)) m.clock.nowUs = static_cast<uint64_t>(now);
}

}  // namespace platform
