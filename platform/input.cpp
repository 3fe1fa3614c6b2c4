// Keyboard buffer (INT 16h) and mouse driver (INT 33h) of the emulated PC.
#include "platform/input.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform {

namespace {

// PushKey refuses this pair, so in the buffer it can only come from HostCtrlBreak.
bool IsBreakKey(const Keyboard::Key& k) { return k.character == 0 && k.scan == 0; }

// A Ctrl+Break left in the buffer is acted on by the next keyboard service.
void CheckBreak(Machine& m) {
  auto& kb = m.keyboard;
  while (!kb.buffer.empty() && IsBreakKey(kb.buffer.front())) {
    // Removed before Halt throws, so a keyboard service called later, by an exit handler for
    // instance, does not meet the same break again.
    kb.buffer.pop_front();
    if (kb.breakCheck) Halt(255, 130);
  }
}

}  // namespace

bool KeyPressed() {
  Machine& m = M();
  m.Charge(kInputPollCostUs);
  // The backend may deliver keys during this call, so the break check and the answer come after
  // it. Sync can also end the program by throwing, when a quit was requested.
  m.Sync(Wait::Poll);
  CheckBreak(m);
  return m.keyboard.pendingScan || !m.keyboard.buffer.empty();
}

uint8_t ReadKey() {
  Machine& m = M();
  m.Charge(kInputPollCostUs);
  auto& kb = m.keyboard;
  // The second half of an extended key is handed out without a Sync or a break check. Up, pushed
  // as (0, 72), reads as 0 and then 72.
  if (kb.pendingScan) {
    kb.pendingScan = false;
    return kb.scan;
  }
  for (;;) {
    // Checked again after each Sync, since the wait itself may bring the break. With checking off
    // the marker is dropped, the buffer is empty again and the wait goes on.
    CheckBreak(m);
    if (!kb.buffer.empty()) break;
    m.Sync(Wait::KeyWait);
  }
  Keyboard::Key k = kb.buffer.front();
  kb.buffer.pop_front();
  if (k.character == 0) {
    kb.pendingScan = true;
    kb.scan = k.scan;
  }
  return k.character;
}

void SetBreakCheck(bool on) { M().keyboard.breakCheck = on; }

void PushKey(uint8_t character, uint8_t scan) {
  Machine& m = M();
  // A 0/0 key would read as Ctrl+Break; the host never types one.
  if (character == 0 && scan == 0) return;
  if (m.keyboard.buffer.size() >= Keyboard::kCapacity) return;  // the BIOS beeps and drops it
  m.keyboard.buffer.push_back({character, scan});
  m.InputChanged();
}

void HostCtrlBreak() {
  Machine& m = M();
  m.keyboard.buffer.clear();
  // Otherwise the next ReadKey would return the old scan code before it looked at the buffer,
  // where the break is waiting.
  m.keyboard.pendingScan = false;
  m.keyboard.buffer.push_back({0, 0});
  m.InputChanged();
}

// --- Mouse driver -----------------------------------------------------------

int MouseReset() {
  Machine& m = M();
  m.Charge(kInputPollCostUs);
  auto& ms = m.mouse;
  if (!ms.installed) return 0;
  ms.minX = 0;
  ms.maxX = 639;
  ms.minY = 0;
  ms.maxY = 479;
  ms.x = 320;
  ms.y = 240;
  // One MouseShow brings the counter to 0 and the pointer into view. The buttons and the look
  // count are left alone: HostButtons compares looks with the value it noted at a press.
  ms.showCounter = -1;
  ms.wheel = 0;
  return -1;
}

void MouseShow() {
  auto& ms = M().mouse;
  // Shows stop at 0 while hides add up: after two hides from 0 it takes two shows to bring the
  // pointer back.
  if (ms.installed && ms.showCounter < 0) ++ms.showCounter;
}

void MouseHide() {
  auto& ms = M().mouse;
  if (ms.installed) --ms.showCounter;
}

void MouseGetState(int& x, int& y, int& buttons) {
  Machine& m = M();
  m.Charge(kInputPollCostUs);
  m.Sync(Wait::Poll);
  if (!m.mouse.installed) {
    x = y = buttons = 0;
    return;
  }
  x = m.mouse.x;
  y = m.mouse.y;
  buttons = m.mouse.buttons;
  // Counted once the buttons have been handed over; HostButtons::Apply takes a changed count as
  // proof that the program has looked since the press.
  ++m.mouse.looks;
}

void MouseSetPosition(int x, int y) {
  auto& ms = M().mouse;
  if (!ms.installed) return;
  ms.x = std::clamp(x, ms.minX, ms.maxX);
  ms.y = std::clamp(y, ms.minY, ms.maxY);
}

// The driver swaps a range given the wrong way round and moves the pointer
// into the new range.
void MouseSetVerticalRange(int minY, int maxY) {
  auto& ms = M().mouse;
  if (!ms.installed) return;
  // std::clamp below requires its lower bound not to exceed the upper one.
  if (minY > maxY) std::swap(minY, maxY);
  ms.minY = minY;
  ms.maxY = maxY;
  ms.y = std::clamp(ms.y, minY, maxY);
}

void MouseSetHorizontalRange(int minX, int maxX) {
  auto& ms = M().mouse;
  if (!ms.installed) return;
  if (minX > maxX) std::swap(minX, maxX);
  ms.minX = minX;
  ms.maxX = maxX;
  ms.x = std::clamp(ms.x, minX, maxX);
}

int MouseReadWheel() {
  // Free of emulated cost: it is read beside the state of the same pass, and
  // charging it would change the pace of every held arrow.
  auto& ms = M().mouse;
  int notches = ms.wheel;
  ms.wheel = 0;
  return notches;
}

