// The pointer in its three modes (drawn by the mouse driver, our own pointer
// moved by the mouse, our own pointer moved by the keys), the key reader with
// its flags and shortcut, and the clock at the top right.
#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/input.h"
#include "toolkit/internal.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;
namespace con = platform::con;
namespace keys = platform::keys;

namespace {

constexpr int kShapeW = 11, kShapeH = 17;

// Vertical colour-15 strokes of the arrow: x, from y, to y.
struct Stroke {
  int x, y1, y2;
};
constexpr Stroke kArrow[] = {{1, 1, 11}, {2, 2, 10},  {3, 3, 9}, {4, 4, 10}, {5, 5, 12},
                             {6, 6, 8},  {6, 11, 14}, {7, 7, 8}, {8, 8, 8},  {7, 13, 14}};

const gr::Image& Shape() {
  const detail::Internal& own = detail::Own();
  return own.WaitShape ? own.WaitImage : own.ArrowImage;
}

// Our own pointer: keep what is under it, then OR the shape over it.
void DrawOwnPointer(int x, int y) {
  detail::Internal& own = detail::Own();
  gr::GetImage(x, y, x + kShapeW - 1, y + kShapeH - 1, own.UnderPointer.data());
  gr::PutImage(x, y, Shape(), gr::PutMode::Or);
  own.DrawnX = static_cast<int16_t>(x);
  own.DrawnY = static_cast<int16_t>(y);
}

void EraseOwnPointer() {
  const detail::Internal& own = detail::Own();
  gr::PutImage(own.DrawnX, own.DrawnY, own.UnderPointer, gr::PutMode::Copy);
}

// Captures the shape drawn at the top-left corner in colour 15 (shown black
// meanwhile) and wipes it again.
gr::Image TakeShape() {
  gr::Image shape = gr::CaptureImage(0, 0, kShapeW - 1, kShapeH - 1);
  gr::PutImage(0, 0, shape, gr::PutMode::Xor);
  return shape;
}

void ApplyShortcut(uint8_t k) {
  State& s = S();
  if (!s.HotkeyUsed && (k == s.Hotkey || k == 0)) return;  // an unused shortcut stays pending
  uint8_t stored = k;
  switch (k) {
    case '/': stored = 246; break;  // the division sign
    case '*': stored = s.MousePresent ? 'x' : 'X'; break;
    case keys::Enter: stored = '='; break;
    case ',':
    case keys::Backspace: stored = '<'; break;
    default: break;
  }
  s.Hotkey = stored;
  s.HotkeyUsed = false;
}

// One key, two bytes for an extended key; returns whether it was extended.
bool ReadOneKey() {
  State& s = S();
  uint8_t k = platform::ReadKey();
  s.LastKey = k;
  if (k == keys::Esc) s.EscPressed = true;
  detail::Internal& own = detail::Own();
  if (own.Typing && k != 0 && k != keys::Esc) {
    // Typed into the focused field: no shortcut, no pointer step.
    own.Typed.push_back(static_cast<char>(k));
    s.LastKey = '*';
    return false;
  }
  ApplyShortcut(k);
  if (k != 0) return false;
  s.LastKey = platform::ReadKey();
  return true;
}

// The keyboard pointer's reading of LastKey. Scan codes and characters are
// not told apart: "P" moves down like the Down arrow.
void MoveByKey() {
  detail::Internal& own = detail::Own();
  State& s = S();
  const uint8_t k = s.LastKey;
  const bool digits = !s.DigitKeysFree;
  if (k == keys::Left || (digits && k == '4')) s.PointerX = static_cast<int16_t>(s.PointerX - s.KeyStep);
  if (k == keys::Right || (digits && k == '6')) s.PointerX = static_cast<int16_t>(s.PointerX + s.KeyStep);
  if (k == keys::Up || (digits && k == '8')) s.PointerY = static_cast<int16_t>(s.PointerY - s.KeyStep);
  if (k == keys::Down || (digits && k == '2')) s.PointerY = static_cast<int16_t>(s.PointerY + s.KeyStep);
  if (digits && k == '-') s.KeyStep = static_cast<int16_t>(std::max(8, s.KeyStep - 4));
  if (digits && k == '+') s.KeyStep = static_cast<int16_t>(std::min(80, s.KeyStep + 4));
  if (k == keys::F1) s.HelpPressed = true;
  if (k == keys::CtrlF10) s.QuitPressed = true;
  own.SpaceLatch = k == keys::Space;
  own.EnterLatch = k == keys::Enter;
  s.PointerX = static_cast<int16_t>(std::clamp<int>(s.PointerX, 0, 639));
  s.PointerY = static_cast<int16_t>(std::clamp<int>(s.PointerY, 0, 479));
}

void UpdateClock() {
  detail::Internal& own = detail::Own();
  State& s = S();
  con::TimeOfDay now = con::GetTime();
  if (now.minute == s.ClockMinute || !s.ClockOn) return;
  own.ClockHour = now.hour;
  s.ClockMinute = now.minute;

  const bool visible = s.PointerVisible;
  if (visible) {
    if (s.DriverPointer)
      platform::MouseHide();
    else
      EraseOwnPointer();
  }
  gr::TextSettings text = gr::GetTextSettings();
  int colour = gr::Colour();
  int fill = gr::FillColour();  // kept too, so a poll never changes the caller's fill
  gr::SetFillColour(7);
  gr::Bar(541, 10, 573, 20);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", now.hour % 100, now.minute % 100);
  gr::SetColour(0);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetTextJustify(gr::Left, gr::Top);
  gr::OutTextXY(545, 9, clock);
  gr::SetTextSettings(text);
  gr::SetColour(colour);
  gr::SetFillColour(fill);
  if (visible) {
    if (s.DriverPointer)
      platform::MouseShow();
    else
      DrawOwnPointer(own.DrawnX, own.DrawnY);
  }
}

}  // namespace

