// The video adapter: plane memory, the mode 13h frame, the text page, the
// attribute palette and the DAC, and the BIOS video services on top of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_state.h"

namespace platform {

// Rows of the shown frame a change touched, first..last inclusive.
struct RowRange {
  int first = 0, last = -1;
  bool empty() const { return last < first; }
};

// The adapter's operations on an explicit state; the BIOS and port services
// below apply them to the current machine.
namespace vga {
void SetMode(VideoState& v, int mode);
void SetText8x8(VideoState& v);
void SetDacRegister(VideoState& v, int index, uint8_t red, uint8_t green, uint8_t blue);
void LoadDacBlock(VideoState& v, int first, int count, const uint8_t* rgb);
void SetPaletteRegister(VideoState& v, int entry, int value);
// lines > 0 scrolls up, lines < 0 down, 0 blanks the window.
void ScrollWindow(VideoState& v, int lines, uint8_t fillAttribute, int top, int left, int bottom, int right);
void PortOut(VideoState& v, uint16_t port, uint8_t value);
void Poke(VideoState& v, uint16_t offset, uint8_t value);
void Fill(VideoState& v, uint16_t offset, uint8_t value, uint32_t count);
// Dirty rows: pixel rows of the current mode, text rows (cell rows), every row.
inline void MarkRows(VideoState& v, int first, int last) {
  if (first < v.dirtyFirst || v.dirtyLast < v.dirtyFirst) v.dirtyFirst = first;
  if (last > v.dirtyLast) v.dirtyLast = last;
}
void MarkTextRows(VideoState& v, int firstRow, int lastRow);
void MarkAll(VideoState& v);
// The rows changed since the last call, clipped to the frame of the current
// mode (RenderFrame's height); clears them.
RowRange TakeDirtyRows(VideoState& v);
}  // namespace vga

// --- BIOS video services (INT 10h) -------------------------------------------
// Mode 3 (80x25 text), 0x12 (640x480x16), 0x13 (320x200x256). Loads the
// standard palette and DAC table and clears the screen.
void BiosSetMode(int mode);
// Mode 3 with the 8x8 font: 50 rows on VGA, 43 on EGA; clears the screen.
void BiosSetText8x8();
// 1010h: one DAC register (the low 6 bits of each component are kept).
void BiosSetDacRegister(int index, uint8_t red, uint8_t green, uint8_t blue);
// 1012h: a block of DAC registers from rgb (3 bytes per register).
void BiosLoadDacBlock(int first, int count, const uint8_t* rgb);
// 1015h/1017h counterparts for reading.
std::array<uint8_t, 3> BiosReadDacRegister(int index);
// 1123h: ROM 8x8 character set for graphics-mode text (BL = row code).
void BiosSelectRom8x8(uint8_t rowCode);
// 06h / 07h in graphics mode: scroll the window of 8x8 cells (rows and
// columns 0-based, inclusive) by lines, filling with the attribute's colour.
// lines = 0 blanks the whole window. Needs the ROM 8x8 set selected.
void BiosScrollUp(int lines, uint8_t fillAttribute, int top, int left, int bottom, int right);
void BiosScrollDown(int lines, uint8_t fillAttribute, int top, int left, int bottom, int right);

// --- Direct hardware access ---------------------------------------------------
// Sequencer ports 3C4h (index) and 3C5h (data; index 2 is the Map Mask).
void PortOut(uint16_t port, uint8_t value);
// A byte written into segment A000h at a 16-bit offset: in mode 12h it goes
// to every plane enabled by the Map Mask, in mode 13h to the linear frame.
void VideoPoke(uint16_t offset, uint8_t value);
// count bytes of value from offset; the offset wraps inside the 64 KB segment.
void VideoFill(uint16_t offset, uint8_t value, uint32_t count);
// count bytes from data, one after another from offset, wrapping the same way.
void VideoWrite(uint16_t offset, const uint8_t* data, uint32_t count);

// --- Pixels (mode 12h), used by the graphics layer and the harness -----------
uint8_t PlanarPixel(const VideoState& v, int x, int y);
void SetPlanarPixel(VideoState& v, int x, int y, uint8_t colour);

// The standard 64-colour EGA table as 6-bit DAC values (index = hardware colour).
std::array<uint8_t, 3> StandardColour(int hardwareColour);
// Default 16-entry attribute palette of mode 12h: 0-5, 20, 7, 56-63.
std::array<uint8_t, 16> DefaultAttributePalette();

// What the screen shows now, as 0xRRGGBB pixels. Graphics: 640x480; mode 13h:
// 320x200; text: 720x400 (9x16 cells) or 640x400 with 8x8 cells at 50 rows.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
void RenderFrame(const VideoState& v, Frame& out);

// The text page as UTF-8 lines (trailing blanks dropped).
std::vector<std::string> TextRows(const VideoState& v);

}  // namespace platform
