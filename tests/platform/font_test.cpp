// The compiled-in fonts: the bitmap tables, and the geometry, widths and
// coverage of the small stroked font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/font_bitmap_data.h"
#include "platform/font_stroke.h"
#include "platform/graph.h"

namespace platform {
namespace {

using graph::DefaultFont;
using graph::SmallFont;

bool Blank(const uint8_t* table, int height, int code) {
  return std::all_of(table + code * height, table + (code + 1) * height, [](uint8_t b) { return b == 0; });
}

TEST(BitmapFonts, OnlyNulSpaceAndNbspAreBlank) {
  struct Table {
    const uint8_t* data;
    int height;
  };
  for (const Table t : {Table{fonts::kFont8x8, 8}, Table{fonts::kFont8x14, 14}, Table{fonts::kFont8x16, 16}})
    for (int code = 0; code < 256; ++code)
      EXPECT_EQ(Blank(t.data, t.height, code), code == 0 || code == 32 || code == 255)
          << "height " << t.height << " code " << code;
  const uint8_t a[8] = {0x30, 0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00};
  EXPECT_TRUE(std::equal(a, a + 8, &fonts::kFont8x8['A' * 8]));
}

struct Box {
  int minX = 99, maxX = -99, minY = 99, maxY = -99;
  bool empty() const { return maxX < minX; }
};
Box BoxOf(uint8_t code) {
  Box b;
  for (auto [x, y] : graph::TextPixels(SmallFont, 4, std::string(1, char(code)))) {
    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
  }
  return b;
}

TEST(StrokedFont, EveryPrintableCharacterDrawsInsideItsCell) {
  for (int code = 1; code < 256; ++code) {
    const Box b = BoxOf(uint8_t(code));
    if (code == 32 || code == 255) {
      EXPECT_TRUE(b.empty()) << code;
      continue;
    }
    if (code == 127 && b.empty()) continue;
    ASSERT_FALSE(b.empty()) << "code " << code << " draws nothing";
    EXPECT_GE(b.minX, 0) << code;
    EXPECT_GE(b.minY, 0) << code;
    EXPECT_LE(b.maxY, 10) << code;
    const int advance = fonts::SmallGlyph(uint8_t(code)).advance;
    EXPECT_LE(b.maxX, advance) << code;
    EXPECT_GE(advance, 2) << code;
    EXPECT_LE(advance, 8) << code;
  }
}

TEST(StrokedFont, GeometryAtSizeFour) {
  // Capitals from y+3 to the baseline y+8 (Q's tail and J aside).
  for (char c = 'A'; c <= 'Z'; ++c) {
    const Box b = BoxOf(uint8_t(c));
    EXPECT_EQ(b.minY, 3) << c;
    EXPECT_EQ(b.maxY, c == 'Q' ? 9 : 8) << c;
  }
  // x-height letters on rows 5-8, descenders down to row 10.
  for (char c : std::string("acemnorsuvwxz")) {
    const Box b = BoxOf(uint8_t(c));
    EXPECT_EQ(b.minY, 5) << c;
    EXPECT_EQ(b.maxY, 8) << c;
  }
  for (char c : std::string("gjpqy")) EXPECT_EQ(BoxOf(uint8_t(c)).maxY, 10) << c;
  // Accents over capitals stay on row 1 or below.
  for (int code : {142, 143, 144, 153, 154, 165}) {
    const Box b = BoxOf(uint8_t(code));
    EXPECT_GE(b.minY, 1) << code;
    EXPECT_LT(b.minY, 3) << code;
  }
}

TEST(StrokedFont, Widths) {
  auto w = [](const std::string& s) { return graph::TextWidthIn(SmallFont, 4, s); };
  EXPECT_EQ(w(" "), 3);
  EXPECT_GE(w("i"), 2);
  EXPECT_LE(w("i"), 3);
  EXPECT_GE(w("W"), 6);
  EXPECT_LE(w("W"), 7);
  EXPECT_GT(w(std::string(70, 'W')), 440);  // the viewer must cut such a line
  const std::string prose =
      "Bring your friends along for the ride: this month we look at the best racing games of the year.";
  const int fits = int(prose.size()) * 440 / w(prose);
  EXPECT_GE(fits, 85);
  EXPECT_LE(fits, 95);
  EXPECT_LE(w("10:45"), 28);  // the clock's box, x 545 to 573
  EXPECT_EQ(w(""), 0);
  // Other sizes scale by size / 4; the bitmap font is 8 per character.
  EXPECT_EQ(graph::TextWidthIn(SmallFont, 8, "Hello"), 2 * w("Hello"));
  EXPECT_EQ(graph::TextWidthIn(DefaultFont, 0, "abc"), 24);
  EXPECT_EQ(graph::TextWidthIn(DefaultFont, 1, "abc"), 24);
  EXPECT_EQ(graph::TextWidthIn(DefaultFont, 3, "abc"), 72);
}

TEST(StrokedFont, TextPixelsFollowTheAdvances) {
  // "AA" is "A" twice, the second one advance later.
  const auto one = graph::TextPixels(SmallFont, 4, "A");
  auto two = graph::TextPixels(SmallFont, 4, "AA");
  const int adv = fonts::SmallGlyph('A').advance;
  std::vector<std::pair<int, int>> expected = one;
  for (auto [x, y] : one) expected.emplace_back(x + adv, y);
  std::sort(expected.begin(), expected.end());
  std::sort(two.begin(), two.end());
  EXPECT_EQ(two, expected);
  // A larger size draws a larger glyph.
  const auto big = graph::TextPixels(SmallFont, 8, "H");
  int maxY = 0;
  for (auto [x, y] : big) maxY = std::max(maxY, y);
  EXPECT_EQ(maxY, 16);
}

}  // namespace
}  // namespace platform
