// The older, flatter look: the grey window with a "Close" gadget and the
// date line at the top of the screen, and flat buttons.
#include <string>

#include "platform/console.h"
#include "platform/graph.h"
#include "toolkit/internal.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;
namespace con = platform::con;

namespace {

// Paints a grey window and its flat buttons, and turns input over them into clicks. The two check
// functions poll once, run the shared press loop with a drawing callback, and leave the answer in
// ButtonClicked, which the next check overwrites. No geometry is stored, so a check must get the
// same coordinates as the matching draw call. The date line is built apart from the drawing, from
// plain numbers.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// 11, 12 and 13 fall through to "th", while 21, 22 and 23 take the endings of 1, 2 and 3.
const char* DaySuffix(int day) {
  switch (day) {
    case 1:
    case 21:
    case 31: return "st";
    case 2:
    case 22: return "nd";
    case 3:
    case 23: return "rd";
    default: return "th";
  }
}

// The main window of this style: client area right edge 631, top 23. As
// with panels, Esc never closes it nor a window lined up with it on either
// axis; Ctrl+F10 closes only it.
constexpr int kMainX2 = 631, kMainY1 = 23;
constexpr bool IsMainWindow(int x2, int y1) { return x2 == kMainX2 && y1 == kMainY1; }
// Sharing one coordinate is enough to refuse: x2 = 631 with y1 = 100 gives false.
constexpr bool EscClosesWindow(int x2, int y1) { return x2 != kMainX2 && y1 != kMainY1; }

void Select8x8() { gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1); }

}  // namespace

// Days count from 0 (Sunday), months from 1. A number out of range leaves its name empty but keeps
// the punctuation, so the table is never read outside its bounds.
Text DateLine(int dayOfWeek, int day, int month, int year) {
  Text line = dayOfWeek >= 0 && dayOfWeek < 7 ? kDayNames[dayOfWeek] : "";
  line += ", ";
  line += std::to_string(day);
  line += DaySuffix(day);
  line += ' ';
  line += month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
  line += ' ';
  line += std::to_string(year);
  line += ". ";
  return line;
}

void DrawWindow(int x1, int y1, int x2, int y2, std::string_view title) {
  State& s = S();
  HidePointer();
  con::Date date = con::GetDate();
  Text line = DateLine(date.dayOfWeek, date.day, date.month, date.year);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(0);
  gr::SetFillColour(7);
  if (s.ClockOn) {
    gr::Bar(320, 10, 540, 20);
    gr::OutTextXY(540 - gr::TextWidth(line), 9, line);  // ends where the clock begins
  }

  gr::SetSolidLines();
  gr::SetFillColour(7);
  // The frame lies outside the client area: for x2 = 631 and y1 = 23 its outer bevel reaches x =
  // 638 and y = 1.
  gr::Bar(x1 - 7, y1 - 21, x2 + 6, y2 + 9);
  RaisedBevel(x1 - 8, y1 - 22, x2 + 7, y2 + 9);
  RaisedBevel(x1 - 7, y1 - 21, x2 + 6, y2 + 8);
  SunkenBevel(x1 - 4, y1 - 18, x2 + 3, y2 + 5);
  // With a close box the title bar ends at x2 - 51, clear of the gadget that starts at x2 - 48.
  RaisedBevel(x1 - 1, y1 - 15, s.WithCloseBox ? x2 - 51 : x2, y1 - 1);

  gr::SetColour(8);
  Select8x8();
  gr::OutTextXY(x1 + 6, y1 - 11, title);
  if (s.WithCloseBox) {
    RaisedBevel(x2 - 48, y1 - 15, x2, y1 - 1);
    gr::SetColour(8);
    gr::OutTextXY(x2 - 44, y1 - 11, "Close");
  }

  // No minute equals 61, so the next poll repaints the clock if it is on.
  s.ClockMinute = 61;
  ShowPointer();
  PollInput();
  // Flushing can itself set EscPressed, so the flags are cleared only afterwards; otherwise an old
  // Esc could close the new window.
  FlushKeys();
  detail::DiscardWheel();
  s.EscPressed = false;
  s.QuitPressed = false;
}

void DrawFlatButton(int x, int y, int state, std::string_view label) {
  // The right edge follows the label: five characters at x = 100 give 100 + 16 + 40 = 156.
  const int r = detail::LabelRight(x, label), b = y + 16;
  HidePointer();
  if (state == Up) {
    gr::SetSolidLines();
    gr::SetColour(15);
    gr::Line(x - 1, y - 1, r, y - 1);
    gr::Line(x - 1, y, x - 1, b);
    gr::SetColour(8);
    gr::Line(x, b + 1, r + 1, b + 1);
    gr::Line(r + 1, y, r + 1, b);
    gr::SetFillColour(7);
    gr::Bar(x, y, r, b);
    Select8x8();
    gr::SetColour(8);
    gr::OutTextXY(x + 8, y + 5, label);
  } else if (state == Down) {
    // A two-pixel dark band at the top and left.
    gr::SetFillColour(8);
    gr::Bar(x - 1, y - 1, r, b);
    gr::SetFillColour(7);
    gr::Bar(x + 1, y + 1, r, b);
    Select8x8();
    gr::SetColour(8);
    // The label sits two pixels further right and down than in the released look.
    gr::OutTextXY(x + 10, y + 7, label);
  }
  ShowPointer();
}

void CheckFlatButton(int x, int y, std::string_view label) {
  detail::CheckLabelledButton(x, y, label, [&](int state) { DrawFlatButton(x, y, state, label); });
}

void CheckCloseGadget(int x2, int y1) {
  State& s = S();
  // The same rectangle DrawWindow gives the gadget.
  const int L = x2 - 48, T = y1 - 15, R = x2, B = y1 - 1;
  s.ButtonClicked = false;
  PollInput();
  // Lives outside the callback because the pressed call saves the text settings here and the later
  // released call restores them.
  gr::TextSettings text{};
  s.ButtonClicked = Press(PressArea{L, T, R, B, false}, kPressButton, [&](bool down) {
    HidePointer();
    if (down) {
      text = gr::GetTextSettings();
      gr::SetFillColour(7);
      gr::Bar(L + 1, T + 1, R - 1, B - 1);
      gr::SetSolidLines();
      gr::SetColour(8);
      gr::Rectangle(L, T, R, B);
      gr::Line(L, T + 1, R, T + 1);
      gr::Line(L + 1, T + 1, L + 1, B);
      gr::PutPixel(L, B, 7);
      gr::PutPixel(R, T, 7);
      Select8x8();
      gr::OutTextXY(R - 42, T + 6, "Close");
    } else {
      gr::SetColour(7);
      gr::Line(L, T + 1, R, T + 1);
      gr::Line(L + 1, T + 1, L + 1, B);
      RaisedBevel(L, T, R, B);
      gr::SetFillColour(7);
      gr::Bar(L + 1, T + 1, R - 1, B - 1);
      gr::SetColour(8);
      gr::OutTextXY(R - 44, T + 4, "Close");
      gr::SetTextSettings(text);
    }
    ShowPointer();
  });
  // Tested after Press, whose result would otherwise overwrite the click. Esc is consumed here, so
  // one key press closes one window.
  if (s.EscPressed && EscClosesWindow(x2, y1)) {
    s.EscPressed = false;
    s.ButtonClicked = true;
  }
  if (s.QuitPressed) {
    // For the main window QuitPressed stays set, so the caller can still see it.
    if (IsMainWindow(x2, y1))
      s.ButtonClicked = true;
    else
      s.QuitPressed = false;  // not for a later window either
  }
}

}  // namespace toolkit
