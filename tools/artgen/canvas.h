// A small palette-index canvas for drawing the built-in pictures.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/imgconv/saved_image.h"

namespace artgen {

enum Colour : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Rose = 4,
  Magenta = 5,
  Olive = 6,
  Grey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

class Canvas {
 public:
  Canvas(int width, int height, uint8_t background);
  int width() const { return p_.width; }
  int height() const { return p_.height; }
  const imgconv::Pixels& pixels() const { return p_; }

  uint8_t Get(int x, int y) const;
  void Set(int x, int y, uint8_t c);
  void Fill(int x1, int y1, int x2, int y2, uint8_t c);   // corners included
  void Frame(int x1, int y1, int x2, int y2, uint8_t c);  // outline
  void Line(int x1, int y1, int x2, int y2, uint8_t c);
  void Disc(int cx, int cy, int r, uint8_t c);
  // The toolkit's raised look: white top and left, dark grey bottom and right;
  // the top-right and bottom-left corners keep what was there.
  void Raised(int x1, int y1, int x2, int y2);
  void Sunken(int x1, int y1, int x2, int y2);
  // Ordered dither between two colours: level 0..16 of b over a.
  void Dither(int x1, int y1, int x2, int y2, uint8_t a, uint8_t b, int level);
  bool DitherPick(int x, int y, int level) const;

  // 8x8 font text; advance is the pixels from one character to the next.
  void Text(int x, int y, std::string_view text, uint8_t c, int scale = 1, int advance = 8);
  static int TextWidth(std::string_view text, int scale = 1, int advance = 8);
  // Our own 3x5 pixel lettering for labels too small for the 8x8 font.
  void Tiny(int x, int y, std::string_view text, uint8_t c);
  static int TinyWidth(std::string_view text);
  // Copies another canvas in; colour `transparent` (if 0-15) is skipped.
  void Blit(const Canvas& src, int x, int y, int transparent = -1);

 private:
  imgconv::Pixels p_;
};

// One glyph row of the 8x8 font (bit 7 leftmost).
uint8_t FontRow(unsigned char c, int row);

}  // namespace artgen
