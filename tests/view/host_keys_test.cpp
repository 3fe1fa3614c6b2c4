// The keys the host keeps for itself, and what the rest type, as every
// backend classifies them (by the shared table's key numbers).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/view/keymap.h"

namespace {

namespace keymap = platform::keymap;
namespace u = keymap::usage;
using keymap::HostKey;

constexpr uint16_t kCtrl = keymap::kCtrl, kAlt = keymap::kAlt, kShift = keymap::kShift;

// One key press and its expected owner: key and mods go to ClassifyHostKey with the clipboard
// switch, and want is compared with the answer.
struct HostKeyCase {
  // Ends up in the test's full name, so it must be unique in the table and hold only letters,
  // digits and underscores, or GoogleTest rejects it.
  std::string name;
  uint16_t key, mods;
  // Decides Ctrl+C: Copy when true, None when false.
  bool clipboard;
  // None means that the host leaves the key to the program.
  HostKey want;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would show the case as raw bytes.
void PrintTo(const HostKeyCase& c, std::ostream* os) { *os << c.name; }

class HostKeys : public ::testing::TestWithParam<HostKeyCase> {};

TEST_P(HostKeys, AreTheHostsOrTheProgramsAsTheyShouldBe) {
  const HostKeyCase& c = GetParam();
  EXPECT_EQ(keymap::ClassifyHostKey(c.key, c.mods, c.clipboard), c.want);
}

// Extra modifiers count differently by key: Shift changes nothing for Alt+Enter or Ctrl+F5 but
// takes Ctrl+C from the host, and Alt added to Ctrl takes both F5 and C from it.
INSTANTIATE_TEST_SUITE_P(
    Keys, HostKeys,
    ::testing::Values(HostKeyCase{"AltEnterIsFullScreen", u::RETURN, kAlt, true, HostKey::FullScreen},
                      HostKeyCase{"AltShiftEnterToo", u::RETURN, kAlt | kShift, true, HostKey::FullScreen},
                      HostKeyCase{"EnterIsTheProgramsKey", u::RETURN, 0, true, HostKey::None},
                      HostKeyCase{"CtrlF5IsTheScreenShot", u::F5, kCtrl, true, HostKey::Screenshot},
                      HostKeyCase{"CtrlShiftF5Too", u::F5, kCtrl | kShift, true, HostKey::Screenshot},
                      HostKeyCase{"CtrlAltF5IsNot", u::F5, kCtrl | kAlt, true, HostKey::None},
                      HostKeyCase{"F5IsTheProgramsKey", u::F5, 0, true, HostKey::None},
                      HostKeyCase{"CtrlCCopies", u::C, kCtrl, true, HostKey::Copy},
                      HostKeyCase{"CtrlInsertCopies", u::INSERT, kCtrl, true, HostKey::Copy},
                      HostKeyCase{"CtrlCWithTheClipboardOffIsTheProgramsKey", u::C, kCtrl, false, HostKey::None},
                      HostKeyCase{"CtrlShiftCIsTheProgramsKey", u::C, kCtrl | kShift, true, HostKey::None},
                      HostKeyCase{"CtrlAltCIsTheProgramsKey", u::C, kCtrl | kAlt, true, HostKey::None},
                      HostKeyCase{"CtrlPauseIsBreak", u::PAUSE, kCtrl, true, HostKey::Break},
                      HostKeyCase{"CtrlScrollLockIsBreak", u::SCROLLLOCK, kCtrl, true, HostKey::Break},
                      HostKeyCase{"PauseAloneIsTheProgramsKey", u::PAUSE, 0, true, HostKey::None}),
    [](const ::testing::TestParamInfo<HostKeyCase>& param) { return param.param.name; });

struct PressedCase {
  std::string name;
  uint16_t key, mods;
  // Empty when PressedKey should give no key, as for a plain letter, which arrives as text
  // instead.
  std::optional<platform::Keyboard::Key> want;
};
void PrintTo(const PressedCase& c, std::ostream* os) { *os << c.name; }

class PressedKeys : public ::testing::TestWithParam<PressedCase> {};

TEST_P(PressedKeys, TypeWhatTheBiosWouldPutInItsBuffer) {
  const PressedCase& c = GetParam();
  const auto got = keymap::PressedKey(c.key, c.mods);
  // An assertion that ends the test, because the lines below dereference both optionals and one of
  // them could be empty.
  ASSERT_EQ(got.has_value(), c.want.has_value());
  // Both are empty here, which is a match with nothing left to compare.
  if (!got) return;
  EXPECT_EQ(got->character, c.want->character);
  EXPECT_EQ(got->scan, c.want->scan);
}

// Ctrl with a letter gives its place in the alphabet, A 1 and Z 26, beside the key's scan code;
// command keys give character 0, so only the scan code tells them apart, 59 for F1 and 118 for
// Ctrl+PageDown.
INSTANTIATE_TEST_SUITE_P(
    Keys, PressedKeys,
    ::testing::Values(PressedCase{"CtrlAIsControlCharacterOne", u::A, kCtrl, platform::Keyboard::Key{1, 30}},
                      PressedCase{"CtrlZIsTwentySix", u::Z, kCtrl, platform::Keyboard::Key{26, 44}},
                      PressedCase{"CtrlAltAIsNothing", u::A, kCtrl | kAlt, std::nullopt},
                      PressedCase{"ALetterAloneComesAsText", u::A, 0, std::nullopt},
                      PressedCase{"F1IsACommandKey", u::F1, 0, platform::Keyboard::Key{0, 59}},
                      PressedCase{"CtrlPageDownIsACommandKey", u::PAGEDOWN, kCtrl, platform::Keyboard::Key{0, 118}}),
    [](const ::testing::TestParamInfo<PressedCase>& param) { return param.param.name; });

}  // namespace
