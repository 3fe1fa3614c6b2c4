// The graphics library layer: 16-colour drawing on the 640x480 plane memory,
// with the 8x8 bitmap font and our own small stroked font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/video.h"

namespace platform::graph {

// Adapter classes as the detection reports them.
enum class Adapter : uint8_t {
  None,
  CGA,
  MCGA,
  EGA,
  EGA64,
  EGAMono,
  IBM8514,
  Hercules,
  ATT400,
  VGA,
  PC3270,
};
struct Detection {
  Adapter adapter = Adapter::None;
  int mode = 0;  // best mode of the adapter (VGA: 2 = 640x480x16)
};
Detection DetectAdapter();

// Enters the adapter's mode (VGA mode 2: 640x480x16): default palette,
// cleared screen, default drawing state. Returns 0, or a negative error
// (no adapter, an adapter without a usable driver).
int StartGraphics(Adapter adapter, int mode);
// Result of the last StartGraphics (0 = ok).
int GraphicsResult();
// Leaves graphics: back to the text mode that was set before StartGraphics.
void CloseGraphics();
// Enters 640x480x16 again: default palette, cleared screen, default state.
void SetGraphicsMode();
void ClearScreen();

// Drawing state.
void SetColour(int colour);
int Colour();
// Solid fill in the given colour.
void SetFillColour(int colour);
int FillColour();
// Solid lines of one pixel (the only line style the programs use).
void SetSolidLines();

void Bar(int x1, int y1, int x2, int y2);        // filled, corners included, no outline
void Rectangle(int x1, int y1, int x2, int y2);  // outline in the drawing colour
void Line(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);
void Circle(int x, int y, int radius);

// Text.
enum Font : int { DefaultFont = 0, SmallFont = 2 };
enum Direction : int { Horizontal = 0, Vertical = 1 };
enum Justify : int { Left = 0, Centre = 1, Right = 2, Top = 2, Bottom = 0 };
struct TextSettings {
  int font = DefaultFont;
  int direction = Horizontal;
  int size = 1;  // default font: 0 and 1 both give 8x8; small font: 4
  int horizontal = Left;
  int vertical = Top;
};
void SetTextStyle(int font, int direction, int size);
void SetTextJustify(int horizontal, int vertical);
TextSettings GetTextSettings();
void SetTextSettings(const TextSettings& settings);
// Text in the drawing colour with its top-left corner at (x, y) (with the
// default justification). Bytes are code page 437.
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
// The pixels (dx, dy from the text's top-left) that OutTextXY sets for text
// in that font and size, horizontally. Pure: needs no machine (the test
// harness compares screens with it).
std::vector<std::pair<int, int>> TextPixels(int font, int size, std::string_view text);
// Width in pixels of text in that font and size, without a machine.
int TextWidthIn(int font, int size, std::string_view text);

// Palette: 16 entries, each a hardware colour 0-63 (a DAC register on VGA).
using Palette = std::array<uint8_t, 16>;
Palette DefaultPalette();
Palette GetPalette();
void SetAllPalette(const Palette& palette);
void SetPaletteEntry(int entry, int hardwareColour);

// Saved images: 16-bit width-1, 16-bit height-1, then per row the four
// planes (plane 3 first) of ceil(w/8) bytes each, then 2 bytes of padding.
enum class PutMode : uint8_t { Copy, Xor, Or, And, Not };
using Image = std::vector<uint8_t>;
uint32_t ImageSize(int x1, int y1, int x2, int y2);
// Captures (x1, y1)-(x2, y2) into buffer (ImageSize bytes). Rows and columns
// outside the screen capture as colour 0.
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer);
Image CaptureImage(int x1, int y1, int x2, int y2);
// Puts an image with its top-left corner at (x, y); clipped to the screen.
void PutImage(int x, int y, const uint8_t* image, PutMode mode);
// The same for an image of size bytes; puts nothing and returns false when
// the bytes are fewer than its header says.
bool PutImage(int x, int y, const uint8_t* image, size_t size, PutMode mode);
inline void PutImage(int x, int y, const Image& image, PutMode mode) {
  PutImage(x, y, image.data(), image.size(), mode);
}
// Width and height of a saved image.
int ImageWidth(const uint8_t* image);
int ImageHeight(const uint8_t* image);

}  // namespace platform::graph
