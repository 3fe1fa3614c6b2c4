// The VGA adapter: mode set, palette and DAC, plane memory through the Map
// Mask, the BIOS scroll, and what the screen shows.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/font_bitmap_data.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr int kPlaneBytesPerRow = 80;  // 640 pixels in mode 12h
constexpr int kPlanarRows = 480;
constexpr int kLinearWidth = 320, kLinearHeight = 200;

bool IsEgaClass(AdapterKind a) { return a == AdapterKind::EGA || a == AdapterKind::EGA64 || a == AdapterKind::EGAMono; }

// The standard 256-colour table of mode 13h: the 16 colours, 16 greys, then
// 24 hues at three saturations for each of three intensities, then black.
std::array<std::array<uint8_t, 3>, 256> Default256() {
  std::array<std::array<uint8_t, 3>, 256> t{};
  // EGA colour numbers, not DAC indexes: colour 6 uses 20, which StandardColour turns into brown
  // rather than dark yellow.
  static constexpr int kCga[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) t[i] = StandardColour(kCga[i]);
  static constexpr uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) t[16 + i] = {kGrey[i], kGrey[i], kGrey[i]};
  // Ramps of five levels from "low" to "high" for each intensity/saturation.
  static constexpr uint8_t kRamps[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
      {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // The colours and greys took 0 to 31. Nine ramps of 24 hues add 216 entries, so the last one
  // written is 247.
  int n = 32;
  for (const auto& r : kRamps) {
    const uint8_t lo = r[0], hi = r[4];
    for (int k = 0; k < 24; ++k) {
      // seg is the side of the hue circle and step the position along it. In the first ramp k = 5
      // gives seg 1, step 1: red 63, blue r[3] = 47. A side stops at step 3, because the next one
      // starts on the shared corner.
      int seg = k / 4, step = k % 4;
      uint8_t red = lo, green = lo, blue = lo;
      switch (seg) {
        case 0:
          red = r[step];
          blue = hi;
          break;  // blue -> magenta
        case 1:
          red = hi;
          blue = r[4 - step];
          break;  // magenta -> red
        case 2:
          red = hi;
          green = r[step];
          break;  // red -> yellow
        case 3:
          red = r[4 - step];
          green = hi;
          break;  // yellow -> green
        case 4:
          green = hi;
          blue = r[step];
          break;  // green -> cyan
        default:
          green = r[4 - step];
          blue = hi;
          break;  // cyan -> blue
      }
      t[n++] = {red, green, blue};
    }
  }
  return t;  // 248-255 stay black
}

// Video memory is cleared whatever the mode; 0x0720 is a space in light grey on black.
void ClearMemory(VideoState& v) {
  for (auto& p : v.planes) p.fill(0);
  v.linear.fill(0);
  v.text.fill(0x0720);
  v.cursorCol = v.cursorRow = 0;
}

// Attribute entries hold EGA colour numbers that index DAC registers 0 to 63, so register i must
// hold StandardColour(i) for the default colours to come out right. Registers 64 to 255 become
// black.
void LoadStandardPalette(VideoState& v) {
  v.attribute = DefaultAttributePalette();
  for (auto& d : v.dac) d = {0, 0, 0};
  for (int i = 0; i < 64; ++i) v.dac[i] = StandardColour(i);
}

uint32_t Rgb(const std::array<uint8_t, 3>& c) {
  // Widens six bits to eight by repeating the top bits at the bottom, so that full intensity stays
  // full: 63 becomes 255, 42 becomes 170 and 0 stays 0.
  auto e = [](uint8_t x) { return uint32_t((x << 2) | (x >> 4)) & 0xFF; };
  return e(c[0]) << 16 | e(c[1]) << 8 | e(c[2]);
}

// Records a change and charges the emulated machine for the pixels, but only when v is that
// machine's own screen. A count of 0 stops the test before HaveMachine and M, so the constructor
// of VideoState can get here through SetMode without needing a machine.
void Touch(VideoState& v, uint64_t pixels) {
  ++v.generation;
  if (pixels && HaveMachine() && &M().video == &v) M().ChargePixels(pixels);
}

// One pixel row of the scroll window in mode 12h: the window is byte aligned
// because cells are 8 pixels wide.
void CopyPlanarRow(VideoState& v, int from, int to, int firstByte, int bytes) {
  // The four planes move together; the Map Mask, which limits Poke and Fill, has no say in a
  // scroll.
  for (auto& p : v.planes)
    std::memmove(&p[to * kPlaneBytesPerRow + firstByte], &p[from * kPlaneBytesPerRow + firstByte], bytes);
}
void FillPlanarRow(VideoState& v, int row, int firstByte, int bytes, uint8_t colour) {
  // Bit b of the colour decides plane b: colour 5 fills planes 0 and 2 with ones and clears planes
  // 1 and 3.
  for (int b = 0; b < 4; ++b)
    std::memset(&v.planes[b][row * kPlaneBytesPerRow + firstByte], (colour >> b) & 1 ? 0xFF : 0x00, bytes);
}

}  // namespace

