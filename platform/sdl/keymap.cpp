/*
 * Turns host key presses into the character and scan code pairs of a PC keyboard, by two routes.
 * CommandKey looks up cursor, function and editing keys by position and modifiers, and yields a
 * finished pair. Ordinary text goes through TypedCharacters, which makes code page 437 bytes of
 * it, while PositionScan supplies the scan code of the key. Space belongs to the first route and
 * is skipped in the second, so that one press is not entered twice. The tables are constant and
 * the functions keep no state between calls.
 */
#include "platform/sdl/keymap.h"

#include <array>

#include "platform/cp437.h"

namespace platform::sdl {

namespace {

using K = Keyboard::Key;
// Marks a combination that gives no keystroke; CommandKey turns it into nullopt, so the pair never
// reaches its caller.
constexpr K kDropped{0, 0};
// A key without a character: the zero says that the scan code alone carries the meaning, as in {0,
// 72} for Up.
constexpr K Ext(uint8_t scan) { return {0, scan}; }

// clang-format off
constexpr KeyRow kCommandKeys[] = {
  //  key                       normal       shift        ctrl           alt
  {SDL_SCANCODE_UP,       Ext(72),     Ext(72),     kDropped,      kDropped},
  {SDL_SCANCODE_DOWN,     Ext(80),     Ext(80),     kDropped,      kDropped},
  {SDL_SCANCODE_LEFT,     Ext(75),     Ext(75),     Ext(115),      kDropped},
  {SDL_SCANCODE_RIGHT,    Ext(77),     Ext(77),     Ext(116),      kDropped},
  {SDL_SCANCODE_PAGEUP,   Ext(73),     Ext(73),     Ext(132),      kDropped},
  {SDL_SCANCODE_PAGEDOWN, Ext(81),     Ext(81),     Ext(118),      kDropped},
  {SDL_SCANCODE_HOME,     Ext(71),     Ext(71),     Ext(119),      kDropped},
  {SDL_SCANCODE_END,      Ext(79),     Ext(79),     Ext(117),      kDropped},
  {SDL_SCANCODE_INSERT,   Ext(82),     Ext(82),     kDropped,      kDropped},
  {SDL_SCANCODE_DELETE,   Ext(83),     Ext(83),     kDropped,      kDropped},
  {SDL_SCANCODE_F1,       Ext(59),     Ext(84),     Ext(94),       Ext(104)},
  {SDL_SCANCODE_F2,       Ext(60),     Ext(85),     Ext(95),       Ext(105)},
  {SDL_SCANCODE_F3,       Ext(61),     Ext(86),     Ext(96),       Ext(106)},
  {SDL_SCANCODE_F4,       Ext(62),     Ext(87),     Ext(97),       Ext(107)},
  {SDL_SCANCODE_F5,       Ext(63),     Ext(88),     Ext(98),       Ext(108)},
  {SDL_SCANCODE_F6,       Ext(64),     Ext(89),     Ext(99),       Ext(109)},
  {SDL_SCANCODE_F7,       Ext(65),     Ext(90),     Ext(100),      Ext(110)},
  {SDL_SCANCODE_F8,       Ext(66),     Ext(91),     Ext(101),      Ext(111)},
  {SDL_SCANCODE_F9,       Ext(67),     Ext(92),     Ext(102),      Ext(112)},
  {SDL_SCANCODE_F10,      Ext(68),     Ext(93),     Ext(103),      Ext(113)},
  {SDL_SCANCODE_RETURN,   {13, 28},    {13, 28},    {10, 28},      kDropped},
  {SDL_SCANCODE_KP_ENTER, {13, 28},    {13, 28},    {10, 28},      kDropped},
  {SDL_SCANCODE_ESCAPE,   {27, 1},     {27, 1},     {27, 1},       kDropped},
  {SDL_SCANCODE_BACKSPACE,{8, 14},     {8, 14},     {127, 14},     kDropped},
  {SDL_SCANCODE_TAB,      {9, 15},     Ext(15),     kDropped,      kDropped},
  {SDL_SCANCODE_SPACE,    {32, 57},    {32, 57},    {32, 57},      {32, 57}},
};

// The keypad with Num Lock off: the cursor block again, by position.
constexpr std::pair<SDL_Scancode, SDL_Scancode> kKeypadAsCursor[] = {
  {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},     {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
  {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},   {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
  {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP}, {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
  {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},   {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
  {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT}, {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};

// Set-1 scan codes of the main block's typing keys.
constexpr std::pair<SDL_Scancode, uint8_t> kPositions[] = {
  {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5},
  {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9},
  {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13},
  {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
  {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
  {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
  {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31},
  {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33}, {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35},
  {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39},
  {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_BACKSLASH, 43},
  {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45},
  {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49},
  {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52},
  {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_KP_MINUS, 74},
  {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_DIVIDE, 53},
  {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73},
  {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77},
  {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81},
  {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
};
// clang-format on

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const KeyRow> CommandKeys() { return kCommandKeys; }

// One column is chosen even when several modifiers are held: Alt goes before Ctrl, and Ctrl before
// Shift, so Ctrl+Shift+F1 gives the Ctrl code 94 and not the Shift code 84. The KMOD masks cover
// the left and the right key alike.
Shift ShiftState(uint16_t mods) {
  if (mods & KMOD_ALT) return Shift::Alt;
  if (mods & KMOD_CTRL) return Shift::Ctrl;
  if (mods & KMOD_SHIFT) return Shift::Shift;
  return Shift::None;
}

// Returns nullopt both for a key outside the table and for a combination the table drops; the
// caller cannot tell the two apart.
std::optional<Keyboard::Key> CommandKey(SDL_Scancode key, uint16_t mods) {
  // With Num Lock off, keypad 8 becomes Up and yields {0, 72}. With it on, keypad 8 stays itself,
  // finds no row and gives nullopt. Keypad 5 has no cursor twin, so it gives nullopt in both
  // states.
  if (!(mods & KMOD_NUM))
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
    // Both halves must be zero for a dropped key: the character alone is zero for each Ext entry
    // too. Up is {0, 72} and passes, Ctrl+Up is {0, 0} and does not.
    if (k.character == 0 && k.scan == 0) return std::nullopt;
    return k;
  }
  return std::nullopt;
}

// Returns 0 for a key the table lacks, a value no entry uses. The scan code does not identify the
// key uniquely: the main slash and the keypad's divide both give 53.
uint8_t PositionScan(SDL_Scancode key) {
  for (auto [code, scan] : kPositions)
    if (code == key) return scan;
  return 0;
}

// Yields at most one byte per character, in the order of the text; characters that cannot be typed
// are left out without notice, so the result may be shorter than the input or empty.
std::vector<uint8_t> TypedCharacters(std::string_view s) {
  std::vector<uint8_t> out;
  // What is not UTF-8 is nothing a keyboard typed.
  for (char32_t cp : DecodeUtf8(s, false)) {
    // Space, Tab, Return, Escape and Backspace have rows in the command table, so passing them
    // here as well would enter them twice.
    if (cp == U' ' || cp < 0x20 || cp == 0x7F) continue;
    // Below 0x80 the code point is used as the byte directly; above it the code page decides, so é
    // (U+00E9) becomes 130.
    uint8_t c = cp < 0x80 ? static_cast<uint8_t>(cp) : UnicodeToCp437(cp);
    // Zero stands for no counterpart in the code page.
    if (c != 0) out.push_back(c);
  }
  return out;
}

}  // namespace platform::sdl
