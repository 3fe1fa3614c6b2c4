// The one press behaviour every clickable control shares: the pointer (or
// the control's shortcut) starts a press, the control shows its pressed
// look while the button is held, and the press counts only if it is
// released inside. Controls differ only in the parameters below. The held
// arrow is its sibling for scroll arrows: it acts in every pass while held.
//
// A new control is a call of Press (or HeldArrow) with its area, a style
// and a function that draws its two looks; it never polls on its own.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/graph.h"
#include "toolkit/toolkit.h"

namespace toolkit {

struct PressArea {
  int x1, y1, x2, y2;
  bool edgesInside;  // false: the border line itself counts as outside
  bool Contains(int x, int y) const {
    return edgesInside ? x >= x1 && x <= x2 && y >= y1 && y <= y2 : x > x1 && x < x2 && y > y1 && y < y2;
  }
};

struct PressStyle {
  // Order inside one pass of the hold loop.
  bool readButtonsFirst = false;
  // Keyboard pointer: pause 150 ms in every pass of the hold, instead of
  // once after it (so the pressed look stays visible).
  bool pauseEachPass = false;
  // The pause after the release (25 ms for a shortcut, 150 ms for the
  // keyboard pointer); faces that do not move (tabs) have none.
  bool pauseAfter = true;
};

// Text buttons, letter buttons, headings, the close gadget.
constexpr PressStyle kPressButton{};
// Picture buttons and icon tiles hold the pressed look per pass.
constexpr PressStyle kPressPicture{true, true, true};
// Tabs: no look of their own, so no pause either.
constexpr PressStyle kPressTab{false, false, false};

// Call after the PollInput that starts a check. `shortcut` is whether the
// control's key is pending; on return it tells whether the key (not the
// pointer) made the press. draw(true) shows the pressed look, draw(false)
// the released one. Returns whether the control was clicked.
template <class Draw>
bool Press(const PressArea& area, bool& shortcut, PressStyle style, Draw&& draw) {
  State& s = S();
  bool over = area.Contains(s.PointerX, s.PointerY);
  if (over && shortcut && s.LeftButton) shortcut = false;  // a mouse press over it wins over the key
  if (!over && !shortcut) return false;
  ReadButtons();
  if (!s.LeftButton && !shortcut) return false;

  draw(true);
  do {
    if (style.readButtonsFirst) {
      ReadButtons();
      PollInput();
      over = !shortcut && area.Contains(s.PointerX, s.PointerY);
    } else {
      PollInput();
      over = !shortcut && area.Contains(s.PointerX, s.PointerY);
      ReadButtons();
    }
    if (style.pauseEachPass && !s.MousePresent) platform::con::Delay(150);
  } while (s.LeftButton && (shortcut || over));
  if (!style.pauseEachPass && style.pauseAfter) {
    if (shortcut)
      platform::con::Delay(25);
    else if (!s.MousePresent)
      platform::con::Delay(150);
  }
  draw(false);
  return shortcut || over;
}

// A press without a shortcut.
template <class Draw>
bool Press(const PressArea& area, PressStyle style, Draw&& draw) {
  bool noKey = false;
  return Press(area, noKey, style, static_cast<Draw&&>(draw));
}

// Which way an arrow scrolls: the mouse wheel turned towards the user
// works the Down arrows, away from the user the Up arrows.
enum class Scroll { Up, Down };

namespace detail {
// One step of a wheel notch for an arrow of this direction (the host
// setting --wheel=no leaves the driver's counter at 0).
bool WheelStep(Scroll direction, int stepsPerNotch);
}  // namespace detail

// A scroll arrow: polls, and while the left button is held over it the
// arrow shows pressed (`shownPressed` remembers the look between passes)
// and acts once per pass. Each notch of the mouse wheel in its direction
// acts like stepsPerNotch passes with the button held (one per pass,
// without the pressed look). draw(true) is the pressed look. Sets and
// returns `ButtonClicked`.
template <class Draw>
bool HeldArrow(const PressArea& area, Scroll direction, int stepsPerNotch, bool& shownPressed, Draw&& draw) {
  State& s = S();
  PollInput();
  bool held = false;
  if (area.Contains(s.PointerX, s.PointerY)) {
    ReadButtons();
    held = s.LeftButton;
  }
  if (held != shownPressed) {
    draw(held);
    shownPressed = held;
  }
  s.ButtonClicked = held || detail::WheelStep(direction, stepsPerNotch);
  return s.ButtonClicked;
}

namespace detail {

// Text buttons and flat buttons: label geometry, shortcut, press.
inline int LabelRight(int x, std::string_view label) { return x + 16 + 8 * static_cast<int>(label.size()); }

// The character that presses a labelled button from the keyboard: the
// first non-blank one, upper-cased; a label of blanks answers to a blank.
inline bool ShortcutOf(std::string_view label, char& c) {
  if (label.empty()) return false;
  size_t i = label.find_first_not_of(' ');
  c = i == std::string_view::npos ? label.back() : label[i];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return true;
}

// Column 255 and row 197 are kept for buttons that only the pointer may
// press: a button placed there never answers to its shortcut.
constexpr bool PointerOnlyPosition(int x, int y) { return x == 255 || y == 197; }

template <class DrawButton>
void CheckLabelledButton(int x, int y, std::string_view label, DrawButton&& drawButton) {
  State& s = S();
  s.ButtonClicked = false;
  PollInput();
  bool shortcut = false;
  char c;
  if (!PointerOnlyPosition(x, y) && ShortcutOf(label, c)) {
    char key = static_cast<char>(s.Hotkey);
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    shortcut = !s.HotkeyUsed && key == c;
  }
  PressArea area{x - 2, y - 2, LabelRight(x, label), y + 16, true};
  s.ButtonClicked = Press(area, shortcut, kPressButton, [&](bool down) { drawButton(down ? Down : Up); });
  if (shortcut) s.HotkeyUsed = true;  // one key press works one button only
}

// True when the bytes hold a whole saved image (header and all its rows).
bool ValidImage(const platform::graph::Image& image);

}  // namespace detail

}  // namespace toolkit
