// Host keys to what the PC keyboard BIOS puts in its buffer. Keys that act
// as commands go by position (scan code); typed characters come from text
// input and only get their scan code from here.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace platform::sdl {

enum class Shift : uint8_t { None, Shift, Ctrl, Alt };

// One physical key and its (character, scan code) in each shift state, as
// the BIOS read service 0 gives them: extended keys have character 0; a
// state the old service drops (keys of the enhanced keyboard only) is {0, 0}.
struct KeyRow {
  SDL_Scancode key;
  Keyboard::Key normal, shift, ctrl, alt;
};
std::span<const KeyRow> CommandKeys();

// Which shift state wins, as the BIOS sees it: Alt over Ctrl over Shift.
Shift ShiftState(uint16_t sdlMods);
// The key for a command key press; nothing for keys that type characters
// (they arrive as text) and for combinations the BIOS drops. The keypad's
// digits act as cursor keys while Num Lock is off.
std::optional<Keyboard::Key> CommandKey(SDL_Scancode key, uint16_t sdlMods);
// Scan code of the key at that position on the main block (for typed
// characters); 0 when it has none.
uint8_t PositionScan(SDL_Scancode key);
// Text input (UTF-8) to code page 437 characters; characters outside the
// code page and the blank (Space is a command key) are left out.
std::vector<uint8_t> TypedCharacters(std::string_view utf8);

}  // namespace platform::sdl