void InitPointer() {
  detail::Internal& own = detail::Own();
  State& s = S();
  s.QuitPressed = false;
  s.EscPressed = false;
  s.KeyStep = 8;
  s.MousePresent = platform::MouseReset() != 0;
  s.DriverPointer = false;
  own.UnderPointer.assign(gr::ImageSize(0, 0, kShapeW - 1, kShapeH - 1), 0);

  gr::SetPaletteEntry(15, 0);  // the shapes are drawn unseen
  gr::SetSolidLines();
  gr::SetColour(15);
  for (const Stroke& st : kArrow) gr::Line(st.x, st.y1, st.x, st.y2);
  own.ArrowImage = TakeShape();

  s.PointerX = 320;
  s.PointerY = 240;
  if (s.MousePresent) {
    platform::MouseSetVerticalRange(0, 479);
    platform::MouseSetPosition(320, 240);
  }

  gr::SetFillColour(15);
  gr::Bar(0, 0, 10, 11);
  gr::PutPixel(10, 3, 0);
  gr::PutPixel(10, 2, 0);
  gr::SetColour(0);
  gr::Circle(5, 5, 1);
  gr::Circle(5, 5, 2);
  gr::SetFillColour(0);
  gr::Bar(4, 4, 6, 6);
  gr::Bar(5, 7, 6, 10);
  own.WaitImage = TakeShape();

  gr::SetPaletteEntry(15, 63);
  FlushKeys();
  own.WaitShape = false;
  s.PointerVisible = false;
}

void ShowPointer() {
  detail::Internal& own = detail::Own();
  State& s = S();
  if (!s.PointerVisible) {
    PollInput();
    s.PointerVisible = true;
    own.PreviousX = s.PointerX;
    own.PreviousY = s.PointerY;
    if (s.DriverPointer) {
      platform::MouseShow();
    } else {
      DrawOwnPointer(s.PointerX, s.PointerY);
    }
  }
  PollInput();
}

