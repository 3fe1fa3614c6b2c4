// Keyboard buffer and mouse driver of the emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/input_state.h"

namespace platform {

class Machine;
struct HostStep;

// Scan codes and characters the programs compare with.
namespace keys {
constexpr uint8_t F1 = 59, Up = 72, PgUp = 73, Left = 75, Right = 77, Down = 80, PgDn = 81, CtrlF10 = 103,
                  CtrlPgDn = 118, CtrlPgUp = 132;
constexpr uint8_t Backspace = 8, Enter = 13, Esc = 27, Space = 32;
}  // namespace keys

// --- Keyboard services ------------------------------------------------------
bool KeyPressed();  // a key is waiting (or the scan code of an extended key)
uint8_t ReadKey();  // waits for a key; extended keys read as 0, then the scan code
void SetBreakCheck(bool on);

// Host side: a typed key enters the buffer.
void PushKey(uint8_t character, uint8_t scan);
// Host side: Ctrl+Break. Like the BIOS, it empties the buffer and leaves a
// 0/0 key there; the next keyboard service ends the program (Halt(255, 130))
// while Ctrl+Break checking is on, and drops it while off.
void HostCtrlBreak();

// --- Mouse driver (INT 33h) -------------------------------------------------
// Service 0: reset. Returns 0 when no driver is installed, else -1 (0xFFFF);
// hides the driver's pointer (counter -1), centres it, resets the ranges.
int MouseReset();
void MouseShow();                                  // service 1: counter + 1 (up to 0)
void MouseHide();                                  // service 2: counter - 1
void MouseGetState(int& x, int& y, int& buttons);  // service 3
void MouseSetPosition(int x, int y);               // service 4
void MouseSetVerticalRange(int minY, int maxY);    // service 8
void MouseSetHorizontalRange(int minX, int maxX);  // service 7
// The wheel counter of the wheel-aware drivers (the count their service 3
// returns in BH): notches since the last read, positive towards the user
// (scrolling down), negative away; reading it resets it. 0 without a
// driver or with the wheel turned off.
int MouseReadWheel();
// Takes one notch of the wheel counter in a direction (+1 towards the user,
// -1 away) when it holds one, leaving the rest, and the other direction's,
// where they are. Taking a notch is work: a program still working off
// notches is not idle, even where a step changes nothing on the screen.
bool MouseTakeWheel(int direction);
// The driver's own pointer is on the screen (drawn by the backend).
bool MousePointerShown();

// Host side: where the mouse is and which buttons are held.
void HostMouse(int x, int y, int buttons);
// Host side: the wheel turned by `notches` (positive towards the user).
void HostMouseWheel(int notches);
// Host side: one step of input given in the user's place (--open).
void GiveHostStep(const HostStep& step);

// The host's buttons as a polling program must see them, for every backend:
// a press, however short, is kept down until the program has looked at the
// mouse (service 3) and kMinPressUs of emulated time have passed since that
// first look, so every control of the loop's pass sees it. Counted from the
// look, not from the press: a press that ends a rest finds the emulated clock
// standing still, and must not run out before the program wakes.
class HostButtons {
 public:
  static constexpr uint64_t kMinPressUs = 60'000;
  void Press(const Machine& m, int bit);
  void Release(const Machine& m, int bit);
  // Notes the program's first look at each press and applies held-back
  // releases when due; call at every hand-over. True when the buttons changed.
  bool Apply(const Machine& m);
  // The buttons the driver is to report.
  int buttons() const { return shown_; }
  // Buttons the host holds down (not the released ones still shown).
  int down() const { return shown_ & ~held_; }
  bool holding() const { return held_ != 0; }
  // Emulated microseconds until the next held-back release is due; 0 while
  // the program has not looked yet, -1 with nothing held back.
  int64_t NextReleaseUs(const Machine& m) const;

 private:
  static int Slot(int bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }
  int shown_ = 0, held_ = 0;
  uint64_t looksAtPress_[3] = {0, 0, 0};
  uint64_t seenAtUs_[3] = {0, 0, 0};
  bool seen_[3] = {false, false, false};
};

// How long a backend may sleep while the program rests, in milliseconds
// (rounded up, so the wake lands after the moment): until a held button may
// repeat (a frame), a held-back release is due, something the program timed
// (Machine::NextWake) or the emulated clock's next minute (the desktop's
// clock shows it); at least 1, at most maxUs.
int RestWaitMs(Machine& m, const HostButtons& buttons, int64_t frameUs, int64_t maxUs);

}  // namespace platform