std::array<uint8_t, 3> StandardColour(int c) {
  c &= 63;
  // The primary bit adds 42 and the secondary bit 21, together the DAC maximum of 63. Colour 20
  // has bits 2 and 4 set, which gives red 42, green 21, blue 0.
  auto component = [c](int primaryBit, int secondaryBit) {
    return uint8_t(((c >> primaryBit) & 1) * 42 + ((c >> secondaryBit) & 1) * 21);
  };
  return {component(2, 5), component(1, 4), component(0, 3)};
}

std::array<uint8_t, 16> DefaultAttributePalette() { return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}; }

uint8_t PlanarPixel(const VideoState& v, int x, int y) {
  if (x < 0 || x >= 640 || y < 0 || y >= kPlanarRows) return 0;
  const int offset = y * kPlaneBytesPerRow + (x >> 3);
  // The leftmost pixel of a byte is its top bit: x = 10 is byte 1 of the row, bit 5.
  const int bit = 7 - (x & 7);
  uint8_t c = 0;
  for (int b = 0; b < 4; ++b) c |= ((v.planes[b][offset] >> bit) & 1) << b;
  return c;
}

// Writes the four planes directly, without regard to the Map Mask. It marks the row dirty but
// neither bumps the generation nor charges time. Coordinates off the screen are ignored.
void SetPlanarPixel(VideoState& v, int x, int y, uint8_t colour) {
  if (x < 0 || x >= 640 || y < 0 || y >= kPlanarRows) return;
  vga::MarkRows(v, y, y);
  const int offset = y * kPlaneBytesPerRow + (x >> 3);
  const uint8_t mask = uint8_t(0x80 >> (x & 7));
  for (int b = 0; b < 4; ++b) {
    if ((colour >> b) & 1)
      v.planes[b][offset] |= mask;
    else
      v.planes[b][offset] &= uint8_t(~mask);
  }
}

VideoState::VideoState() {
  vga::SetMode(*this, 3);
  // SetMode counts as a change, so the counter is put back to start at zero.
  generation = 0;
}