bool MouseTakeWheel(int direction) {
  Machine& m = M();
  auto& ms = m.mouse;
  // The product is positive only when counter and direction have the same sign: with wheel at 3,
  // direction 1 leaves 2 and direction -1 takes nothing.
  if (direction == 0 || ms.wheel * direction <= 0) return false;
  ms.wheel -= direction > 0 ? 1 : -1;
  m.Work();
  return true;
}

bool MousePointerShown() { return M().mouse.PointerShown(); }

void HostMouse(int x, int y, int buttons) {
  Machine& m = M();
  auto& ms = m.mouse;
  if (!ms.installed) return;
  x = std::clamp(x, ms.minX, ms.maxX);
  y = std::clamp(y, ms.minY, ms.maxY);
  // Compared after clamping, so a mouse pushed further against the edge of its range does not
  // count as new input.
  if (x == ms.x && y == ms.y && buttons == ms.buttons) return;
  ms.x = x;
  ms.y = y;
  ms.buttons = buttons;
  m.InputChanged();
}

void HostMouseWheel(int notches) {
  Machine& m = M();
  auto& ms = m.mouse;
  if (!ms.installed || !ms.wheelOn || notches == 0) return;
  // A driver keeps a signed byte; a flood of notches stops at its ends.
  ms.wheel = std::clamp(ms.wheel + notches, -127, 127);
  m.InputChanged();
}

void GiveHostStep(const HostStep& step) {
  const MouseState& ms = M().mouse;
  switch (step.kind) {
    case HostStep::Kind::Move: HostMouse(step.x, step.y, ms.buttons); break;
    // Press and Release touch only bit 0, the left button; other buttons keep their state.
    case HostStep::Kind::Press: HostMouse(step.x, step.y, ms.buttons | 1); break;
    case HostStep::Kind::Release: HostMouse(step.x, step.y, ms.buttons & ~1); break;
    case HostStep::Kind::Wheel: HostMouseWheel(step.notches); break;
    case HostStep::Kind::Key: PushKey(step.character, step.scan); break;
  }
}

// --- Host buttons ------------------------------------------------------------

void HostButtons::Press(const Machine& m, int bit) {
  if (!bit) return;
  const int slot = Slot(bit);
  shown_ |= bit;
  // Pressing again before a held-back release was applied cancels that release, and the wait for a
  // first look starts over.
  held_ &= ~bit;
  looksAtPress_[slot] = m.mouse.looks;
  seen_[slot] = false;
}

void HostButtons::Release(const Machine& m, int bit) {
  if (!(shown_ & bit)) return;
  // The release is only noted here; Apply drops the button at once if the press has been seen for
  // long enough, else a later call does.
  held_ |= bit;
  Apply(m);
}

bool HostButtons::Apply(const Machine& m) {
  const int before = shown_;
  for (int bit : {1, 2, 4}) {
    if (!(shown_ & bit)) continue;
    const int slot = Slot(bit);
    // The time noted is that of this call, not of the look itself, so a late call lengthens the
    // press. Seen at 1,000,000 us, the button can go up from 1,060,000 us on.
    if (!seen_[slot] && m.mouse.looks != looksAtPress_[slot]) {
      seen_[slot] = true;
      seenAtUs_[slot] = m.clock.nowUs;
    }
    // Without a driver nobody looks: the press cannot be seen anyway.
    if ((held_ & bit) && (!m.mouse.installed || (seen_[slot] && m.clock.nowUs - seenAtUs_[slot] >= kMinPressUs))) {
      held_ &= ~bit;
      shown_ &= ~bit;
    }
  }
  return shown_ != before;
}

int64_t HostButtons::NextReleaseUs(const Machine& m) const {
  int64_t next = -1;
  for (int bit : {1, 2, 4}) {
    if (!(held_ & bit)) continue;
    const int slot = Slot(bit);
    // Subtracted as signed numbers, because an overdue release gives a negative value, which the
    // next line turns into 0; unsigned it would wrap to a huge wait.
    const int64_t left =
        seen_[slot] ? static_cast<int64_t>(seenAtUs_[slot] + kMinPressUs) - static_cast<int64_t>(m.clock.nowUs) : 0;
    next = next < 0 ? std::max<int64_t>(left, 0) : std::min(next, std::max<int64_t>(left, 0));
  }
  return next;
}

int RestWaitMs(Machine& m, const HostButtons& buttons, int64_t frameUs, int64_t maxUs) {
  int64_t us = maxUs;
  // Only buttons physically down shorten the sleep to a frame; one merely held back is covered by
  // its release time.
  if (buttons.down()) us = std::min(us, frameUs);
  if (const int64_t release = buttons.NextReleaseUs(m); release >= 0) us = std::min(us, release);
  // NextWake gives 0 when nothing is timed. A moment already past makes us negative, which the
  // final clamp raises to 1 ms.
  if (const uint64_t due = m.NextWake()) us = std::min<int64_t>(us, static_cast<int64_t>(due - m.clock.nowUs));
  const int64_t minuteUs = 60'000'000;
  const int64_t day =
      std::clamp<int64_t>(m.clock.startSecondOfDay, 0, 86399) * 1'000'000 + static_cast<int64_t>(m.clock.nowUs);
  // At 59.5 s into a minute 500,000 us remain, so the sleep is at most 500 ms.
  us = std::min(us, minuteUs - day % minuteUs);
  // Adding 999 rounds up: 1,001 us becomes 2 ms. maxUs must be at least 1000, or the clamp's upper
  // bound would fall below its lower one.
  return static_cast<int>(std::clamp<int64_t>((us + 999) / 1000, 1, maxUs / 1000));
}

}  // namespace platform
