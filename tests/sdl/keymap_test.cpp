// Host keys reach the program as the PC keyboard BIOS gives them.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <set>
#include <string>

#include "platform/input.h"
#include "platform/sdl/keymap.h"

namespace {

using namespace platform::sdl;
namespace keys = platform::keys;

// Checks how SDL keys become the character and scan code pairs of the PC keyboard BIOS, and how
// typed UTF-8 becomes code page 437 bytes. CommandKey answers for keys that act as commands and
// gives nothing for typing keys, whose characters come through TypedCharacters instead, with
// PositionScan supplying the scan code. The two routes must not overlap, or one press would reach
// the program twice. Space shows the split: it is a command key, so the text route drops it.
constexpr uint16_t kNone = 0, kShift = KMOD_LSHIFT, kCtrl = KMOD_LCTRL, kAlt = KMOD_LALT, kNum = KMOD_NUM;

struct Case {
  SDL_Scancode key;
  uint16_t mods;
  // A character of 0 marks an extended key, known by its scan code alone. For a key that gives
  // nothing the tests look at the character, and the -1 under scan is never compared.
  int character, scan;  // -1: nothing reaches the program
};

TEST(KeyTable, EveryKeyTheProgramsCompareWith) {
  // The named constants stand in the scan column for extended keys, but in the character column
  // for Enter, Esc, Backspace and Space, which have a character of their own.
  const Case cases[] = {
      {SDL_SCANCODE_F1, kNone, 0, keys::F1},
      {SDL_SCANCODE_UP, kNone, 0, keys::Up},
      {SDL_SCANCODE_DOWN, kNone, 0, keys::Down},
      {SDL_SCANCODE_LEFT, kNone, 0, keys::Left},
      {SDL_SCANCODE_RIGHT, kNone, 0, keys::Right},
      {SDL_SCANCODE_PAGEUP, kNone, 0, keys::PgUp},
      {SDL_SCANCODE_PAGEDOWN, kNone, 0, keys::PgDn},
      {SDL_SCANCODE_PAGEUP, kCtrl, 0, keys::CtrlPgUp},
      {SDL_SCANCODE_PAGEDOWN, kCtrl, 0, keys::CtrlPgDn},
      {SDL_SCANCODE_F10, kCtrl, 0, keys::CtrlF10},
      {SDL_SCANCODE_PAGEDOWN, KMOD_RCTRL, 0, keys::CtrlPgDn},
      {SDL_SCANCODE_PAGEUP, kCtrl | kShift, 0, keys::CtrlPgUp},  // Ctrl wins over Shift
      {SDL_SCANCODE_RETURN, kNone, keys::Enter, 28},
      {SDL_SCANCODE_KP_ENTER, kNone, keys::Enter, 28},
      {SDL_SCANCODE_ESCAPE, kNone, keys::Esc, 1},
      {SDL_SCANCODE_BACKSPACE, kNone, keys::Backspace, 14},
      {SDL_SCANCODE_SPACE, kNone, keys::Space, 57},
      {SDL_SCANCODE_SPACE, kShift, keys::Space, 57},
      {SDL_SCANCODE_TAB, kNone, 9, 15},
      {SDL_SCANCODE_HOME, kNone, 0, 71},
      {SDL_SCANCODE_END, kNone, 0, 79},
  };
  for (const auto& c : cases) {
    auto k = CommandKey(c.key, c.mods);
    // Stops the test on an empty result, since the checks below read through it.
    ASSERT_TRUE(k.has_value()) << SDL_GetScancodeName(c.key) << " mods " << c.mods;
    EXPECT_EQ(k->character, c.character) << SDL_GetScancodeName(c.key) << " mods " << c.mods;
    EXPECT_EQ(k->scan, c.scan) << SDL_GetScancodeName(c.key) << " mods " << c.mods;
  }
}

TEST(KeyTable, ShiftCtrlAndAltAsTheBiosGivesThem) {
  // Shift leaves the cursor keys' codes alone, so Shift+Up is still 72, while Ctrl gives them
  // others. The function keys move in blocks of ten: F1 is 84 with Shift, 94 with Ctrl and 104
  // with Alt, and F10 lies nine above each.
  const Case cases[] = {
      {SDL_SCANCODE_UP, kShift, 0, 72},
      {SDL_SCANCODE_PAGEDOWN, kShift, 0, 81},
      {SDL_SCANCODE_LEFT, kCtrl, 0, 115},
      {SDL_SCANCODE_RIGHT, kCtrl, 0, 116},
      {SDL_SCANCODE_HOME, kCtrl, 0, 119},
      {SDL_SCANCODE_END, kCtrl, 0, 117},
      {SDL_SCANCODE_F1, kShift, 0, 84},
      {SDL_SCANCODE_F10, kShift, 0, 93},
      {SDL_SCANCODE_F1, kCtrl, 0, 94},
      {SDL_SCANCODE_F1, kAlt, 0, 104},
      {SDL_SCANCODE_F10, kAlt, 0, 113},
      {SDL_SCANCODE_F10, kAlt | kCtrl, 0, 113},  // Alt wins
      {SDL_SCANCODE_RETURN, kCtrl, 10, 28},
      {SDL_SCANCODE_BACKSPACE, kCtrl, 127, 14},
      {SDL_SCANCODE_TAB, kShift, 0, 15},
      {SDL_SCANCODE_ESCAPE, kShift, 27, 1},
      // The old read service drops what only the enhanced keyboard has.
      {SDL_SCANCODE_UP, kCtrl, -1, -1},
      {SDL_SCANCODE_DOWN, kCtrl, -1, -1},
      {SDL_SCANCODE_UP, kAlt, -1, -1},
      {SDL_SCANCODE_F11, kNone, -1, -1},
      {SDL_SCANCODE_PAGEDOWN, kAlt, -1, -1},
      // Typing keys are not command keys: their characters come as text.
      {SDL_SCANCODE_A, kNone, -1, -1},
      {SDL_SCANCODE_P, kShift, -1, -1},
      {SDL_SCANCODE_KP_PLUS, kNone, -1, -1},
  };
  for (const auto& c : cases) {
    auto k = CommandKey(c.key, c.mods);
    std::string what = std::string(SDL_GetScancodeName(c.key)) + " mods " + std::to_string(c.mods);
    // Nothing may come back for these rows, and the loop must go on before the checks that read
    // the result.
    if (c.character < 0) {
      EXPECT_FALSE(k.has_value()) << what;
      continue;
    }
    ASSERT_TRUE(k.has_value()) << what;
    EXPECT_EQ(k->character, c.character) << what;
    EXPECT_EQ(k->scan, c.scan) << what;
  }
}

TEST(KeyTable, KeypadIsTheCursorBlockWithNumLockOff) {
  // The same keypad key appears in both states: KP_3 with Ctrl is CtrlPgDn, but with Num Lock on
  // it gives nothing here, because it then types a digit.
  const Case cases[] = {
      {SDL_SCANCODE_KP_8, kNone, 0, keys::Up},   {SDL_SCANCODE_KP_2, kNone, 0, keys::Down},
      {SDL_SCANCODE_KP_4, kNone, 0, keys::Left}, {SDL_SCANCODE_KP_6, kNone, 0, keys::Right},
      {SDL_SCANCODE_KP_9, kNone, 0, keys::PgUp}, {SDL_SCANCODE_KP_3, kCtrl, 0, keys::CtrlPgDn},
      {SDL_SCANCODE_KP_8, kNum, -1, -1},         {SDL_SCANCODE_KP_3, kNum, -1, -1},
  };
  for (const auto& c : cases) {
    auto k = CommandKey(c.key, c.mods);
    if (c.character < 0) {
      EXPECT_FALSE(k.has_value()) << SDL_GetScancodeName(c.key);
      continue;
    }
    ASSERT_TRUE(k.has_value()) << SDL_GetScancodeName(c.key);
    EXPECT_EQ(k->scan, c.scan) << SDL_GetScancodeName(c.key);
  }
}

TEST(KeyTable, RowsAreWellFormed) {
  std::set<int> seen;
  for (const auto& row : CommandKeys()) {
    // The second part of insert's result is false for a key already in the set, so a key listed in
    // two rows fails.
    EXPECT_TRUE(seen.insert(row.key).second) << "twice: " << SDL_GetScancodeName(static_cast<SDL_Scancode>(row.key));
    // Every key gives something unshifted, and every extended key a scan code.
    EXPECT_FALSE(row.normal.character == 0 && row.normal.scan == 0)
        << SDL_GetScancodeName(static_cast<SDL_Scancode>(row.key));
    // A character without a scan code is wrong in any column. Both may be 0 under Shift, Ctrl or
    // Alt, but not in the normal column, as checked above.
    for (auto k : {row.normal, row.shift, row.ctrl, row.alt}) {
      if (k.character != 0) {
        EXPECT_NE(k.scan, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(row.key));
      }
    }
  }
}

TEST(TypedText, CharactersBecomeCodePage437) {
  struct Text {
    const char* utf8;
    // An empty list means that nothing is typed.
    std::vector<uint8_t> want;
  } cases[] = {
      {"a", {'a'}},
      {"P", {'P'}},
      {"\xC3\xA9", {130}},               // é
      {"\xC3\xBC\xC3\x9F", {129, 225}},  // ü ß
      {"\xC3\xB7", {246}},               // ÷
      {"\xE2\x82\xAC", {}},              // € is not in the code page
      {" ", {}},                         // Space arrives as a command key
      {"/*+-", {'/', '*', '+', '-'}},
      {"\xFF", {}},                  // not UTF-8
      {"\xF0\x9F\x98\x80x", {'x'}},  // outside the code page, then x
  };
  // Whole lists are compared, so order and count matter. In the last case the four bytes of one
  // unknown character vanish together and x still arrives.
  for (const auto& c : cases) EXPECT_EQ(TypedCharacters(c.utf8), c.want) << c.utf8;
}

TEST(TypedText, PositionsGiveScanCodes) {
  // The code follows the key's place, not its letter: on a French layout the key at SDL_SCANCODE_Q
  // types an a and still gives 16.
  EXPECT_EQ(PositionScan(SDL_SCANCODE_Q), 16);
  EXPECT_EQ(PositionScan(SDL_SCANCODE_A), 30);
  EXPECT_EQ(PositionScan(SDL_SCANCODE_Z), 44);
  EXPECT_EQ(PositionScan(SDL_SCANCODE_1), 2);
  EXPECT_EQ(PositionScan(SDL_SCANCODE_SLASH), 53);
  // F1 is no typing key, so it has no code here; CommandKey supplies its 59.
  EXPECT_EQ(PositionScan(SDL_SCANCODE_F1), 0);
}

}  // namespace
