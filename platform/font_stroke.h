// Our small stroked font: polylines on an integer grid drawn at size 4 as
// they are (one grid step = one pixel); other sizes scale by size / 4.
//
// Grid at size 4: capitals and ascenders from row 3 to the baseline at row 8,
// x-height rows 5-8, descenders to row 10, accents on capitals at rows 1-2.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::fonts {

inline constexpr int kStrokeDesignSize = 4;
inline constexpr int kStrokeCellHeight = 11;  // rows 0-10 at the design size

struct StrokeGlyph {
  int advance = 0;                                        // at the design size, the gap to the next glyph included
  std::vector<std::vector<std::pair<int, int>>> strokes;  // polylines; one point = a dot
};

// Glyph of a code page 437 character; codes without a glyph are blank with
// the advance of a space.
const StrokeGlyph& SmallGlyph(uint8_t code);

// Pixels (dx, dy from the cell's top-left) of one glyph at a size (1 and
// up), appended to out, each once.
void SmallGlyphPixels(uint8_t code, int size, std::vector<std::pair<int, int>>& out);

}  // namespace platform::fonts