namespace vga {

namespace {

// Must agree with the heights RenderFrame produces, because TakeDirtyRows clips to this value.
int FrameHeight(const VideoState& v) {
  switch (v.mode) {
    case VideoMode::Planar640: return kPlanarRows;
    case VideoMode::Linear320: return kLinearHeight;
    default: break;
  }
  const bool small = v.textFont8x8 && v.textRows > 25;
  const int rows = std::clamp(v.textRows, 1, 50);
  // 43 rows of 8 lines need only 344, but the frame is 350 lines high.
  return small ? (rows == 43 ? 350 : rows * 8) : 400;
}

int TextCellHeight(const VideoState& v) { return v.textFont8x8 && v.textRows > 25 ? 8 : 16; }

// Bytes from offset of segment A000h, as frame rows; a run that wraps marks everything.
void MarkBytes(VideoState& v, uint32_t offset, uint32_t count) {
  // Without this, a count of 0 at offset 0 would wrap last round to the largest value and mark the
  // whole frame.
  if (count == 0) return;
  // The same offset lies on different rows by mode: 640 is row 2 in mode 13h and row 8 in mode
  // 12h.
  const int perRow = v.mode == VideoMode::Linear320 ? kLinearWidth : kPlaneBytesPerRow;
  const uint32_t last = offset + count - 1;
  if (last >= 65536)
    MarkAll(v);
  else
    MarkRows(v, int(offset / perRow), int(last / perRow));
}

}  // namespace

void MarkTextRows(VideoState& v, int firstRow, int lastRow) {
  const int h = TextCellHeight(v);
  // Converts text rows to an inclusive range of pixel rows: with 16-line cells, row 2 alone marks
  // 32 to 47.
  MarkRows(v, firstRow * h, (lastRow + 1) * h - 1);
}

void MarkAll(VideoState& v) {
  v.dirtyFirst = 0;
  // Larger than any frame height, so the mark stays valid if the mode or row count changes before
  // TakeDirtyRows clips it.
  v.dirtyLast = 1 << 20;
}

// Hands over the dirty rows and forgets them, so a second call with no drawing in between returns
// 0 to -1. A caller must treat last below first as nothing to redraw.
RowRange TakeDirtyRows(VideoState& v) {
  RowRange r{std::max(v.dirtyFirst, 0), std::min(v.dirtyLast, FrameHeight(v) - 1)};
  v.dirtyFirst = 0;
  v.dirtyLast = -1;
  return r;
}

void SetMode(VideoState& v, int mode) {
  switch (mode & 0x7F) {
    case 0x12: v.mode = VideoMode::Planar640; break;
    case 0x13: v.mode = VideoMode::Linear320; break;
    default:  // every other request is served as the colour text mode
      v.mode = VideoMode::Text;
      v.textRows = 25;
      v.textFont8x8 = false;
      break;
  }
  // Until a program selects planes through the sequencer ports, a write reaches all four.
  v.mapMask = 0x0F;
  v.sequencerIndex = 0;
  v.rom8x8 = false;  // a mode set reloads the mode's own character height
  LoadStandardPalette(v);
  if (v.mode == VideoMode::Linear320) {
    // Has to follow LoadStandardPalette, which would otherwise overwrite this table with the 64
    // EGA colours and black.
    v.dac = Default256();
    for (int i = 0; i < 16; ++i) v.attribute[i] = uint8_t(i);
  }
  ClearMemory(v);
  MarkAll(v);
  Touch(v, 0);
}

void SetText8x8(VideoState& v) {
  // The mode set comes first because it puts back 25 rows and the tall font; the lines below then
  // override both.
  SetMode(v, 3);
  if (v.adapter == AdapterKind::VGA) {
    v.textRows = 50;
    v.textFont8x8 = true;
  } else if (IsEgaClass(v.adapter)) {
    v.textRows = 43;
    v.textFont8x8 = true;
  }
  // Older adapters have no 8x8 text font; they stay at 25 rows.
  MarkAll(v);
  Touch(v, 0);
}

void SetDacRegister(VideoState& v, int index, uint8_t red, uint8_t green, uint8_t blue) {
  // The index wraps at 256 and components keep their low six bits, so 64 is stored as 0.
  v.dac[index & 0xFF] = {uint8_t(red & 63), uint8_t(green & 63), uint8_t(blue & 63)};
  MarkAll(v);
  Touch(v, 0);
}

void LoadDacBlock(VideoState& v, int first, int count, const uint8_t* rgb) {
  if (!rgb || count <= 0) return;
  // At most 256 triplets are read from rgb, however large count is. With first = 250, the triplet
  // at i = 10 lands in register 4.
  for (int i = 0; i < count && i < 256; ++i) {
    // The register number wraps like the DAC's own write index.
    v.dac[(first + i) & 0xFF] = {uint8_t(rgb[3 * i] & 63), uint8_t(rgb[3 * i + 1] & 63), uint8_t(rgb[3 * i + 2] & 63)};
  }
  MarkAll(v);
  Touch(v, 0);
}

void SetPaletteRegister(VideoState& v, int entry, int value) {
  // Unlike a DAC index, an entry out of range is ignored rather than wrapped.
  if (entry < 0 || entry > 15) return;
  v.attribute[entry] = uint8_t(value & 63);
  // One entry can colour pixels anywhere, so the whole frame has to be redrawn.
  MarkAll(v);
  Touch(v, 0);
}

// Positive lines move the window's content up, negative lines down. Coordinates are inclusive
// character cells. The meaning of fill depends on the mode: a text attribute, a colour of four
// bits in mode 12h, or a DAC index in mode 13h.
void ScrollWindow(VideoState& v, int lines, uint8_t fill, int top, int left, int bottom, int right) {
  // Cell geometry of the mode; the window is clipped to the screen.
  int cols = 80, rows = v.textRows, cellH = 1;
  if (v.mode == VideoMode::Planar640) {
    // Mode 12h has 30 rows of cells, or 60 once BiosSelectRom8x8 has chosen the short ones.
    cellH = v.rom8x8 ? 8 : 16;
    rows = kPlanarRows / cellH;
  } else if (v.mode == VideoMode::Linear320) {
    cols = 40;
    cellH = 8;
    rows = kLinearHeight / 8;
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, cols - 1);
  bottom = std::min(bottom, rows - 1);
  if (left > right || top > bottom) return;
  const int height = bottom - top + 1;
  const bool up = lines >= 0;
  int n = lines < 0 ? -lines : lines;
  // A scroll by the full height leaves no source row inside the window, so 0 lines, or too many,
  // blanks it entirely.
  if (n == 0 || n > height) n = height;

  if (v.mode == VideoMode::Text) {
    const uint16_t blank = uint16_t(0x20 | fill << 8);
    for (int k = 0; k < height; ++k) {
      // Rows are visited in the direction that reads a source before it is overwritten: from the
      // top when moving up, from the bottom when moving down. Scrolling rows 0 to 24 up by one
      // copies row 1 to row 0 first and blanks row 24 last.
      const int row = up ? top + k : bottom - k;
      const int src = up ? row + n : row - n;
      for (int c = left; c <= right; ++c) {
        const bool inside = up ? src <= bottom : src >= top;
        v.text[row * 80 + c] = inside ? v.text[src * 80 + c] : blank;
      }
    }
    MarkTextRows(v, top, bottom);
    // A text cell is charged as 16 pixels, so a full window of 25 rows costs 32000.
    Touch(v, uint64_t(height) * (right - left + 1) * 16);
    return;
  }

  // From here on the work is in pixel rows. With 16-line cells, rows 2 to 3 become y 32 to 63, and
  // one line is a shift of 16.
  const int y0 = top * cellH, y1 = (bottom + 1) * cellH - 1, shift = n * cellH;
  MarkRows(v, y0, y1);
  if (v.mode == VideoMode::Planar640) {
    // A cell is one byte wide in a plane, so the column number serves as the byte offset.
    const int firstByte = left, bytes = right - left + 1;
    for (int k = 0; k <= y1 - y0; ++k) {
      const int y = up ? y0 + k : y1 - k;
      const int src = up ? y + shift : y - shift;
      if (up ? src <= y1 : src >= y0)
        CopyPlanarRow(v, src, y, firstByte, bytes);
      else
        FillPlanarRow(v, y, firstByte, bytes, fill & 0x0F);
    }
    Touch(v, uint64_t(y1 - y0 + 1) * bytes * 8);
    // The BIOS moves the window a byte at a time through the latches.
    if (HaveMachine() && &M().video == &v) M().ChargeFraction(double(y1 - y0 + 1) * bytes * cost::kBiosScrollByte);
  } else {
    // A pixel is a whole byte here, so columns are scaled by 8: column 2 starts at x 16.
    const int x0 = left * 8, w = (right - left + 1) * 8;
    for (int k = 0; k <= y1 - y0; ++k) {
      const int y = up ? y0 + k : y1 - k;
      const int src = up ? y + shift : y - shift;
      uint8_t* dst = &v.linear[y * kLinearWidth + x0];
      if (up ? src <= y1 : src >= y0)
        std::memmove(dst, &v.linear[src * kLinearWidth + x0], w);
      else
        std::memset(dst, fill, w);
    }
    Touch(v, uint64_t(y1 - y0 + 1) * w);
  }
}

// Emulates the sequencer's index and data ports. The index written to 3C4h persists, so one
// selection serves several data writes. Index 2 followed by the value 5 restricts later writes to
// planes 0 and 2; data for other indexes is dropped.
void PortOut(VideoState& v, uint16_t port, uint8_t value) {
  if (port == 0x3C4) {
    v.sequencerIndex = value;
  } else if (port == 0x3C5) {
    if ((v.sequencerIndex & 0x07) == 2) v.mapMask = value & 0x0F;
  }
}

void Poke(VideoState& v, uint16_t offset, uint8_t value) {
  if (v.mode == VideoMode::Linear320) {
    v.linear[offset] = value;
  } else {
    // One byte covers eight pixels, and a plane that is masked off keeps its old bits.
    for (int b = 0; b < 4; ++b)
      if (v.mapMask & (1 << b)) v.planes[b][offset] = value;
  }
  MarkBytes(v, offset, 1);
  Touch(v, v.mode == VideoMode::Linear320 ? 1 : 8);
}

void Fill(VideoState& v, uint16_t offset, uint8_t value, uint32_t count) {
  if (count == 0) return;
  // The offset wraps inside the segment; more than 64 KB rewrites it whole.
  const uint32_t n = std::min<uint32_t>(count, 65536);
  // Splits a run that passes the end of the segment: 1000 bytes at offset 65000 fill 536 up to the
  // end and the remaining 464 from offset 0.
  auto fillOne = [&](std::array<uint8_t, 65536>& mem) {
    const uint32_t first = std::min<uint32_t>(n, 65536u - offset);
    std::memset(&mem[offset], value, first);
    if (first < n) std::memset(&mem[0], value, n - first);
  };
  if (v.mode == VideoMode::Linear320) {
    fillOne(v.linear);
  } else {
    for (int b = 0; b < 4; ++b)
      if (v.mapMask & (1 << b)) fillOne(v.planes[b]);
  }
  MarkBytes(v, offset, n);
  Touch(v, uint64_t(n) * (v.mode == VideoMode::Linear320 ? 1 : 8));
}

}  // namespace vga

