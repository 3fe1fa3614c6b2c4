// The calculator's arithmetic, key by key, as a user types it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookreader/calculator.h"

namespace bookreader {
namespace {

// Each character is one key press followed by the pass's range check, as in
// the window's loop; 'x' multiplies, '/' divides.
std::string TypeKeys(Calculator& calc, const std::string& keys) {
  for (char k : keys) {
    calc.Press(k == 'x' ? '*' : k);
    calc.CheckRange();
  }
  return calc.DisplayText();
}

std::string Right(const std::string& text) { return std::string(11 - text.size(), ' ') + text; }

TEST(Calculator, StartsAtZero) {
  Calculator calc;
  EXPECT_EQ(calc.DisplayText(), "          0");
  EXPECT_EQ(calc.PendingOperator(), '+');
}

TEST(Calculator, SessionsOfKeys) {
  struct Case {
    const char* keys;
    const char* shows;
  };
  const std::vector<Case> cases = {
      {"2+3x4=", "20"},  // left to right, no precedence
      {"5+=", "5"},      // an empty entry applies nothing
      {"5+=x4=", "20"},  // an operator after = goes on with the result
      {"5+3=7=", "7"},   // a digit after = starts afresh
      {"7/0=", " - ERROR! -"},
      {"7/0=2+2=", "4"},  // the error starts afresh
      {"99999999999+", "99999999999"},
      {"99999999999+1=", " - ERROR! -"},
      {"0-9999999999=", "-9999999999"},
      {"0-9999999999=-1=", " - ERROR! -"},
      {"9999999999x10=", "99999999990"},
      {"1/3=", "0.333333333"},  // first 11 characters, not rounded
      {"2/3=", "0.666666666"},
      {"1.50+0=", "1.5"},
      {"0.1-0.1=", "0"},
      {"0.1+0.2=", "0.3"},
      {"12345678901.", "12345678901"},   // the 12th character is not shown
      {"12345678901.5", "12345678901"},  // and further digits are refused
      {"123<", "12"},
      {"<", "0"},
      {"1..2", "1.2"},  // a second point changes nothing
      {".5+.5=", "1"},
      {".+1=", "1"},  // the point alone is 0
      {"5.+1=", "6"},
      {"2+3C", "0"},
      {"2+3C4=", "4"},   // C forgets the pending operation
      {"5+-3=", "2"},    // two operators in a row: the last one counts
      {"5-8=x0=", "0"},  // no "-0"
      {"9=<", "0"},      // "<" after = starts afresh
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Calculator calc;
    EXPECT_EQ(TypeKeys(calc, c.keys), Right(c.shows));
  }
}

TEST(Calculator, TheAccumulatorKeepsMoreThanTheDisplay) {
  Calculator calc;
  TypeKeys(calc, "2/3=");
  EXPECT_NEAR(calc.Accumulator(), 2.0 / 3.0, 1e-15);
  EXPECT_EQ(TypeKeys(calc, "x3="), Right("2"));
}

TEST(Calculator, AfterAnErrorTheNextDigitBeginsANumber) {
  Calculator calc;
  TypeKeys(calc, "99999999999+1=");
  EXPECT_EQ(calc.Accumulator(), 0);
  EXPECT_EQ(calc.PendingOperator(), '+');
  EXPECT_EQ(TypeKeys(calc, "8"), Right("8"));
}

TEST(Calculator, FixedPointText) {
  EXPECT_EQ(Calculator::FixedPointText(20), "20");
  EXPECT_EQ(Calculator::FixedPointText(0.5), "0.5");
  EXPECT_EQ(Calculator::FixedPointText(-2.25), "-2.25");
  EXPECT_EQ(Calculator::FixedPointText(1.0 / 3.0), "0.33333333333");
  EXPECT_EQ(Calculator::FixedPointText(2.0 / 3.0), "0.66666666667");
  EXPECT_EQ(Calculator::FixedPointText(99999999999.125), "99999999999.125");
  EXPECT_EQ(Calculator::FixedPointText(-0.0), "0");
}

}  // namespace
}  // namespace bookreader
