/*
 * Runs a calculator that carries out each operator as the next one is pressed, and the window
 * around it. Press collects digits in an entry; an operator key applies the previously pending
 * operator to the accumulator, formats the result for the display and empties the entry.
 * RunCalculator polls the keys, passes clicks to Press and repaints, then calls CheckRange once
 * per pass to replace an oversized result with the error text. The window works on the Calculator
 * in the program's State, which is where ShowCalculatorDisplay reads its text.
 */
#include "bookreader/calculator.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "bookreader/bookreader.h"
#include "platform/graph.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace gr = platform::graph;

// --- Arithmetic ------------------------------------------------------------------

std::string Calculator::FixedPointText(double value) {
  if (value == 0) value = 0;  // no "-0" from a product or quotient of zero
  // The largest double needs 309 digits, a sign, a point and 11 decimals, 322 characters in all,
  // so 400 is enough.
  std::array<char, 400> buf{};
#if __cpp_lib_to_chars >= 201611L
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 11);
  if (ec != std::errc()) return "- ERROR! -";
  std::string text(buf.data(), end);
#else
  // A library without the floating-point form: printf's is the same by definition.
  int n = std::snprintf(buf.data(), buf.size(), "%.11f", value);
  if (n < 0 || static_cast<size_t>(n) >= buf.size()) return "- ERROR! -";
  std::string text(buf.data(), static_cast<size_t>(n));
#endif
  // Zeros are trimmed only behind a point: 2.5 goes from "2.50000000000" to "2.5", and 100 loses
  // its decimals and point but keeps its own zeros.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -1e-12 rounds to "-0.00000000000" and is trimmed to "-0".
  if (text == "-0") text = "0";
  return text;
}

double Calculator::EntryNumber(std::string_view entry) {
  if (entry.empty() || entry == ".") return 0;
  double value = 0;
#if __cpp_lib_to_chars >= 201611L
  auto [ptr, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), value, std::chars_format::fixed);
  (void)ptr;
  return ec == std::errc() ? value : 0;
#else
  // The entry holds only digits and a point: strtod reads them alike.
  std::string text(entry);
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == 0 ? value : 0;
#endif
}

// A blank pending operator means "=" was last. After 2+3= a digit starts a new sum from 0, while
// an operator skips this and carries on with the 5.
void Calculator::FreshStart() {
  if (entry_.empty() && pending_ == ' ') {
    pending_ = '+';
    entryValue_ = 0;
    accumulator_ = 0;
  }
}

void Calculator::Show() {
  // Cutting to the width keeps the padding count below from going negative. Long results are cut,
  // not rounded again: 2/3 becomes "0.66666666667" and shows as "0.666666666".
  std::string text = entry_.empty() ? std::string("0") : entry_.substr(0, kDisplayWidth);
  displayText_ = std::string(kDisplayWidth - text.size(), ' ') + text;
}

void Calculator::Press(char key) {
  if (key >= '0' && key <= '9') {
    FreshStart();
    if (entry_.size() < kDisplayWidth) entry_.push_back(key);
    Show();
    return;
  }
  switch (key) {
    case '.':
      FreshStart();
      if (entry_.find('.') == std::string::npos) entry_.push_back('.');
      Show();
      return;
    case '<':
      FreshStart();
      // After a result the entry is already empty, so this key shows 0.
      if (!entry_.empty()) entry_.pop_back();
      Show();
      return;
    case 'C':
      entry_.clear();
      accumulator_ = 0;
      pending_ = '+';
      entryValue_ = 0;
      Show();
      return;
    case '+':
    case '-':
    case '*':
    case '/':
    case '=': break;
    default: return;
  }

  entryValue_ = EntryNumber(entry_);
  // With no entry the operator just replaces the pending one: 6 + * 2 = gives 12.
  if (!entry_.empty()) {
    // The operator applied is the earlier one, without precedence: 2+3*4= gives 20. The first
    // number is added to an accumulator of 0.
    switch (pending_) {
      case '+': accumulator_ += entryValue_; break;
      case '-': accumulator_ -= entryValue_; break;
      case '*': accumulator_ *= entryValue_; break;
      case '/':
        // Just above the display's range, so the range check reports it.
        accumulator_ = entryValue_ != 0 ? accumulator_ / entryValue_ : 99999999999.125;
        break;
      default: break;
    }
  }
  entryValue_ = 0;
  pending_ = key == '=' ? ' ' : key;
  // The entry is borrowed to format the result and then emptied, so the display keeps the text
  // while the next digit starts a new number.
  entry_ = FixedPointText(accumulator_);
  Show();
  entry_.clear();
}

