/*
 * Builds complete PCX files in memory: a 128-byte header, run-length coded pixel data and, for 256
 * colours, a palette at the end. Write256 codes its pixels as they are, while Write16 first splits
 * the indices into bit planes. Both hand the bytes to Encode, either in one call or line part by
 * line part as the options say.
 */
#include "tools/pcx/pcx_writer.h"

#include <stdexcept>

namespace pcx {
namespace {

// Low byte first; the vector must already reach at + 1.
void Word(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint8_t> Header(int width, int height, int bitsPerPixel, int planes, int bytesPerLine,
                            const uint8_t* palette16) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 0x0A;  // manufacturer
  h[1] = 5;     // version
  h[2] = 1;     // run-length coding
  h[3] = static_cast<uint8_t>(bitsPerPixel);
  Word(h, 4, 0);
  Word(h, 6, 0);
  // The window's corners are inclusive, so a width of 320 is stored as 319.
  Word(h, 8, width - 1);
  Word(h, 10, height - 1);
  Word(h, 12, 72);
  Word(h, 14, 72);
  // Null leaves these 48 bytes zero, as for 256 colours, whose palette follows the pixels.
  if (palette16)
    for (int i = 0; i < 48; ++i) h[16 + i] = palette16[i];
  h[65] = static_cast<uint8_t>(planes);
  Word(h, 66, bytesPerLine);
  Word(h, 68, 1);  // colour palette
  return h;
}

}  // namespace

void Encode(const uint8_t* data, size_t size, int maxRun, std::vector<uint8_t>& out) {
  // The count has only the low six bits of its byte, so 63 is the most it can hold.
  if (maxRun < 1 || maxRun > 63) throw std::invalid_argument("run length out of 1-63");
  size_t i = 0;
  while (i < size) {
    uint8_t value = data[i];
    size_t run = 1;
    while (i + run < size && data[i + run] == value && run < static_cast<size_t>(maxRun)) ++run;
    // A lone byte of C0h or more would read as a count, so it gets a count of 1. In hex, 05 05 05
    // C1 07 becomes C3 05 C1 C1 07.
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(value);
    i += run;
  }
}

std::vector<uint8_t> Write256(const std::vector<uint8_t>& pixels, const std::array<uint8_t, 768>& palette,
                              const Options& options) {
  const int W = 320, H = 200;
  if (pixels.size() != static_cast<size_t>(W) * H) throw std::invalid_argument("a 256-colour picture is 320x200");
  std::vector<uint8_t> out = Header(W, H, 8, 1, W, nullptr);
  // With maxRun 63, a one-colour picture takes 2032 bytes as one stream but 2400 line by line,
  // since each line ends with a short run.
  if (options.runsCrossLines) {
    Encode(pixels.data(), pixels.size(), options.maxRun, out);
  } else {
    for (int y = 0; y < H; ++y) Encode(pixels.data() + static_cast<size_t>(y) * W, W, options.maxRun, out);
  }
  // The marker and palette are appended uncoded, so they fill exactly the last 769 bytes.
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

std::vector<uint8_t> Write16(const std::vector<uint8_t>& indices, const std::array<uint8_t, 48>& headerPalette,
                             const Options& options) {
  const int W = 640, H = 480, BPL = 80;
  if (indices.size() != static_cast<size_t>(W) * H) throw std::invalid_argument("a 16-colour picture is 640x480");
  std::vector<uint8_t> out = Header(W, H, 1, 4, BPL, headerPalette.data());
  // Per line: plane 0 first, plane 3 last, bit 7 = leftmost pixel.
  std::vector<uint8_t> planar(static_cast<size_t>(H) * 4 * BPL, 0);
  for (int y = 0; y < H; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t* line = planar.data() + (static_cast<size_t>(y) * 4 + plane) * BPL;
      for (int x = 0; x < W; ++x)
        if ((indices[static_cast<size_t>(y) * W + x] >> plane) & 1)
          line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  if (options.runsCrossLines) {
    Encode(planar.data(), planar.size(), options.maxRun, out);
  } else {
    for (size_t part = 0; part < static_cast<size_t>(H) * 4; ++part)
      Encode(planar.data() + part * BPL, BPL, options.maxRun, out);
  }
  return out;
}

std::array<uint8_t, 48> StandardPalette16() {
  static const int ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                 {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::array<uint8_t, 48> p{};
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) p[i * 3 + k] = static_cast<uint8_t>(ega[i][k] * 255 / 63);
  return p;
}

}  // namespace pcx
