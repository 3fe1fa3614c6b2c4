// Renders a sample sheet of the three fonts: the 8x8 and 8x16 bitmap tables,
// and the small stroked font as the article viewer and the clock use it.
//   fontsheet OUT.png [ZOOM]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/font_bitmap_data.h"
#include "platform/graph.h"
#include "platform/host/png.h"

namespace {

// Colours are 0xRRGGBB.
constexpr uint32_t kWhite = 0xFFFFFF, kInk = 0x000000, kGrey = 0x555555, kRule = 0xC0C0FF;

// All drawing ends in Set, which drops pixels outside the frame, so text and glyphs may overlap an
// edge without harm.
struct Canvas {
  platform::Frame frame;
  Canvas(int w, int h) {
    frame.width = w;
    frame.height = h;
    frame.pixels.assign(size_t(w) * h, kWhite);
  }
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < frame.width && y < frame.height) frame.pixels[size_t(y) * frame.width + x] = c;
  }
  // TextPixels yields offsets from the text's origin for inked pixels only, so whatever lies
  // underneath shows through.
  void Text(int x, int y, int font, int size, std::string_view s, uint32_t c = kInk) {
    for (auto [dx, dy] : platform::graph::TextPixels(font, size, s)) Set(x + dx, y + dy, c);
  }
  // One byte per row with the leftmost pixel in the top bit: 0x81 inks columns 0 and 7. The glyph
  // must supply as many bytes as rows.
  void Bitmap(int x, int y, const uint8_t* glyph, int rows) {
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < 8; ++b)
        if (glyph[r] & (0x80 >> b)) Set(x + b, y + r, kInk);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fontsheet OUT.png [ZOOM]\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number, and max turns that and negative values into 1.
  const int zoom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  Canvas c(640, 720);
  using platform::graph::DefaultFont;
  using platform::graph::SmallFont;

  c.Text(4, 4, DefaultFont, 1, "8x8 bitmap font (code page 437)");
  // A grid of 32 columns by 8 rows. Code 65 falls in column 1, row 2, so it is drawn at 14, 36
  // from table offset 520.
  for (int code = 0; code < 256; ++code)
    c.Bitmap(4 + (code % 32) * 10, 16 + (code / 32) * 10, &platform::fonts::kFont8x8[code * 8], 8);

  c.Text(330, 4, DefaultFont, 1, "8x16 text font");
  // Cells are 9 by 17, one pixel more than the glyph each way. The grid ends at x 616 and y 150,
  // clear of the sheet's edge and of the next heading at 160.
  for (int code = 0; code < 256; ++code)
    c.Bitmap(330 + (code % 32) * 9, 16 + (code / 32) * 17, &platform::fonts::kFont8x16[code * 16], 16);

  c.Text(4, 160, DefaultFont, 1, "Small stroked font, size 4: every code, rows 0-10 ruled");
  for (int code = 0; code < 256; ++code) {
    const int x = 4 + (code % 32) * 19, y = 174 + (code / 32) * 16;
    // Drawn before the glyph so that the ink stays on top of the rule.
    for (int dx = -1; dx < 9; ++dx) c.Set(x + dx, y + 8, kRule);  // baseline
    // Building the string by length keeps code 0 as a real character; a C string would end there.
    c.Text(x, y, SmallFont, 4, std::string(1, char(code)));
  }

  // As the article viewer shows text: rows 8 pixels apart in dark grey.
  const char* lines[] = {
      "The Quick Brown Fox Jumps Over The Lazy Dog -- 0123456789",
      "the quick brown fox jumps over the lazy dog, (and) [then] {some}!?",
      "Veltmoor reviews: Grand Prix Manager, 92%. Save the game with F2;",
      "load it again with F3. Cheats: type \"IDKFA\" at the map screen.",
      "Caf\x82 cr\x8Ame br\x81l\x82\x65, na\x8Bve, \x8F\x8E\x99\x9A \xA4 \xA5 \x87 \x80 \x84\x94\x81 \xE1 \x9C\x9D\x9B",
      "Tips & tricks: hold <Shift> + arrows; cost $25 @ 1/2 price #3.",
      "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xC4\xBF \xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE \xE0\xE3\xE4\xE6\xEA\xF1\xF6\xFB\xFD",
  };
  int y = 312;
  c.Text(4, y, DefaultFont, 1, "Article rows (8 px apart):");
  y += 12;
  // In the strings above, the e after \x82 is written \x65 because a hex escape swallows every hex
  // digit that follows it.
  for (const char* l : lines) {
    c.Text(4, y, SmallFont, 4, l, kGrey);
    y += 8;
  }
  std::string prose = "Bring your friends along for the ride: this month we look at the best racing games of the year.";
  y += 6;
  c.Text(4, y, SmallFont, 4, prose, kGrey);
  const int w = platform::graph::TextWidthIn(SmallFont, 4, prose);
  // Draws the measured width beneath the text, so a mismatch between TextWidthIn and the drawn
  // pixels can be seen.
  for (int dx = 0; dx < w; ++dx) c.Set(4 + dx, y + 12, kRule);
  char note[128];
  // Scales the character count to 440 pixels: if the 95 characters took 400 pixels, the result
  // would be 104. The max guards against dividing by zero.
  std::snprintf(note, sizeof note, "%d chars in %d px; 440 px holds about %d", int(prose.size()), w,
                int(prose.size() * 440 / std::max(w, 1)));
  c.Text(4, y + 16, DefaultFont, 1, note);

  // The clock and the date line as the desktop shows them.
  y += 32;
  // The grey box goes first so that the clock's digits are drawn over it.
  for (int dx = 0; dx < 33; ++dx)
    for (int dy = 0; dy < 11; ++dy) c.Set(4 + dx, y + 1 + dy, 0xAAAAAA);
  c.Text(8, y, SmallFont, 4, "10:45");
  c.Text(50, y, SmallFont, 4, "Monday 21st August 1995   23:59");

  platform::Frame out = c.frame;
  if (zoom > 1) {
    out.width = c.frame.width * zoom;
    out.height = c.frame.height * zoom;
    out.pixels.resize(size_t(out.width) * out.height);
    // Each output pixel takes the source pixel at its coordinates divided by zoom, rounded down.
    // At zoom 3, column 7 copies column 2, so every pixel becomes a sharp 3 by 3 block.
    for (int yy = 0; yy < out.height; ++yy)
      for (int xx = 0; xx < out.width; ++xx)
        out.pixels[size_t(yy) * out.width + xx] = c.frame.pixels[size_t(yy / zoom) * c.frame.width + xx / zoom];
  }
  if (!platform::WritePng(argv[1], out)) {
    std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
