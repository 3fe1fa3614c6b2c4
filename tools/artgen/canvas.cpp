/*
 * Draws into a grid of palette indexes. Shapes and lettering reach the pixels through Set, which
 * clips to the canvas and keeps colours within 0-15, so drawing partly or wholly outside is
 * harmless. Frame and the two bevels are built from Line, scaled text from Fill, and both
 * lettering styles have a width function that callers use for placing text.
 */
#include "tools/artgen/canvas.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/font_bitmap_data.h"

namespace artgen {

// Each character takes eight consecutive bytes, one a row: 'A' (65), row 2, is byte 522.
uint8_t FontRow(unsigned char c, int row) { return platform::fonts::kFont8x8[c * 8 + row]; }

Canvas::Canvas(int width, int height, uint8_t background) {
  p_.width = width;
  p_.height = height;
  p_.index.assign(static_cast<size_t>(width) * height, background);
}

// Outside reads as 0, the same as Black, so callers may probe beyond the edges, as the outline
// loops around letter masks do.
uint8_t Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return 0;
  return p_.at(x, y);
}

void Canvas::Set(int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= p_.width || y >= p_.height) return;
  p_.at(x, y) = c & 15;
}

// Corners must be given in order; a reversed pair draws nothing.
void Canvas::Fill(int x1, int y1, int x2, int y2, uint8_t c) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Set(x, y, c);
}

void Canvas::Frame(int x1, int y1, int x2, int y2, uint8_t c) {
  Line(x1, y1, x2, y1, c);
  Line(x1, y2, x2, y2, c);
  Line(x1, y1, x1, y2, c);
  Line(x2, y1, x2, y2, c);
}

// Bresenham's line, both ends included, with dy held negative so one error term serves every
// direction. From (0,0) to (3,1), err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
void Canvas::Line(int x1, int y1, int x2, int y2, uint8_t c) {
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x1, y1, c);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// The added r makes the effective radius about r + 0.5, which avoids single-pixel tips: for r = 3
// the limit is 12, so (3,1) at 10 is in and (3,2) at 13 is out.
void Canvas::Disc(int cx, int cy, int r, uint8_t c) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) Set(cx + x, cy + y, c);
}

void Canvas::Raised(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2 - 1, y1, White);
  Line(x1, y1, x1, y2 - 1, White);
  Line(x1 + 1, y2, x2, y2, DarkGrey);
  Line(x2, y1 + 1, x2, y2, DarkGrey);
}

void Canvas::Sunken(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2 - 1, y1, DarkGrey);
  Line(x1, y1, x1, y2 - 1, DarkGrey);
  Line(x1 + 1, y2, x2, y2, White);
  Line(x2, y1 + 1, x2, y2, White);
}

// The table holds 0 to 15 once each, so level 0 picks nothing, 4 picks four pixels in sixteen and
// 16 picks all. Using canvas coordinates lets adjoining areas continue one pattern.
bool Canvas::DitherPick(int x, int y, int level) const {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return bayer[y & 3][x & 3] < level;
}

void Canvas::Dither(int x1, int y1, int x2, int y2, uint8_t a, uint8_t b, int level) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Set(x, y, DitherPick(x, y, level) ? b : a);
}

void Canvas::Text(int x, int y, std::string_view text, uint8_t c, int scale, int advance) {
  int cx = x;
  for (char ch : text) {
    for (int row = 0; row < 8; ++row) {
      uint8_t bits = FontRow(static_cast<unsigned char>(ch), row);
      for (int col = 0; col < 8; ++col)
        if (bits & (0x80 >> col))
          Fill(cx + col * scale, y + row * scale, cx + col * scale + scale - 1, y + row * scale + scale - 1, c);
    }
    // The advance is in font pixels, so it grows with scale: 8 at scale 4 moves 32.
    cx += advance * scale;
  }
}

int Canvas::TextWidth(std::string_view text, int scale, int advance) {
  return static_cast<int>(text.size()) * advance * scale;
}

namespace {
// Small letters of our own: rows top to bottom ('#' set), capitals on rows
// 0-4, small letters on 1-4, descenders on 5-6. Only what the labels need.
const std::map<char, std::vector<const char*>>& TinyGlyphs() {
  static const std::map<char, std::vector<const char*>> glyphs = {
      {'Q', {".##.", "#..#", "#..#", "#..#", ".##.", "..##"}},
      {'u', {"...", "#.#", "#.#", "#.#", ".##"}},
      {'a', {"...", ".##", "#.#", "#.#", ".##"}},
      {'l', {"#", "#", "#", "#", "#"}},
      {'i', {"#", ".", "#", "#", "#"}},
      {'t', {".#.", "###", ".#.", ".#.", "..#"}},
      {'y', {"...", "#.#", "#.#", "#.#", ".##", "..#", "##."}},
      {':', {".", "#", ".", "#", "."}},
      {' ', {".."}},
  };
  return glyphs;
}
}  // namespace

void Canvas::Tiny(int x, int y, std::string_view text, uint8_t c) {
  for (char ch : text) {
    auto it = TinyGlyphs().find(ch);
    // A character without a glyph takes no space, and TinyWidth skips it too, so both agree.
    if (it == TinyGlyphs().end()) continue;
    const std::vector<const char*>& rows = it->second;
    // The first row sets the width, so all rows of a glyph must be equally long.
    int w = static_cast<int>(std::char_traits<char>::length(rows[0]));
    for (size_t r = 0; r < rows.size(); ++r)
      for (int col = 0; col < w; ++col)
        if (rows[r][col] == '#') Set(x + col, y + static_cast<int>(r), c);
    x += w + 1;
  }
}

int Canvas::TinyWidth(std::string_view text) {
  int w = 0;
  for (char ch : text) {
    auto it = TinyGlyphs().find(ch);
    if (it != TinyGlyphs().end()) w += static_cast<int>(std::char_traits<char>::length(it->second[0])) + 1;
  }
  // Drops the gap after the last letter: "ity" is 2 + 4 + 4 - 1 = 9.
  return w > 0 ? w - 1 : 0;
}

// transparent is an int so that the default -1 matches no pixel and everything is copied.
void Canvas::Blit(const Canvas& src, int x, int y, int transparent) {
  for (int sy = 0; sy < src.height(); ++sy)
    for (int sx = 0; sx < src.width(); ++sx) {
      uint8_t c = src.Get(sx, sy);
      if (c != transparent) Set(x + sx, y + sy, c);
    }
}

}  // namespace artgen
