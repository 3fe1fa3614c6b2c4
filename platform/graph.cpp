// The graphics library layer over the mode 12h plane memory. Fills, puts and
// captures work a byte (8 pixels) of each plane at a time.
#include "platform/graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/font_bitmap_data.h"
#include "platform/font_stroke.h"
#include "platform/machine.h"

namespace platform::graph {

namespace {

// Drawing calls read their colour, font and justification from the current machine's
// GraphicsState, clip to the 640x480 screen, change bits in the four planes and end in Touched,
// which announces the change and charges its cost. StartGraphics comes first: it remembers the
// text font, sets the mode and resets the state, and CloseGraphics undoes this only after a
// successful start. Text is first turned into a list of pixels without touching the machine, then
// plotted. Saved images share one byte layout among ImageSize, GetImage and PutImage, so a change
// to one needs the others changed too.
constexpr int kWidth = 640, kHeight = 480, kRowBytes = 80;

// Error codes as the library numbers them.
constexpr int kNotDetected = -2, kNoDriver = -3, kInvalidMode = -10;

VideoState& V() { return M().video; }
GraphicsState& G() { return M().video.gfx; }

// Every visible change ends here, after the planes or palette are written. The generation goes up
// even for 0 pixels, which is how a palette change is announced without a drawing charge.
void Touched(uint64_t pixels) {
  VideoState& v = V();
  ++v.generation;
  if (pixels) M().ChargePixels(pixels);
}

// Copies single fields rather than assigning the whole struct, because result, started and the
// saved text settings live in the same struct and must survive a mode set.
void ResetDrawingState(GraphicsState& g) {
  const GraphicsState defaults;
  g.colour = defaults.colour;
  g.fillColour = defaults.fillColour;
  g.font = defaults.font;
  g.direction = defaults.direction;
  g.size = defaults.size;
  g.horizontal = defaults.horizontal;
  g.vertical = defaults.vertical;
}

void EnterMode12(VideoState& v) {
  vga::SetMode(v, 0x12);
  ResetDrawingState(v.gfx);
}

inline void Plot(VideoState& v, int x, int y, uint8_t colour) {
  // The unsigned casts turn a negative coordinate into a huge one, so one comparison per axis
  // rejects both sides.
  if (unsigned(x) < unsigned(kWidth) && unsigned(y) < unsigned(kHeight)) SetPlanarPixel(v, x, y, colour);
}

// Fills columns x1..x2 of row y (already clipped) in one colour, bytewise.
void FillSpan(VideoState& v, int y, int x1, int x2, uint8_t colour) {
  const int b1 = x1 >> 3, b2 = x2 >> 3;
  // Bit 7 is the leftmost pixel. For x1 = 3 and x2 = 12, b1 = 0 and b2 = 1, m1 = 0x1F keeps pixels
  // 3..7 and m2 = 0xF8 keeps pixels 8..12.
  const uint8_t m1 = uint8_t(0xFF >> (x1 & 7)), m2 = uint8_t(0xFF << (7 - (x2 & 7)));
  vga::MarkRows(v, y, y);
  for (int p = 0; p < 4; ++p) {
    uint8_t* row = &v.planes[p][y * kRowBytes];
    const bool on = (colour >> p) & 1;
    // When both ends fall in one byte the masks must be combined; applying them one after the
    // other would fill pixels outside the span.
    if (b1 == b2) {
      const uint8_t m = m1 & m2;
      row[b1] = on ? (row[b1] | m) : (row[b1] & ~m);
      continue;
    }
    row[b1] = on ? (row[b1] | m1) : (row[b1] & ~m1);
    if (b2 > b1 + 1) std::memset(row + b1 + 1, on ? 0xFF : 0x00, b2 - b1 - 1);
    row[b2] = on ? (row[b2] | m2) : (row[b2] & ~m2);
  }
}

// Accepts corners in either order and returns the number of pixels left after clipping, 0 when the
// area is wholly off screen.
uint64_t FillRect(VideoState& v, int x1, int y1, int x2, int y2, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return 0;
  for (int y = y1; y <= y2; ++y) FillSpan(v, y, x1, x2, colour);
  return uint64_t(x2 - x1 + 1) * (y2 - y1 + 1);
}

// Bresenham's line, both end points included. Horizontal lines take the bytewise fill and return
// the clipped count; others step through and count every point, even those Plot rejects.
uint64_t DrawLine(VideoState& v, int x1, int y1, int x2, int y2, uint8_t colour) {
  if (y1 == y2) return FillRect(v, x1, y1, x2, y2, colour);
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  uint64_t n = 0;
  for (;;) {
    Plot(v, x1, y1, colour);
    ++n;
    if (x1 == x2 && y1 == y2) break;
    // Both tests must use the error from before this step, so it is doubled once and kept. From
    // (0,0) to (3,1) the error starts at 2 and the points are (0,0), (1,0), (2,1), (3,1).
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
  return n;
}

bool IsBitmapFont(int font) { return font == DefaultFont; }
int BitmapScale(int size) { return std::max(size, 1); }
// Zero and negative sizes mean the design size, at which ScaleStroke returns non-negative values
// unchanged.
int StrokeSize(int size) { return size <= 0 ? fonts::kStrokeDesignSize : size; }
int ScaleStroke(int v, int size) { return (v * size + fonts::kStrokeDesignSize / 2) / fonts::kStrokeDesignSize; }

// Rounds up to whole bytes: a width of 8 takes 1 byte, 9 takes 2.
int ImageBytesPerPlaneRow(int w) { return (w + 7) / 8; }

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Eight source bits starting at bit position start of a plane row (bit 7 of
// byte 0 is position 0); positions outside the row read as 0.
inline uint8_t Bits8(const uint8_t* row, int rowBytes, int start) {
  auto byteAt = [&](int i) -> unsigned { return (i >= 0 && i < rowBytes) ? row[i] : 0u; };
  const int i = start >> 3;  // arithmetic shift: floor for negative starts
  const int s = start & 7;
  if (s == 0) return uint8_t(byteAt(i));
  // The wanted bits straddle two bytes. For start = -3, i is -1 and s is 5: five zero bits from
  // before the row, then the top three bits of byte 0.
  return uint8_t((byteAt(i) << s | byteAt(i + 1) >> (8 - s)) & 0xFF);
}

}  // namespace

Detection DetectAdapter() {
  switch (V().adapter) {
    case AdapterKind::VGA: return {Adapter::VGA, 2};
    case AdapterKind::EGA: return {Adapter::EGA, 1};
    case AdapterKind::EGA64: return {Adapter::EGA64, 1};
    case AdapterKind::EGAMono: return {Adapter::EGAMono, 3};
    case AdapterKind::CGA: return {Adapter::CGA, 4};
    case AdapterKind::MCGA: return {Adapter::MCGA, 5};
    case AdapterKind::Hercules: return {Adapter::Hercules, 0};
    case AdapterKind::ATT400: return {Adapter::ATT400, 5};
    case AdapterKind::PC3270: return {Adapter::PC3270, 0};
    case AdapterKind::None: break;
  }
  return {Adapter::None, 0};
}

int StartGraphics(Adapter adapter, int mode) {
  VideoState& v = V();
  int result = 0;
  if (adapter == Adapter::None || v.adapter == AdapterKind::None)
    result = kNotDetected;
  else if (adapter != Adapter::VGA || v.adapter != AdapterKind::VGA)
    result = kNoDriver;
  else if (mode != 2)
    result = kInvalidMode;
  // Stored before the early return so that GraphicsResult reports failures too. A failed start
  // changes neither the screen nor the started flag.
  v.gfx.result = result;
  if (result != 0) return result;
  // Only the first start saves the text settings; a repeated start is already in graphics and
  // would overwrite them with the wrong ones.
  if (!v.gfx.started) {
    v.gfx.savedTextRows = v.mode == VideoMode::Text ? v.textRows : 25;
    v.gfx.savedText8x8 = v.mode == VideoMode::Text && v.textFont8x8;
  }
  EnterMode12(v);
  v.gfx.started = true;
  v.gfx.result = 0;
  Touched(uint64_t(kWidth) * kHeight);
  return 0;
}

int GraphicsResult() { return G().result; }

void CloseGraphics() {
  VideoState& v = V();
  if (!v.gfx.started) return;
  v.gfx.started = false;
  if (v.gfx.savedText8x8)
    vga::SetText8x8(v);
  else
    vga::SetMode(v, 3);
}

// Leaves started and the saved text settings alone, so a later CloseGraphics still goes back to
// the text screen remembered by StartGraphics.
void SetGraphicsMode() {
  EnterMode12(V());
  Touched(uint64_t(kWidth) * kHeight);
}

void ClearScreen() {
  VideoState& v = V();
  // Zero in all four planes is colour 0. Palette and drawing state stay as they are.
  for (auto& p : v.planes) std::memset(p.data(), 0, size_t(kRowBytes) * kHeight);
  vga::MarkAll(v);
  Touched(uint64_t(kWidth) * kHeight);
}

void SetColour(int colour) { G().colour = colour & 15; }
int Colour() { return G().colour; }
void SetFillColour(int colour) { G().fillColour = colour & 15; }
int FillColour() { return G().fillColour; }
void SetSolidLines() {}

void Bar(int x1, int y1, int x2, int y2) {
  VideoState& v = V();
  Touched(FillRect(v, x1, y1, x2, y2, uint8_t(v.gfx.fillColour)));
}

void Rectangle(int x1, int y1, int x2, int y2) {
  VideoState& v = V();
  const uint8_t c = uint8_t(v.gfx.colour);
  // Corners belong to two edges and are counted twice: a 10x5 outline on screen charges 30 pixels,
  // though 26 differ. Given corners may be in any order, since DrawLine takes either direction.
  uint64_t n = DrawLine(v, x1, y1, x2, y1, c) + DrawLine(v, x1, y2, x2, y2, c);
  n += DrawLine(v, x1, y1, x1, y2, c) + DrawLine(v, x2, y1, x2, y2, c);
  Touched(n);
}

void Line(int x1, int y1, int x2, int y2) {
  VideoState& v = V();
  Touched(DrawLine(v, x1, y1, x2, y2, uint8_t(v.gfx.colour)));
}

void PutPixel(int x, int y, int colour) {
  Plot(V(), x, y, uint8_t(colour & 15));
  Touched(1);
}

int GetPixel(int x, int y) { return PlanarPixel(V(), x, y); }

void Circle(int cx, int cy, int radius) {
  VideoState& v = V();
  const uint8_t c = uint8_t(v.gfx.colour);
  radius = std::abs(radius);
  // Midpoint circle: only the octant from (radius, 0) to the diagonal is computed, and err tells
  // whether x must shrink as y grows.
  int x = radius, y = 0, err = 1 - radius;
  uint64_t n = 0;
  while (x >= y) {
    // Mirrors one point into all eight octants. Points on the axes and diagonals coincide, so
    // radius 1 counts 8 plots for 4 distinct pixels.
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) Plot(v, cx + p[0], cy + p[1], c);
    n += 8;
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
  Touched(n);
}

// --- Text --------------------------------------------------------------------

void SetTextStyle(int font, int direction, int size) {
  GraphicsState& g = G();
  g.font = font;
  g.direction = direction == Vertical ? Vertical : Horizontal;
  // The size is kept as given and only interpreted when text is measured or drawn, so
  // GetTextSettings returns exactly what was set.
  g.size = size;
}

void SetTextJustify(int horizontal, int vertical) {
  GraphicsState& g = G();
  g.horizontal = std::clamp(horizontal, 0, 2);
  g.vertical = std::clamp(vertical, 0, 2);
}

TextSettings GetTextSettings() {
  const GraphicsState& g = G();
  return {g.font, g.direction, g.size, g.horizontal, g.vertical};
}

void SetTextSettings(const TextSettings& s) {
  SetTextStyle(s.font, s.direction, s.size);
  SetTextJustify(s.horizontal, s.vertical);
}

std::vector<std::pair<int, int>> TextPixels(int font, int size, std::string_view text) {
  std::vector<std::pair<int, int>> out;
  if (IsBitmapFont(font)) {
    const int n = BitmapScale(size);
    for (size_t i = 0; i < text.size(); ++i) {
      // The cast matters where char is signed: codes above 127 would otherwise index before the
      // font table.
      const uint8_t* glyph = &fonts::kFont8x8[uint8_t(text[i]) * 8];
      const int ox = int(i) * 8 * n;
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
          if (glyph[row] & (0x80 >> col))
            for (int sy = 0; sy < n; ++sy)
              for (int sx = 0; sx < n; ++sx) out.emplace_back(ox + col * n + sx, row * n + sy);
    }
    return out;
  }
  const int s = StrokeSize(size);
  int advance = 0;
  std::vector<std::pair<int, int>> glyph;
  for (char ch : text) {
    const uint8_t code = uint8_t(ch);
    // The advance adds up in design units and is scaled afresh for each glyph, so rounding errors
    // do not accumulate and the end agrees with TextWidthIn.
    const int ox = ScaleStroke(advance, s);
    glyph.clear();
    fonts::SmallGlyphPixels(code, s, glyph);
    for (const auto& [dx, dy] : glyph) out.emplace_back(ox + dx, dy);
    advance += fonts::SmallGlyph(code).advance;
  }
  return out;
}

int TextWidthIn(int font, int size, std::string_view text) {
  if (IsBitmapFont(font)) return int(text.size()) * 8 * BitmapScale(size);
  int advance = 0;
  for (char ch : text) advance += fonts::SmallGlyph(uint8_t(ch)).advance;
  return ScaleStroke(advance, StrokeSize(size));
}

namespace {
int TextHeightIn(int font, int size) {
  if (IsBitmapFont(font)) return 8 * BitmapScale(size);
  return ScaleStroke(fonts::kStrokeCellHeight, StrokeSize(size));
}
}  // namespace

int TextWidth(std::string_view text) { return TextWidthIn(G().font, G().size, text); }
int TextHeight(std::string_view /*text*/) { return TextHeightIn(G().font, G().size); }

void OutTextXY(int x, int y, std::string_view text) {
  VideoState& v = V();
  const GraphicsState& g = v.gfx;
  const int w = TextWidthIn(g.font, g.size, text), h = TextHeightIn(g.font, g.size);
  const uint8_t c = uint8_t(g.colour);
  const auto pixels = TextPixels(g.font, g.size, text);
  // Justification moves the reference point along and across the text.
  auto shift = [](int just, int extent) { return just == Centre ? extent / 2 : just == Right ? extent : 0; };
  if (g.direction == Horizontal) {
    const int ox = x - shift(g.horizontal, w);
    // Bottom is 0 and Right and Top are both 2, so the vertical setting cannot go through shift:
    // Top needs no move here, while Bottom moves the text up by its whole height.
    const int oy = y - (g.vertical == Top ? 0 : g.vertical == Centre ? h / 2 : h);
    for (const auto& [dx, dy] : pixels) Plot(v, ox + dx, oy + dy, c);
  } else {
    // Vertical text reads upwards; its box is h wide and w tall.
    const int ox = x - shift(g.horizontal, h);
    const int oy = y + (g.vertical == Top ? w : g.vertical == Centre ? w / 2 : 0);
    // Turns the text a quarter: dx runs up the screen and dy to the right. With Top, oy is y + w,
    // so the first column lands on y + w - 1 and the last on y.
    for (const auto& [dx, dy] : pixels) Plot(v, ox + dy, oy - 1 - dx, c);
  }
  Touched(pixels.size());
}

// --- Palette -----------------------------------------------------------------

Palette DefaultPalette() { return DefaultAttributePalette(); }
Palette GetPalette() { return V().attribute; }

void SetAllPalette(const Palette& palette) {
  VideoState& v = V();
  // Hardware colours have six bits; higher bits are dropped.
  for (int i = 0; i < 16; ++i) v.attribute[i] = palette[i] & 63;
  vga::MarkAll(v);
  Touched(0);
}

void SetPaletteEntry(int entry, int hardwareColour) {
  if (entry < 0 || entry > 15) return;
  V().attribute[entry] = uint8_t(hardwareColour & 63);
  // The planes are unchanged, but any pixel may now show another colour, so the whole screen is
  // marked.
  vga::MarkAll(V());
  Touched(0);
}

// --- Saved images -------------------------------------------------------------

uint32_t ImageSize(int x1, int y1, int x2, int y2) {
  // The header stores each dimension less one in 16 bits, hence the limit of 65536. A 10x3 area
  // takes 4 + 3 * 4 * 2 + 2 = 30 bytes.
  const uint32_t w = std::min<uint32_t>(uint32_t(std::abs(x2 - x1)) + 1, 65536);
  const uint32_t h = std::min<uint32_t>(uint32_t(std::abs(y2 - y1)) + 1, 65536);
  return 4 + h * 4 * uint32_t(ImageBytesPerPlaneRow(int(w))) + 2;
}

void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (!buffer) return;
  M().Work();  // saving a screen area draws nothing, yet it is no idling
  // ImageSize works from absolute differences, so swapped corners need the same buffer size.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = std::min(x2 - x1 + 1, 65536), h = std::min(y2 - y1 + 1, 65536);
  const VideoState& v = V();
  buffer[0] = uint8_t(w - 1);
  buffer[1] = uint8_t((w - 1) >> 8);
  buffer[2] = uint8_t(h - 1);
  buffer[3] = uint8_t((h - 1) >> 8);
  const int rb = ImageBytesPerPlaneRow(w);
  // Bits past the width in the last byte are kept 0 so equal areas capture equal.
  const uint8_t lastMask = uint8_t(0xFF << ((8 - (w & 7)) & 7));
  uint8_t* out = buffer + 4;
  for (int r = 0; r < h; ++r) {
    const int y = y1 + r;
    const bool onScreen = y >= 0 && y < kHeight;
    for (int p = 3; p >= 0; --p) {
      // Rows off the screen still write all four planes, which keeps later rows at the offsets
      // PutImage expects.
      if (!onScreen) {
        std::memset(out, 0, rb);
        out += rb;
        continue;
      }
      const uint8_t* row = &v.planes[p][y * kRowBytes];
      // The area need not start on a byte boundary: Bits8 shifts it so that column x1 lands in bit
      // 7 of the first byte, and columns off either side read as 0.
      for (int k = 0; k < rb; ++k) out[k] = Bits8(row, kRowBytes, x1 + 8 * k);
      // For w = 10 the mask is 0xC0, keeping two pixels; for a width divisible by 8 it is 0xFF.
      out[rb - 1] &= lastMask;
      out += rb;
    }
  }
  // After the loop out stands just past the last row, on the two padding bytes that ImageSize
  // counts.
  out[0] = out[1] = 0;
  // Saved images go through the planes one byte at a time in software.
  M().ChargeFraction(double(w) * h * cost::kImagePixel);
}

Image CaptureImage(int x1, int y1, int x2, int y2) {
  Image image(ImageSize(x1, y1, x2, y2));
  GetImage(x1, y1, x2, y2, image.data());
  return image;
}

int ImageWidth(const uint8_t* image) { return image ? Read16(image) + 1 : 0; }
int ImageHeight(const uint8_t* image) { return image ? Read16(image + 2) + 1 : 0; }

void PutImage(int x, int y, const uint8_t* image, PutMode mode) {
  if (!image) return;
  const int w = ImageWidth(image), h = ImageHeight(image);
  // The stride comes from the full width in the header, not the clipped one, or rows after the
  // first would be read from the wrong place.
  const int rb = ImageBytesPerPlaneRow(w);
  VideoState& v = V();
  const int cx1 = std::max(x, 0), cx2 = std::min(x + w - 1, kWidth - 1);
  uint64_t touched = 0;
  if (cx1 <= cx2) {
    const int b1 = cx1 >> 3, b2 = cx2 >> 3;
    for (int r = 0; r < h; ++r) {
      const int yy = y + r;
      if (yy < 0) continue;
      if (yy >= kHeight) break;
      const uint8_t* srcRow = image + 4 + size_t(r) * 4 * rb;
      for (int p = 3; p >= 0; --p, srcRow += rb) {
        uint8_t* dst = &v.planes[p][yy * kRowBytes];
        for (int b = b1; b <= b2; ++b) {
          uint8_t mask = 0xFF;
          if (b == b1) mask &= uint8_t(0xFF >> (cx1 & 7));
          if (b == b2) mask &= uint8_t(0xFF << (7 - (cx2 & 7)));
          // The source position of this screen byte's leftmost pixel. For x = 5 and b = 0 it is
          // -5: five zero bits come first, and the mask 0x1F keeps them off the screen.
          const uint8_t s = Bits8(srcRow, rb, b * 8 - x);
          uint8_t& d = dst[b];
          switch (mode) {
            case PutMode::Copy: d = uint8_t((d & ~mask) | (s & mask)); break;
            case PutMode::Xor: d ^= s & mask; break;
            case PutMode::Or: d |= s & mask; break;
            // Bits outside the mask are set to 1 in the operand so that the And leaves those
            // screen pixels alone.
            case PutMode::And: d &= uint8_t(s | ~mask); break;
            case PutMode::Not: d = uint8_t((d & ~mask) | (~s & mask)); break;
          }
        }
      }
      touched += uint64_t(cx2 - cx1 + 1);
    }
    const int r1 = std::max(y, 0), r2 = std::min(y + h - 1, kHeight - 1);
    // Marks the clipped rows once for the whole image; r1 exceeds r2 when it lies entirely above
    // or below the screen.
    if (r1 <= r2) vga::MarkRows(v, r1, r2);
  }
  Touched(touched);
  M().ChargeFraction(double(touched) * cost::kImagePixel);
}

bool PutImage(int x, int y, const uint8_t* image, size_t size, PutMode mode) {
  // Six bytes are the header and the padding, so the header can be read before the size it implies
  // is compared with the real one.
  if (!image || size < 6) return false;
  if (size < ImageSize(0, 0, ImageWidth(image) - 1, ImageHeight(image) - 1)) return false;
  PutImage(x, y, image, mode);
  return true;
}

}  // namespace platform::graph