// --- Services on the current machine -----------------------------------------

void BiosSetMode(int mode) { vga::SetMode(M().video, mode); }
void BiosSetText8x8() { vga::SetText8x8(M().video); }
void BiosSetDacRegister(int index, uint8_t red, uint8_t green, uint8_t blue) {
  vga::SetDacRegister(M().video, index, red, green, blue);
}
void BiosLoadDacBlock(int first, int count, const uint8_t* rgb) { vga::LoadDacBlock(M().video, first, count, rgb); }
std::array<uint8_t, 3> BiosReadDacRegister(int index) { return M().video.dac[index & 0xFF]; }
void BiosSelectRom8x8(uint8_t /*rowCode*/) {
  // The row code only sets the text rows for BIOS teletype output, which
  // nothing here uses; the cell height is what matters.
  M().video.rom8x8 = true;
}
void BiosScrollUp(int lines, uint8_t fillAttribute, int top, int left, int bottom, int right) {
  // Negative counts become 0, which ScrollWindow takes as blanking the window; they never reverse
  // the direction.
  vga::ScrollWindow(M().video, std::max(lines, 0), fillAttribute, top, left, bottom, right);
}
void BiosScrollDown(int lines, uint8_t fillAttribute, int top, int left, int bottom, int right) {
  // ScrollWindow expects a negative count for down. Zero or less is passed as 0 and blanks the
  // window.
  vga::ScrollWindow(M().video, lines > 0 ? -lines : 0, fillAttribute, top, left, bottom, right);
}
void PortOut(uint16_t port, uint8_t value) { vga::PortOut(M().video, port, value); }
void VideoPoke(uint16_t offset, uint8_t value) { vga::Poke(M().video, offset, value); }
void VideoFill(uint16_t offset, uint8_t value, uint32_t count) { vga::Fill(M().video, offset, value, count); }
void VideoWrite(uint16_t offset, const uint8_t* data, uint32_t count) {
  VideoState& v = M().video;
  if (count == 0 || !data) return;
  const uint32_t n = std::min<uint32_t>(count, 65536);
  // Beyond 64 KB only the last 64 KB written stay.
  data += count - n;
  // The start moves on by the bytes skipped, so the rest lands where the full write would have put
  // it: 65636 bytes at offset 0 skip 100 and start at offset 100.
  offset = static_cast<uint16_t>(offset + (count - n));
  auto writeOne = [&](std::array<uint8_t, 65536>& mem) {
    const uint32_t first = std::min<uint32_t>(n, 65536u - offset);
    std::memcpy(&mem[offset], data, first);
    if (first < n) std::memcpy(&mem[0], data + first, n - first);
  };
  if (v.mode == VideoMode::Linear320) {
    writeOne(v.linear);
  } else {
    for (int b = 0; b < 4; ++b)
      if (v.mapMask & (1 << b)) writeOne(v.planes[b]);
  }
  vga::MarkBytes(v, offset, n);
  Touch(v, uint64_t(n) * (v.mode == VideoMode::Linear320 ? 1 : 8));
}

