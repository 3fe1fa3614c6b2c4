// The video adapter's state as the machine holds it: the mode, plane and
// text memory, the palette and the DAC (the services are in video.h).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

enum class VideoMode : uint8_t {
  Text,       // 80 columns, 25 rows (8x16 font) or 43/50 rows (8x8 font)
  Planar640,  // mode 12h: 640x480, 16 colours, four planes
  Linear320,  // mode 13h: 320x200, 256 colours
};

// Adapter classes the emulated PC can pretend to be (host setting --adapter).
enum class AdapterKind : uint8_t {
  VGA,
  EGA,
  EGA64,
  EGAMono,
  CGA,
  MCGA,
  Hercules,
  ATT400,
  PC3270,
  None,
};

// The graphics library's drawing state, kept per machine so that every run
// starts from the library's defaults.
struct GraphicsState {
  int colour = 15;
  int fillColour = 15;
  int font = 0, direction = 0, size = 1;
  int horizontal = 0, vertical = 2;  // left, top
  int result = 0;                    // of the last StartGraphics
  bool started = false;
  // The text mode to return to at CloseGraphics.
  int savedTextRows = 25;
  bool savedText8x8 = false;
};

struct VideoState {
  // Power-on state: the colour text mode with the standard palette.
  VideoState();

  AdapterKind adapter = AdapterKind::VGA;
  VideoMode mode = VideoMode::Text;
  int textRows = 25;         // 25, 43 or 50
  bool textFont8x8 = false;  // text mode uses the 8x8 font (43/50 rows)

  std::array<std::array<uint8_t, 65536>, 4> planes{};  // mode 12h
  std::array<uint8_t, 65536> linear{};                 // mode 13h
  std::array<uint16_t, 80 * 50> text{};                // character | attribute << 8
  int cursorCol = 0, cursorRow = 0;                    // 0-based

  // Attribute controller: 16 palette registers, each a 6-bit DAC index.
  std::array<uint8_t, 16> attribute{};
  // 256 DAC registers of 6-bit red, green, blue.
  std::array<std::array<uint8_t, 3>, 256> dac{};

  uint8_t sequencerIndex = 0;
  uint8_t mapMask = 0x0F;
  bool rom8x8 = false;  // INT 10h 1123h selected the ROM 8x8 set for graphics text

  GraphicsState gfx;

  // Bumped by every change that can alter what is shown.
  uint64_t generation = 0;
  // Rows of the shown frame (pixel rows of the current mode) written since
  // the backend last took them; a palette, DAC or mode change marks them all.
  int dirtyFirst = 0, dirtyLast = -1;
};

}  // namespace platform
