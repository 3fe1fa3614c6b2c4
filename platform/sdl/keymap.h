// The shared key tables (platform/view/keymap.h) as SDL's events name keys.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "platform/view/keymap.h"

namespace platform::sdl {

using keymap::CommandKeys;
using keymap::KeyRow;
using keymap::Shift;
using keymap::TypedCharacters;

// SDL numbers its scan codes by USB usage, as the tables do.
constexpr bool SameKey(SDL_Scancode sdl, uint16_t usage) { return static_cast<uint16_t>(sdl) == usage; }
// A sample of keys from different parts of the tables, checked at compile time. CommandKey and
// PositionScan pass scan codes on by a plain cast, so a mismatch here must stop the build.
static_assert(SameKey(SDL_SCANCODE_A, keymap::usage::A) && SameKey(SDL_SCANCODE_1, keymap::usage::N1) &&
              SameKey(SDL_SCANCODE_RETURN, keymap::usage::RETURN) && SameKey(SDL_SCANCODE_F1, keymap::usage::F1) &&
              SameKey(SDL_SCANCODE_UP, keymap::usage::UP) && SameKey(SDL_SCANCODE_KP_ENTER, keymap::usage::KP_ENTER) &&
              SameKey(SDL_SCANCODE_NONUSBACKSLASH, keymap::usage::NONUSBACKSLASH));

// Translates SDL's modifier bits into the tables' own. SDL's shift, control and alt masks cover
// the left and right keys, so either one sets the flag: left shift with Num Lock gives kShift |
// kNumLock. Other bits, such as Caps Lock, are dropped.
inline uint16_t Mods(uint16_t sdlMods) {
  return static_cast<uint16_t>(((sdlMods & KMOD_SHIFT) ? keymap::kShift : 0) |
                               ((sdlMods & KMOD_CTRL) ? keymap::kCtrl : 0) | ((sdlMods & KMOD_ALT) ? keymap::kAlt : 0) |
                               ((sdlMods & KMOD_NUM) ? keymap::kNumLock : 0));
}
inline Shift ShiftState(uint16_t sdlMods) { return keymap::ShiftState(Mods(sdlMods)); }
// The key number goes through unchanged, but the modifiers must pass through Mods first.
inline std::optional<Keyboard::Key> CommandKey(SDL_Scancode key, uint16_t sdlMods) {
  return keymap::CommandKey(static_cast<uint16_t>(key), Mods(sdlMods));
}
inline uint8_t PositionScan(SDL_Scancode key) { return keymap::PositionScan(static_cast<uint16_t>(key)); }

}  // namespace platform::sdl