// --- What the screen shows --------------------------------------------------

void RenderFrame(const VideoState& v, Frame& out) {
  std::array<uint32_t, 256> dac;
  for (int i = 0; i < 256; ++i) dac[i] = Rgb(v.dac[i]);
  std::array<uint32_t, 16> attr;
  // Sixteen-colour modes look up twice, from pixel to attribute entry to DAC register. Resolving
  // both steps here leaves one lookup per pixel.
  for (int i = 0; i < 16; ++i) attr[i] = dac[v.attribute[i] & 63];

  if (v.mode == VideoMode::Planar640) {
    out.width = 640;
    out.height = kPlanarRows;
    // The loops below write every pixel, so old contents need no clearing.
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < kPlanarRows; ++y) {
      for (int xb = 0; xb < kPlaneBytesPerRow; ++xb) {
        const int o = y * kPlaneBytesPerRow + xb;
        const uint8_t p0 = v.planes[0][o], p1 = v.planes[1][o], p2 = v.planes[2][o], p3 = v.planes[3][o];
        uint32_t* dst = &out.pixels[size_t(y) * 640 + xb * 8];
        for (int bit = 7; bit >= 0; --bit) {
          const int c = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 | ((p2 >> bit) & 1) << 2 | ((p3 >> bit) & 1) << 3;
          *dst++ = attr[c];
        }
      }
    }
    return;
  }
  if (v.mode == VideoMode::Linear320) {
    out.width = kLinearWidth;
    out.height = kLinearHeight;
    out.pixels.resize(size_t(out.width) * out.height);
    // Pixels index the DAC directly, bypassing the attribute entries. Only the first 64000 bytes
    // of the segment are visible.
    for (int i = 0; i < kLinearWidth * kLinearHeight; ++i) out.pixels[i] = dac[v.linear[i]];
    return;
  }

  // Text: 9x16 cells at 25 rows, 8x8 cells at 43 or 50 rows.
  const bool small = v.textFont8x8 && v.textRows > 25;
  const int rows = std::clamp(v.textRows, 1, 50);
  const int cellW = small ? 8 : 9, cellH = small ? 8 : 16;
  out.width = 80 * cellW;
  out.height = small ? (rows == 43 ? 350 : rows * 8) : 400;
  // Filled first because 43 rows cover 344 of the 350 lines; the last six keep colour 0.
  out.pixels.assign(size_t(out.width) * out.height, attr[0]);
  const uint8_t* font = small ? fonts::kFont8x8 : fonts::kFont8x16;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const uint16_t cell = v.text[r * 80 + c];
      const uint8_t ch = cell & 0xFF, a = cell >> 8;
      // The background has three bits, and the top bit of the attribute is ignored: 0x9F gives
      // colour 15 on colour 1.
      const uint32_t fg = attr[a & 0x0F], bg = attr[(a >> 4) & 0x07];
      // Line-drawing characters extend into the ninth column.
      const bool extend = cellW == 9 && ch >= 0xC0 && ch <= 0xDF;
      for (int y = 0; y < cellH; ++y) {
        const uint8_t bits = font[ch * cellH + y];
        uint32_t* dst = &out.pixels[size_t(r * cellH + y) * out.width + c * cellW];
        for (int x = 0; x < 8; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
        // The ninth column repeats the eighth pixel for line-drawing characters, so that
        // horizontal lines join across cells. For other characters it shows background.
        if (cellW == 9) dst[8] = (extend && (bits & 1)) ? fg : bg;
      }
    }
  }
}

// Returns the text page as UTF-8, one string per row without trailing spaces. A blank row stays as
// an empty string, so the index still equals the screen row.
std::vector<std::string> TextRows(const VideoState& v) {
  std::vector<std::string> rows;
  const int n = std::clamp(v.textRows, 1, 50);
  for (int r = 0; r < n; ++r) {
    // Every cell is a glyph, the bytes of CR, LF, TAB and FF included (a
    // tab written to the screen shows as a circle, not as a jump).
    std::string line;
    size_t end = 0;
    for (int c = 0; c < 80; ++c) {
      const uint8_t ch = v.text[r * 80 + c] & 0xFF;
      const char32_t u = ch == 0 ? U' ' : Cp437ToUnicode(ch);
      AppendUtf8(line, u);
      // Remembers the length in bytes, not columns, since one glyph may take several bytes in
      // UTF-8. Spaces after the last visible glyph lie beyond end and are cut off.
      if (u != U' ') end = line.size();
    }
    line.erase(end);
    rows.push_back(line);
  }
  return rows;
}

}  // namespace platform
