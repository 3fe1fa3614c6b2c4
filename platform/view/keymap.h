// Host keys to what the PC keyboard BIOS puts in its buffer. Keys that act
// as commands go by position (scan code); typed characters come from text
// input and only get their scan code from here. Keys are named by their USB
// usage (keyboard page): SDL's scan codes and the browser's key codes are
// both that numbering, so every backend shares these tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace platform::keymap {

// The USB keyboard usages of the keys the tables name.
namespace usage {
// clang-format off
enum : uint16_t {
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  N1 = 30, N2, N3, N4, N5, N6, N7, N8, N9, N0,
  RETURN = 40, ESCAPE, BACKSPACE, TAB, SPACE, MINUS, EQUALS, LEFTBRACKET, RIGHTBRACKET, BACKSLASH,
  NONUSHASH, SEMICOLON, APOSTROPHE, GRAVE, COMMA, PERIOD, SLASH, CAPSLOCK,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  PRINTSCREEN = 70, SCROLLLOCK, PAUSE, INSERT, HOME, PAGEUP, DELETE, END, PAGEDOWN, RIGHT, LEFT, DOWN, UP,
  NUMLOCKCLEAR = 83, KP_DIVIDE, KP_MULTIPLY, KP_MINUS, KP_PLUS, KP_ENTER,
  KP_1 = 89, KP_2, KP_3, KP_4, KP_5, KP_6, KP_7, KP_8, KP_9, KP_0, KP_PERIOD, NONUSBACKSLASH,
};
// clang-format on
}  // namespace usage

// Modifier bits as the backends report them.
enum Mod : uint16_t { kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8 };

enum class Shift : uint8_t { None, Shift, Ctrl, Alt };

// One physical key and its (character, scan code) in each shift state, as
// the BIOS read service 0 gives them: extended keys have character 0; a
// state the old service drops (keys of the enhanced keyboard only) is {0, 0}.
struct KeyRow {
  uint16_t key;
  Keyboard::Key normal, shift, ctrl, alt;
};
std::span<const KeyRow> CommandKeys();

// Which shift state wins, as the BIOS sees it: Alt over Ctrl over Shift.
Shift ShiftState(uint16_t mods);
// The key for a command key press; nothing for keys that type characters
// (they arrive as text) and for combinations the BIOS drops. The keypad's
// digits act as cursor keys while Num Lock is off.
std::optional<Keyboard::Key> CommandKey(uint16_t key, uint16_t mods);
// What a key press types when it is not text: a command key, or Ctrl with a
// letter (a control character, Ctrl+A = 1); nothing otherwise.
std::optional<Keyboard::Key> PressedKey(uint16_t key, uint16_t mods);

// The keys the host keeps for itself, whatever the program: Alt+Enter full
// screen, Ctrl+F5 a screen shot, Ctrl+C and Ctrl+Insert a copy of the
// screen's text (while the clipboard setting is on), Ctrl+Pause and
// Ctrl+Scroll Lock the program's Ctrl+Break.
enum class HostKey : uint8_t { None, FullScreen, Screenshot, Copy, Break };
HostKey ClassifyHostKey(uint16_t key, uint16_t mods, bool clipboard);

// Scan code of the key at that position on the main block (for typed
// characters); 0 when it has none.
uint8_t PositionScan(uint16_t key);
// Text input (UTF-8) to code page 437 characters; characters outside the
// code page and the blank (Space is a command key) are left out.
std::vector<uint8_t> TypedCharacters(std::string_view utf8);
// One typed character (a code point) the same way; 0 when it is left out.
uint8_t TypedCharacter(char32_t codePoint);

}  // namespace platform::keymap
