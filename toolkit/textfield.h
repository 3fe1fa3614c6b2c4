// A one-line text field in the toolkit's look: a sunken white box with the
// text in the 8x8 font and a caret after it. While it has the focus it takes
// every typed character from the polls of the pass (so they press no
// shortcut and move no keyboard pointer), answers them at its next check,
// and Enter ends the entry. One field has the focus at a time.
#pragma once

#include <cstddef>

#include "toolkit/toolkit.h"

namespace toolkit {

struct TextField {
  int x1 = 0, y1 = 0, x2 = 0;  // the box, kTextFieldHeight high
  Text text;                   // code page 437
  size_t maxLength = 60;
  bool focused = false;
};
constexpr int kTextFieldHeight = 16;

enum class FieldEvent { None, Changed, Entered };

// The box, the text (its end when it is wider than the box) and, when
// focused, the caret.
void DrawTextField(const TextField& field);
// Gives or takes the focus; keys typed before it are not the field's.
void FocusTextField(TextField& field, bool on);
// Polls; a click in the box focuses it. Takes the characters typed since
// the last check: Backspace takes the last one back, other control
// characters are dropped, Enter stops the taking (the rest wait for the
// next check) and is answered Entered. Redraws when the text changed.
FieldEvent CheckTextField(TextField& field);

}  // namespace toolkit
