// The pocket calculator's arithmetic: immediate execution, an 11-character
// display, "- ERROR! -" outside the display's range.
#pragma once

#include <string>
#include <string_view>

namespace bookreader {

class Calculator {
 public:
  // Keys: '0'-'9', '.', '<', 'C', and the operators '+', '-', '*', '/', '='.
  void Press(char key);
  // Run after the keys of every loop pass: a result out of range shows the
  // error and starts afresh. True when it did.
  bool CheckRange();

  const std::string& DisplayText() const { return displayText_; }
  double Accumulator() const { return accumulator_; }
  const std::string& Entry() const { return entry_; }
  char PendingOperator() const { return pending_; }

  // Largest and smallest value the display can hold.
  static constexpr double kHighest = 99999999999.0;
  static constexpr double kLowest = -9999999999.0;
  static constexpr size_t kDisplayWidth = 11;

  // A value in fixed point with 11 decimals, trailing zeros and point dropped.
  static std::string FixedPointText(double value);
  // The number written in an entry ("." alone and "" are 0).
  static double EntryNumber(std::string_view entry);

 private:
  void FreshStart();
  void Show();  // DisplayText from Entry

  double accumulator_ = 0;
  std::string entry_;
  double entryValue_ = 0;
  char pending_ = '+';
  std::string displayText_ = "          0";
};

}  // namespace bookreader
