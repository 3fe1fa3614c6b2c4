/*
 * Turns a host key press or typed text into character and scan code pairs by searching constant
 * tables, with no state between calls. A press is looked up as a command key first, after the
 * keypad has been mapped to the cursor block if Num Lock is off, and then as Ctrl with a letter.
 * Text takes a separate path, one code point at a time, and zero means nothing to enter. The
 * host's own shortcuts are tested apart from these tables, on the key as it was passed.
 */
#include "platform/view/keymap.h"

#include <array>

#include "platform/cp437.h"

namespace platform::keymap {

namespace {

using K = Keyboard::Key;
// Marks a shift state that yields no key; CommandKey turns it into nullopt, so it never leaves as
// a real key.
constexpr K kDropped{0, 0};
constexpr K Ext(uint8_t scan) { return {0, scan}; }

// clang-format off
constexpr KeyRow kCommandKeys[] = {
  //  key                       normal       shift        ctrl           alt
  {usage::UP,       Ext(72),     Ext(72),     kDropped,      kDropped},
  {usage::DOWN,     Ext(80),     Ext(80),     kDropped,      kDropped},
  {usage::LEFT,     Ext(75),     Ext(75),     Ext(115),      kDropped},
  {usage::RIGHT,    Ext(77),     Ext(77),     Ext(116),      kDropped},
  {usage::PAGEUP,   Ext(73),     Ext(73),     Ext(132),      kDropped},
  {usage::PAGEDOWN, Ext(81),     Ext(81),     Ext(118),      kDropped},
  {usage::HOME,     Ext(71),     Ext(71),     Ext(119),      kDropped},
  {usage::END,      Ext(79),     Ext(79),     Ext(117),      kDropped},
  {usage::INSERT,   Ext(82),     Ext(82),     kDropped,      kDropped},
  {usage::DELETE,   Ext(83),     Ext(83),     kDropped,      kDropped},
  {usage::F1,       Ext(59),     Ext(84),     Ext(94),       Ext(104)},
  {usage::F2,       Ext(60),     Ext(85),     Ext(95),       Ext(105)},
  {usage::F3,       Ext(61),     Ext(86),     Ext(96),       Ext(106)},
  {usage::F4,       Ext(62),     Ext(87),     Ext(97),       Ext(107)},
  {usage::F5,       Ext(63),     Ext(88),     Ext(98),       Ext(108)},
  {usage::F6,       Ext(64),     Ext(89),     Ext(99),       Ext(109)},
  {usage::F7,       Ext(65),     Ext(90),     Ext(100),      Ext(110)},
  {usage::F8,       Ext(66),     Ext(91),     Ext(101),      Ext(111)},
  {usage::F9,       Ext(67),     Ext(92),     Ext(102),      Ext(112)},
  {usage::F10,      Ext(68),     Ext(93),     Ext(103),      Ext(113)},
  {usage::RETURN,   {13, 28},    {13, 28},    {10, 28},      kDropped},
  {usage::KP_ENTER, {13, 28},    {13, 28},    {10, 28},      kDropped},
  {usage::ESCAPE,   {27, 1},     {27, 1},     {27, 1},       kDropped},
  {usage::BACKSPACE,{8, 14},     {8, 14},     {127, 14},     kDropped},
  {usage::TAB,      {9, 15},     Ext(15),     kDropped,      kDropped},
  {usage::SPACE,    {32, 57},    {32, 57},    {32, 57},      {32, 57}},
};

// The keypad with Num Lock off: the cursor block again, by position.
constexpr std::pair<uint16_t, uint16_t> kKeypadAsCursor[] = {
  {usage::KP_8, usage::UP},     {usage::KP_2, usage::DOWN},
  {usage::KP_4, usage::LEFT},   {usage::KP_6, usage::RIGHT},
  {usage::KP_9, usage::PAGEUP}, {usage::KP_3, usage::PAGEDOWN},
  {usage::KP_7, usage::HOME},   {usage::KP_1, usage::END},
  {usage::KP_0, usage::INSERT}, {usage::KP_PERIOD, usage::DELETE},
};

// Set-1 scan codes of the main block's typing keys.
constexpr std::pair<uint16_t, uint8_t> kPositions[] = {
  {usage::N1, 2}, {usage::N2, 3}, {usage::N3, 4}, {usage::N4, 5},
  {usage::N5, 6}, {usage::N6, 7}, {usage::N7, 8}, {usage::N8, 9},
  {usage::N9, 10}, {usage::N0, 11}, {usage::MINUS, 12}, {usage::EQUALS, 13},
  {usage::Q, 16}, {usage::W, 17}, {usage::E, 18}, {usage::R, 19},
  {usage::T, 20}, {usage::Y, 21}, {usage::U, 22}, {usage::I, 23},
  {usage::O, 24}, {usage::P, 25}, {usage::LEFTBRACKET, 26},
  {usage::RIGHTBRACKET, 27}, {usage::A, 30}, {usage::S, 31},
  {usage::D, 32}, {usage::F, 33}, {usage::G, 34}, {usage::H, 35},
  {usage::J, 36}, {usage::K, 37}, {usage::L, 38}, {usage::SEMICOLON, 39},
  {usage::APOSTROPHE, 40}, {usage::GRAVE, 41}, {usage::BACKSLASH, 43},
  {usage::NONUSBACKSLASH, 86}, {usage::Z, 44}, {usage::X, 45},
  {usage::C, 46}, {usage::V, 47}, {usage::B, 48}, {usage::N, 49},
  {usage::M, 50}, {usage::COMMA, 51}, {usage::PERIOD, 52},
  {usage::SLASH, 53}, {usage::KP_MULTIPLY, 55}, {usage::KP_MINUS, 74},
  {usage::KP_PLUS, 78}, {usage::KP_DIVIDE, 53},
  {usage::KP_7, 71}, {usage::KP_8, 72}, {usage::KP_9, 73},
  {usage::KP_4, 75}, {usage::KP_5, 76}, {usage::KP_6, 77},
  {usage::KP_1, 79}, {usage::KP_2, 80}, {usage::KP_3, 81},
  {usage::KP_0, 82}, {usage::KP_PERIOD, 83},
};
// clang-format on

}  // namespace

std::span<const KeyRow> CommandKeys() { return kCommandKeys; }

Shift ShiftState(uint16_t mods) {
  // The order of the tests is the priority: Ctrl+Alt+F1 takes the Alt column and gives scan 104,
  // not 94.
  if (mods & kAlt) return Shift::Alt;
  if (mods & kCtrl) return Shift::Ctrl;
  if (mods & kShift) return Shift::Shift;
  return Shift::None;
}

std::optional<Keyboard::Key> CommandKey(uint16_t key, uint16_t mods) {
  // This must come before the table search, because kCommandKeys has no rows for the keypad
  // digits. With Num Lock off KP_8 becomes UP and gives {0, 72}; with it on no row matches and the
  // result is nullopt. The targets are not keypad usages themselves, so a key is rewritten at most
  // once.
  if (!(mods & kNumLock))
    for (auto [pad, cursor] : kKeypadAsCursor)
      if (key == pad) key = cursor;
  for (const KeyRow& row : kCommandKeys) {
    if (row.key != key) continue;
    K k;
    switch (ShiftState(mods)) {
      case Shift::None: k = row.normal; break;
      case Shift::Shift: k = row.shift; break;
      case Shift::Ctrl: k = row.ctrl; break;
      case Shift::Alt: k = row.alt; break;
    }
    // Both parts have to be zero: an extended key such as F1 also has character 0, but its scan
    // code is real.
    if (k.character == 0 && k.scan == 0) return std::nullopt;
    return k;
  }
  return std::nullopt;
}

std::optional<Keyboard::Key> PressedKey(uint16_t key, uint16_t mods) {
  if (auto k = CommandKey(key, mods)) return k;
  // Relies on the usages of A to Z being consecutive: Ctrl+C is 1 + 6 - 4 = 3, with scan code 46
  // from its position. Shift makes no difference here, while Alt rules the combination out.
  if ((mods & kCtrl) && !(mods & kAlt) && key >= usage::A && key <= usage::Z)
    return Keyboard::Key{static_cast<uint8_t>(1 + key - usage::A), PositionScan(key)};
  return std::nullopt;
}

HostKey ClassifyHostKey(uint16_t key, uint16_t mods, bool clipboard) {
  const bool ctrl = mods & kCtrl, alt = mods & kAlt, shift = mods & kShift;
  if (key == usage::RETURN && alt) return HostKey::FullScreen;
  if (key == usage::F5 && ctrl && !alt) return HostKey::Screenshot;
  // With clipboard off, Ctrl+C falls through to None, and PressedKey still gives it as character
  // 3. Shift also keeps the combination from being a copy.
  if (clipboard && ctrl && !alt && !shift && (key == usage::C || key == usage::INSERT)) return HostKey::Copy;
  if ((key == usage::PAUSE || key == usage::SCROLLLOCK) && ctrl) return HostKey::Break;
  return HostKey::None;
}

uint8_t PositionScan(uint16_t key) {
  // Several keys can share a scan code (SLASH and KP_DIVIDE are both 53), so the table cannot be
  // read backwards to find the key.
  for (auto [code, scan] : kPositions)
    if (code == key) return scan;
  return 0;
}

std::vector<uint8_t> TypedCharacters(std::string_view s) {
  std::vector<uint8_t> out;
  // What is not UTF-8 is nothing a keyboard typed.
  for (char32_t cp : DecodeUtf8(s, false))
    if (uint8_t c = TypedCharacter(cp)) out.push_back(c);
  return out;
}

uint8_t TypedCharacter(char32_t cp) {
  // Space has its own row in kCommandKeys as {32, 57}, so letting it through here as well could
  // enter it twice. Control characters are dropped too, since keys such as Enter and Tab come from
  // that table.
  if (cp == U' ' || cp < 0x20 || cp == 0x7F) return 0;
  return cp < 0x80 ? static_cast<uint8_t>(cp) : UnicodeToCp437(cp);
}

}  // namespace platform::keymap