bool Calculator::CheckRange() {
  // The limits differ because a minus sign takes one of the 11 places, leaving ten digits.
  // Resetting the accumulator keeps the next pass from reporting the same error again.
  if (accumulator_ > kHighest || accumulator_ < kLowest) {
    entry_ = "- ERROR! -";
    accumulator_ = 0;
    pending_ = '+';
    entryValue_ = 0;
    Show();
    entry_.clear();
    return true;
  }
  return false;
}

// --- The window --------------------------------------------------------------------

namespace {

// The label is what the button shows and can differ from the action: "x" sends '*'.
struct CalcKey {
  const char* label;
  int x, y;
  char action;  // what Calculator::Press is given
};

// In the order the loop tests them.
constexpr std::array<CalcKey, 18> kKeys = {{
    {"1", 258, 229, '1'},
    {"4", 258, 249, '4'},
    {"7", 258, 269, '7'},
    {"2", 288, 229, '2'},
    {"5", 288, 249, '5'},
    {"8", 288, 269, '8'},
    {"0", 288, 289, '0'},
    {"3", 318, 229, '3'},
    {"6", 318, 249, '6'},
    {"9", 318, 269, '9'},
    {".", 258, 289, '.'},
    {"<", 388, 289, '<'},
    {"C", 218, 289, 'C'},
    {"+", 348, 229, '+'},
    {"-", 348, 249, '-'},
    {"x", 348, 269, '*'},
    {"\xF6", 348, 289, '/'},
    {"=", 318, 289, '='},
}};

constexpr int kDisplayX = 263, kDisplayY = 206;
constexpr int kPanelX = 213, kPanelY = 203;

}  // namespace

void ShowCalculatorDisplay() {
  toolkit::HidePointer();
  gr::SetFillColour(7);
  // Eleven characters of 8 pixels plus 16 make the width of 104, so the bar wipes the whole old
  // number.
  gr::Bar(kDisplayX, kDisplayY, kDisplayX + 104, kDisplayY + 16);
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(8);
  gr::OutTextXY(271, 211, S().Calc.DisplayText());
  toolkit::ShowPointer();
}

void RunCalculator() {
  auto& tk = toolkit::S();
  // Assigned before the reference is taken; each opening starts at 0 with nothing pending.
  S().Calc = Calculator{};
  Calculator& calc = S().Calc;

  tk.WithCloseBox = true;
  toolkit::ProgressBox("Calculator", "", "", "");
  tk.WithCloseBox = false;
  for (const CalcKey& key : kKeys) toolkit::DrawTextButton(key.x, key.y, toolkit::Up, key.label);
  toolkit::DrawTextButton(kDisplayX, kDisplayY, toolkit::Up, std::string(Calculator::kDisplayWidth, ' '));
  toolkit::DrawFlatButton(kDisplayX, kDisplayY, toolkit::Up, calc.DisplayText());

  for (;;) {
    for (const CalcKey& key : kKeys) {
      toolkit::CheckTextButton(key.x, key.y, key.label);
      if (tk.ButtonClicked) {
        calc.Press(key.action);
        ShowCalculatorDisplay();
      }
    }
    // Comes after the key loop, so an oversized result is painted first and then replaced by the
    // error.
    if (calc.CheckRange()) ShowCalculatorDisplay();
    toolkit::CheckCloseBox(kPanelX, kPanelY);
    if (tk.ButtonClicked) break;
  }

  toolkit::RestoreBoxArea();
}

}  // namespace bookreader
