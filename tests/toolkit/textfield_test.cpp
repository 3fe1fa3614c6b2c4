// The text field: typing, Backspace and Enter answered at its next check,
// the focus taking the keys from shortcuts and the keyboard pointer.
#include <mutex>

#include "desktop_session.h"
#include "platform/input.h"
#include "toolkit/textfield.h"

namespace {

using namespace tktest;
namespace tk = toolkit;
namespace keys = platform::keys;

constexpr int kX1 = 100, kY1 = 100, kX2 = 300;
constexpr int kTextX = kX1 + 4, kTextY = kY1 + 4;

// What the program's field did, read by the test while the program is stopped.
struct FieldLog {
  std::mutex lock;
  std::vector<tk::Text> entered;  // the text at each Enter
  tk::Text text;
  int buttonClicks = 0;
};

struct FieldSetup {
  bool focused = true;
  size_t maxLength = 60;
  bool withButton = false;  // a " Ok " button at (400, 200), shortcut O
};

std::function<void()> FieldProgram(FieldLog& log, FieldSetup setup) {
  return Desktop([&log, setup] {
    tk::S().ClockOn = false;
    tk::TextField field;
    field.x1 = kX1;
    field.y1 = kY1;
    field.x2 = kX2;
    field.maxLength = setup.maxLength;
    tk::DrawTextField(field);
    if (setup.focused) tk::FocusTextField(field, true);
    if (setup.withButton) tk::DrawTextButton(400, 200, tk::Up, " Ok ");
    tk::ShowPointer();
    for (;;) {
      const tk::FieldEvent e = tk::CheckTextField(field);
      if (setup.withButton) tk::CheckTextButton(400, 200, " Ok ");
      std::lock_guard<std::mutex> hold(log.lock);
      if (e == tk::FieldEvent::Entered) log.entered.push_back(field.text);
      if (setup.withButton && tk::S().ButtonClicked) ++log.buttonClicks;
      log.text = field.text;
    }
  });
}

tk::Text TextOf(FieldLog& log) {
  std::lock_guard<std::mutex> hold(log.lock);
  return log.text;
}

TEST(TextField, TypedTextAndBackspaceAreOnTheScreenWithinAFrame) {
  FixtureDir dir;
  FieldLog log;
  Session s(MakeOptions(dir), FieldProgram(log, {}));
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(600, 450);
  s.WaitIdle();
  // One frame of a 70 Hz screen after each key, without waiting for rest.
  for (char c : std::string("Caf")) {
    s.Key(static_cast<uint8_t>(c));
    s.RunFor(14);
  }
  s.Key(0x82);  // e acute in code page 437
  s.RunFor(14);
  EXPECT_TRUE(s.TextAt(kTextX, kTextY, "Caf\x82", 0, 1, 0));
  // The caret stands right after the text.
  EXPECT_EQ(s.Pixel(kTextX + 8 * 4 + 1, kTextY + 2), 0);
  s.Key(keys::Backspace);
  s.RunFor(14);
  EXPECT_TRUE(s.TextAt(kTextX, kTextY, "Caf", 0, 1, 0));
  EXPECT_EQ(s.Pixel(kTextX + 8 * 3 + 4, kTextY + 3), 15) << "the taken-back letter is wiped";
  EXPECT_EQ(s.Pixel(kTextX + 8 * 3 + 1, kTextY + 2), 0) << "the caret moved back";
  EXPECT_EQ(TextOf(log), "Caf");
}

TEST(TextField, BackspaceOnAnEmptyFieldAndControlCharactersChangeNothing) {
  FixtureDir dir;
  FieldLog log;
  Session s(MakeOptions(dir), FieldProgram(log, {}));
  ASSERT_TRUE(s.WaitIdle());
  s.Key(keys::Backspace);
  s.Key('\t');
  s.Key(1);
  s.Key('x');
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(TextOf(log), "x");
}

TEST(TextField, EnterEndsTheEntryAndTheKeysAfterItWaitForTheNextCheck) {
  FixtureDir dir;
  FieldLog log;
  Session s(MakeOptions(dir), FieldProgram(log, {}));
  ASSERT_TRUE(s.WaitIdle());
  // All in the buffer at once: the check that sees Enter stops there.
  s.Key('a');
  s.Key(keys::Enter);
  s.Key('b');
  s.Key(keys::Enter);
  ASSERT_TRUE(s.WaitIdle());
  std::lock_guard<std::mutex> hold(log.lock);
  EXPECT_EQ(log.entered, (std::vector<tk::Text>{"a", "ab"}));
  EXPECT_EQ(log.text, "ab");
}

TEST(TextField, ALongTextShowsItsEndAndStopsAtItsLength) {
  FixtureDir dir;
  FieldLog log;
  Session s(MakeOptions(dir), FieldProgram(log, {true, 30}));
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  s.MoveTo(600, 450);
  s.WaitIdle();
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
  s.Type(typed);
  EXPECT_EQ(TextOf(log), typed.substr(0, 30));
  // The box holds 23 columns and the caret: the text's end is shown, from its left edge.
  EXPECT_TRUE(s.TextAt(kTextX, kTextY, typed.substr(7, 23), 0, 1, 0));
  EXPECT_EQ(s.Pixel(kTextX + 8 * 23 + 1, kTextY + 2), 0);
}

struct FocusCase {
  const char* name;
  std::vector<std::string> hostArgs;
  bool focused;
  bool clickField;  // a click in the box before typing
  tk::Text text;    // what the field holds after "o4" is typed
  int buttonClicks;
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class TextFieldFocus : public ::testing::TestWithParam<FocusCase> {};

TEST_P(TextFieldFocus, TheFocusedFieldTakesTheKeys) {
  const FocusCase& c = GetParam();
  FixtureDir dir;
  FieldLog log;
  Session s(MakeOptions(dir, c.hostArgs), FieldProgram(log, {c.focused, 60, true}));
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  if (c.clickField) s.Click(kX1 + 20, kY1 + 8);
  s.MoveTo(200, 300);
  ASSERT_TRUE(s.WaitIdle());
  const auto pointer = [] { return std::pair<int, int>(tk::S().PointerX, tk::S().PointerY); };
  const auto before = pointer();
  s.Key('o');
  ASSERT_TRUE(s.WaitIdle());
  s.Key('4');
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(TextOf(log), c.text);
  std::lock_guard<std::mutex> hold(log.lock);
  EXPECT_EQ(log.buttonClicks, c.buttonClicks);
  if (c.focused || c.clickField) {
    EXPECT_EQ(pointer(), before) << "a typed 4 is no step of the keyboard pointer";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldFocus,
                         ::testing::Values(FocusCase{"Focused", {}, true, false, "o4", 0},
                                           FocusCase{"NotFocusedTheShortcutPresses", {}, false, false, "", 1},
                                           FocusCase{"FocusedByAClick", {}, false, true, "o4", 0},
                                           FocusCase{"FocusedWithoutAMouse", {"--no-mouse"}, true, false, "o4", 0}),
                         [](const ::testing::TestParamInfo<FocusCase>& p) { return std::string(p.param.name); });

}  // namespace
