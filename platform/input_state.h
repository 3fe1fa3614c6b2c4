// The keyboard buffer and the mouse driver's state as the machine holds
// them (the services are in input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

// A BIOS-style key buffer of (character, scan code) pairs. An extended key
// has character 0; reading it gives 0, then the scan code.
struct Keyboard {
  struct Key {
    uint8_t character = 0;
    uint8_t scan = 0;
  };
  std::deque<Key> buffer;
  bool pendingScan = false;  // the 0 of an extended key was read; its scan code is next
  uint8_t scan = 0;
  bool breakCheck = true;                  // Ctrl+Break checking
  static constexpr size_t kCapacity = 15;  // a full buffer drops further keys
};

struct MouseState {
  bool installed = true;  // a mouse driver is loaded (host setting --no-mouse clears it)
  int x = 320, y = 240;   // driver coordinates, 0..639 / 0..479 after clamping to the range
  int buttons = 0;        // bit 0 left, bit 1 right, bit 2 middle
  int showCounter = -1;   // the driver draws its pointer while this is 0
  bool wheelOn = true;    // a wheel-aware driver (host setting --wheel)
  int wheel = 0;          // notches since the last read: + towards the user, - away
  uint64_t looks = 0;     // service 3 calls: how a host knows the program has seen a press
  int minX = 0, maxX = 639, minY = 0, maxY = 479;

  bool PointerShown() const { return installed && showCounter >= 0; }
};

}  // namespace platform