void HidePointer() {
  State& s = S();
  if (!s.PointerVisible) return;
  s.PointerVisible = false;
  if (s.DriverPointer)
    platform::MouseHide();
  else
    EraseOwnPointer();
}

void PollInput() {
  detail::Internal& own = detail::Own();
  State& s = S();
  own.PreviousX = s.PointerX;
  own.PreviousY = s.PointerY;
  if (s.MousePresent) {
    int x, y, buttons;
    platform::MouseGetState(x, y, buttons);
    s.PointerX = static_cast<int16_t>(x);
    s.PointerY = static_cast<int16_t>(y);
    if (!s.KeyboardHeld && platform::KeyPressed() && ReadOneKey()) {
      if (s.LastKey == keys::F1) s.HelpPressed = true;
      if (s.LastKey == keys::CtrlF10) s.QuitPressed = true;
    }
  } else if (s.PointerVisible) {
    s.LastKey = '*';
    if (platform::KeyPressed()) {
      ReadOneKey();
      MoveByKey();
      if (own.KeptKeys.find(static_cast<char>(s.LastKey)) != std::string::npos) own.KeptKey = s.LastKey;
    }
  } else {
    // Keys wait for the visible pointer, but a poll still lets the machine
    // breathe (a loop on a hidden pointer must not freeze the window).
    platform::KeyPressed();
  }
  UpdateClock();
  if (s.PointerVisible && !s.DriverPointer && (s.PointerX != own.DrawnX || s.PointerY != own.DrawnY)) {
    EraseOwnPointer();
    DrawOwnPointer(s.PointerX, s.PointerY);
  }
}

void ReadButtons() {
  detail::Internal& own = detail::Own();
  State& s = S();
  if (s.MousePresent) {
    int x, y;
    platform::MouseGetState(x, y, own.ButtonWord);
    int word = own.ButtonWord & 3;  // the middle button plays no part
    s.LeftButton = word == 1;
    s.RightButton = word == 2;
  } else {
    s.LeftButton = own.SpaceLatch;
    s.RightButton = own.EnterLatch;
    own.SpaceLatch = false;
    own.EnterLatch = false;
  }
}

void KeepKeys(std::string_view keys) {
  detail::Internal& own = detail::Own();
  own.KeptKeys.assign(keys);
  own.KeptKey = 0;
}

bool TakeKey(uint8_t key) {
  detail::Internal& own = detail::Own();
  State& s = S();
  if ((s.MousePresent ? s.LastKey : own.KeptKey) != key) return false;
  own.KeptKey = 0;
  s.LastKey = '*';
  return true;
}

bool detail::WheelStep(Scroll direction, int stepsPerNotch) {
  detail::Internal& own = detail::Own();
  const int sign = direction == Scroll::Down ? 1 : -1;
  // Only a notch of this arrow's direction is taken; the others stay in the
  // driver for the arrow they belong to.
  if (own.WheelSteps == 0 && platform::MouseTakeWheel(sign)) own.WheelSteps = sign * stepsPerNotch;
  if (own.WheelSteps * sign <= 0) return false;
  own.WheelSteps -= sign;
  return true;
}

void detail::DiscardWheel() {
  detail::Internal& own = detail::Own();
  platform::MouseReadWheel();
  own.WheelSteps = 0;
}

void FlushKeys() {
  State& s = S();
  while (platform::KeyPressed()) {
    uint8_t k = platform::ReadKey();
    if (k == keys::Esc) s.EscPressed = true;
    if (k == 0 && platform::ReadKey() == keys::F1) s.HelpPressed = true;
  }
}

namespace {
void SetShape(bool wait) {
  detail::Internal& own = detail::Own();
  State& s = S();
  if (!s.DriverPointer && own.WaitShape != wait) {
    // A visible pointer is redrawn in its new shape.
    HidePointer();
    own.WaitShape = wait;
  }
  ShowPointer();
}
}  // namespace

void WaitPointer() { SetShape(true); }
void ArrowPointer() { SetShape(false); }

}  // namespace toolkit
