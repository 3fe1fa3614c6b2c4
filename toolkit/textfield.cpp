// The text field: the typed characters kept by the polls, answered here.
#include "toolkit/textfield.h"

#include <algorithm>
#include <string_view>

#include "platform/graph.h"
#include "platform/input.h"
#include "toolkit/internal.h"
#include "toolkit/press.h"

namespace toolkit {

namespace gr = platform::graph;
namespace keys = platform::keys;

namespace {

constexpr int kInsetX = 4, kInsetY = 4, kCharWidth = 8;

// Whole characters that fit, less one column left free for the caret: x1 = 100 and x2 = 300 give
// (200 - 8) / 8 - 1 = 23. A very narrow box still counts as one column.
int Columns(const TextField& f) { return std::max(1, (f.x2 - f.x1 - 2 * kInsetX) / kCharWidth - 1); }

}  // namespace

void DrawTextField(const TextField& f) {
  const int y2 = f.y1 + kTextFieldHeight;
  HidePointer();
  gr::SetFillColour(15);
  gr::Bar(f.x1 + 1, f.y1 + 1, f.x2 - 1, y2 - 1);
  SunkenBevel(f.x1, f.y1, f.x2, y2);
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(0);
  const auto columns = static_cast<size_t>(Columns(f));
  std::string_view shown = f.text;
  if (shown.size() > columns) shown.remove_prefix(shown.size() - columns);
  gr::OutTextXY(f.x1 + kInsetX, f.y1 + kInsetY, shown);
  if (f.focused) {
    const int cx = f.x1 + kInsetX + kCharWidth * static_cast<int>(shown.size());
    gr::SetFillColour(0);
    gr::Bar(cx + 1, f.y1 + 3, cx + 2, y2 - 3);
  }
  gr::SetFillColour(7);
  ShowPointer();
}

void FocusTextField(TextField& f, bool on) {
  detail::Internal& own = detail::Own();
  // A click on a field that already has the focus must stop here, or the characters waiting in
  // Typed would be lost.
  if (f.focused == on) return;
  f.focused = on;
  // Typing and Typed are shared by all fields, so take the focus from the old field before giving
  // it to the next; the other order would leave Typing off.
  own.Typing = on;
  own.Typed.clear();
  DrawTextField(f);
}

FieldEvent CheckTextField(TextField& f) {
  detail::Internal& own = detail::Own();
  PollInput();
  if (Press(PressArea{f.x1, f.y1, f.x2, f.y1 + kTextFieldHeight, true}, kPressTab, [](bool) {}))
    FocusTextField(f, true);
  if (!f.focused) return FieldEvent::None;
  bool changed = false, entered = false;
  size_t used = 0;
  for (; used < own.Typed.size() && !entered; ++used) {
    // Unsigned, so that code page 437 characters from 128 up pass the test for 32 and above.
    const auto c = static_cast<uint8_t>(own.Typed[used]);
    if (c == keys::Enter) {
      entered = true;
    } else if (c == keys::Backspace) {
      if (!f.text.empty()) {
        f.text.pop_back();
        changed = true;
      }
    } else if (c >= 32 && c != 127 && f.text.size() < f.maxLength) {
      f.text.push_back(static_cast<char>(c));
      changed = true;
    }
  }
  // The loop counts the Enter as used too: after "ab", Enter, "c", used is 3 and "c" stays.
  own.Typed.erase(0, used);
  if (changed) DrawTextField(f);
  // Entered hides a change made in the same check, so read the text on either event.
  return entered ? FieldEvent::Entered : changed ? FieldEvent::Changed : FieldEvent::None;
}

}  // namespace toolkit
