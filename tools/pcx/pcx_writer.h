// PCX pictures of the two kinds the magazine's screen-shot viewer shows:
// 256 colours at 320x200 (one byte per pixel, palette trailer 0Ch + 768
// bytes) and 16 colours at 640x480 (four bit planes per line, 80 bytes each).
// Both version 5, run-length coded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcx {

struct Options {
  // Code the picture as one stream, so runs go on across the end of a plane
  // part and of a line (as some real encoders do). Otherwise every plane part
  // of every line is coded on its own, as the format recommends.
  bool runsCrossLines = false;
  // Longest run to write (1-63).
  int maxRun = 63;
};

// pixels: 320*200 bytes, row by row. palette: 256 colours of red, green,
// blue, 0-255 each.
std::vector<uint8_t> Write256(const std::vector<uint8_t>& pixels, const std::array<uint8_t, 768>& palette,
                              const Options& options = {});

// indices: 640*480 palette indices 0-15, row by row. headerPalette: the 16
// colours of the header (red, green, blue, 0-255).
std::vector<uint8_t> Write16(const std::vector<uint8_t>& indices, const std::array<uint8_t, 48>& headerPalette,
                             const Options& options = {});

// Run-length codes bytes as the format defines: runs of 2-63 equal bytes,
// and any byte of C0h or more, as a count byte C0h+n followed by the value.
void Encode(const uint8_t* data, size_t size, int maxRun, std::vector<uint8_t>& out);

// The standard 16-colour palette in 0-255 units (for headers and previews).
std::array<uint8_t, 48> StandardPalette16();

}  // namespace pcx
