// Packing pixel indices into the graphics layer's saved-image form and back:
// 16-bit width-1, 16-bit height-1 (little-endian), then per row the four bit
// planes, plane 3 first, ceil(w/8) bytes each (bit 7 = leftmost pixel), then
// two bytes of padding. Header-only so that every tool can share it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace imgconv {

// A picture as palette indices 0-15, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> index;
  uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
  uint8_t& at(int x, int y) { return index[static_cast<size_t>(y) * width + x]; }
};

inline size_t SavedImageSize(int width, int height) {
  size_t perPlane = (static_cast<size_t>(width) + 7) / 8;
  return 4 + perPlane * 4 * height + 2;
}

inline std::vector<uint8_t> Pack(const Pixels& p) {
  if (p.width < 1 || p.height < 1 || p.width > 65536 || p.height > 65536 ||
      p.index.size() != static_cast<size_t>(p.width) * p.height)
    throw std::invalid_argument("bad picture size");
  std::vector<uint8_t> out(SavedImageSize(p.width, p.height), 0);
  out[0] = static_cast<uint8_t>((p.width - 1) & 0xFF);
  out[1] = static_cast<uint8_t>((p.width - 1) >> 8);
  out[2] = static_cast<uint8_t>((p.height - 1) & 0xFF);
  out[3] = static_cast<uint8_t>((p.height - 1) >> 8);
  const size_t perPlane = (static_cast<size_t>(p.width) + 7) / 8;
  size_t pos = 4;
  for (int y = 0; y < p.height; ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      for (int x = 0; x < p.width; ++x) {
        if ((p.at(x, y) >> plane) & 1) out[pos + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      pos += perPlane;
    }
  }
  return out;
}

inline Pixels Unpack(const uint8_t* data, size_t size) {
  if (size < 6) throw std::invalid_argument("saved image too short");
  Pixels p;
  p.width = (data[0] | (data[1] << 8)) + 1;
  p.height = (data[2] | (data[3] << 8)) + 1;
  if (size < SavedImageSize(p.width, p.height)) throw std::invalid_argument("saved image truncated");
  p.index.assign(static_cast<size_t>(p.width) * p.height, 0);
  const size_t perPlane = (static_cast<size_t>(p.width) + 7) / 8;
  size_t pos = 4;
  for (int y = 0; y < p.height; ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      for (int x = 0; x < p.width; ++x) {
        if (data[pos + x / 8] & (0x80 >> (x % 8))) p.at(x, y) |= static_cast<uint8_t>(1 << plane);
      }
      pos += perPlane;
    }
  }
  return p;
}

inline Pixels Unpack(const std::vector<uint8_t>& image) { return Unpack(image.data(), image.size()); }

}  // namespace imgconv
