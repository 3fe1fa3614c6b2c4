// The calculator window worked from the keyboard and the mouse.
#include "platform/input.h"
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Pads on the left to the display's 11 characters, so "20" gets nine spaces and "- ERROR! -", ten
// characters long, gets one. The text must not be longer than 11, as the unsigned subtraction
// would wrap.
std::string Right(const std::string& text) { return std::string(11 - text.size(), ' ') + text; }

bool DisplayShows(const Session& s, const std::string& text) {
  return s.TextAt(271, 211, Right(text), gr::DefaultFont, 1, 8);
}

// The ASSERT leaves only this helper. The calling test goes on even if the box did not open.
void OpenCalculator(Session& s) {
  ClickTile(s, kCalcX);
  ASSERT_TRUE(MessageBoxUp(s, "Calculator"));
}

TEST(CalculatorWindow, TypedKeysAndWhatTheDisplayShows) {
  struct Case {
    std::string keys;
    const char* shows;
  };
  const std::vector<Case> cases = {
      {"2+3x4=", "20"},
      {"2+3X4\r", "20"},  // X and Enter
      {"2+3*4=", "20"},   // * multiplies
      {"8/2=", "4"},      // / divides
      {"5+=x4=", "20"},
      {"5+3=7=", "7"},
      {"7/0=", "- ERROR! -"},
      {"7/0=2+2=", "4"},
      {"99999999999+", "99999999999"},
      {"99999999999+1=", "- ERROR! -"},
      {"0-9999999999=", "-9999999999"},
      {"0-9999999999=-1=", "- ERROR! -"},
      {"9999999999x10=", "99999999990"},
      {"12345678901.", "12345678901"},
      {"12345678901.7", "12345678901"},
      {"1/3=", "0.333333333"},
      {"1.50+0=", "1.5"},
      {"0.1-0.1=", "0"},
      {"12+3c", "0"},
      {"12+3C4=", "4"},
      {"123<", "12"},
      {"123,", "12"},
      {"123\b", "12"},
  };
  BookDir dir;
  dir.Book("BOOK.001", {"Sums", "@One", "Line."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  // All cases share one session, so each must close the box before the next can open it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    OpenCalculator(*s);
    // This also proves that nothing is left over from the case before, such as an error or a
    // pending operator.
    EXPECT_TRUE(DisplayShows(*s, "0"));
    Type(*s, c.keys);
    EXPECT_TRUE(DisplayShows(*s, c.shows));
    // HasFailure looks at the whole test, so after the first failure each later case saves a
    // picture too. The pointer difference is the case's index and needs c to be a reference into
    // the vector.
    if (::testing::Test::HasFailure()) s->SavePng("/tmp/calc-" + std::to_string(&c - cases.data()) + ".png");
    Tap(*s, platform::keys::Esc);
    ASSERT_FALSE(MessageBoxUp(*s, "Calculator"));
  }
  // The page must be whole again after the many openings and closings.
  EXPECT_TRUE(PageLineShows(*s, 1, "Line."));
}

TEST(CalculatorWindow, KeysWorkWithTheMouseAndTheCloseBoxCloses) {
  BookDir dir;
  dir.Book("BOOK.001", {"Sums", "@One", "Line."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  OpenCalculator(*s);
  // 7, x, 6, = on the keypad.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{258, 269}, {348, 269}, {318, 249}, {318, 289}})
    Click(*s, x + 12, y + 8);
  EXPECT_TRUE(DisplayShows(*s, "42"));
  s->SavePng(ScreenPath("calculator"));
  Click(*s, 217, 186);
  EXPECT_FALSE(MessageBoxUp(*s, "Calculator"));
  // Every opening starts from 0.
  OpenCalculator(*s);
  EXPECT_TRUE(DisplayShows(*s, "0"));
  Type(*s, "=");
  EXPECT_TRUE(DisplayShows(*s, "0"));
}

}  // namespace
}  // namespace leaftest
