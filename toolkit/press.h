// The one press behaviour every clickable control shares: the pointer (or
// the control's shortcut) starts a press, the control shows its pressed
// look while the button is held, and the press counts only if it is
// released inside. Controls differ only in the parameters below.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "platform/graph.h"
#include "toolkit/toolkit.h"

namespace toolkit::detail {

struct Area {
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
};

// Call after the PollInput that starts a check. `shortcut` is whether the
// control's key is pending; on return it tells whether the key (not the
// pointer) made the press. draw(true) shows the pressed look, draw(false)
// the released one. Returns whether the control was clicked.
template <class Draw>
bool Press(const Area& area, bool& shortcut, PressStyle style, Draw&& draw) {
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
  if (!style.pauseEachPass) {
    if (shortcut)
      platform::con::Delay(25);
    else if (!s.MousePresent)
      platform::con::Delay(150);
  }
  draw(false);
  return shortcut || over;
}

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

template <class DrawButton>
void CheckLabelledButton(int x, int y, std::string_view label, DrawButton&& drawButton) {
  State& s = S();
  s.ButtonClicked = false;
  PollInput();
  bool shortcut = false;
  char c;
  // These two positions never take the keyboard.
  if (x != 255 && y != 197 && ShortcutOf(label, c)) {
    char key = static_cast<char>(s.Hotkey);
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    shortcut = !s.HotkeyUsed && key == c;
  }
  Area area{x - 2, y - 2, LabelRight(x, label), y + 16, true};
  s.ButtonClicked = Press(area, shortcut, PressStyle{}, [&](bool down) { drawButton(down ? Down : Up); });
  if (shortcut) s.HotkeyUsed = true;  // one key press works one button only
}

// True when the bytes hold a whole saved image (header and all its rows).
bool ValidImage(const platform::graph::Image& image);

}  // namespace toolkit::detail
