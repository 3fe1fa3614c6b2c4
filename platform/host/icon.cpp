// Icons in the programs' look: a raised tile of the toolkit's greys with
// black outline, the screen's 16 colours, no gradients. Drawn on a 64-unit
// grid; every shape is an axis-aligned rectangle or a polygon.
#include "platform/host/icon.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0xC7C7C7, kDark = 0x555555, kBlue = 0x0000AA,
                   kRed = 0xAA0000, kYellow = 0xFFFF55, kCyan = 0x00AAAA, kLightBlue = 0x5555FF;

// The bevelled tile every icon stands on.
void Tile(std::vector<IconShape>& s) {
  s.push_back({IconShape::Rect, kBlack, {2, 2, 60, 60}});
  s.push_back({IconShape::Rect, kWhite, {4, 4, 56, 56}});
  s.push_back({IconShape::Poly, kDark, {60, 4, 60, 60, 4, 60, 8, 56, 56, 56, 56, 8}});
  s.push_back({IconShape::Rect, kGrey, {8, 8, 48, 48}});
}

std::vector<IconShape> Magazine() {
  std::vector<IconShape> s;
  Tile(s);
  // A window: title bar, white page with a red heading and text lines.
  s.push_back({IconShape::Rect, kBlack, {12, 12, 40, 40}});
  s.push_back({IconShape::Rect, kBlue, {13, 13, 38, 7}});
  s.push_back({IconShape::Rect, kGrey, {14, 14, 5, 5}});
  s.push_back({IconShape::Rect, kWhite, {13, 21, 38, 30}});
  s.push_back({IconShape::Rect, kRed, {16, 24, 20, 3}});
  for (int i = 0; i < 5; ++i) s.push_back({IconShape::Rect, kDark, {16, 30.0 + 4 * i, i == 4 ? 18.0 : 30.0, 2}});
  // A screen shot in the corner.
  s.push_back({IconShape::Rect, kBlack, {34, 38, 14, 10}});
  s.push_back({IconShape::Rect, kLightBlue, {35, 39, 12, 5}});
  s.push_back({IconShape::Rect, kCyan, {35, 44, 12, 3}});
  s.push_back({IconShape::Rect, kYellow, {43, 40, 2, 2}});
  return s;
}

std::vector<IconShape> Book() {
  std::vector<IconShape> s;
  Tile(s);
  // An open book: two pages, a dark spine, lines of text, a red mark.
  s.push_back({IconShape::Poly, kBlack, {10, 18, 31, 14, 33, 14, 54, 18, 54, 50, 33, 46, 31, 46, 10, 50}});
  s.push_back({IconShape::Poly, kWhite, {12, 19, 31, 16, 31, 44, 12, 48}});
  s.push_back({IconShape::Poly, kWhite, {33, 16, 52, 19, 52, 48, 33, 44}});
  s.push_back({IconShape::Rect, kDark, {31, 15, 2, 31}});
  for (int i = 0; i < 5; ++i) {
    double y = 23 + 4.5 * i;
    s.push_back({IconShape::Rect, i == 0 ? kBlue : kDark, {15, y, 13, 1.6}});
    s.push_back({IconShape::Rect, kDark, {36, y, 13, 1.6}});
  }
  s.push_back({IconShape::Poly, kRed, {44, 15, 48, 15.7, 48, 26, 46, 24, 44, 26}});
  return s;
}

std::string Hex(uint32_t rgb) {
  char b[8];
  std::snprintf(b, sizeof b, "#%06X", rgb);
  return b;
}

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

}  // namespace

std::vector<IconShape> IconShapes(const std::string& programName) {
  return programName == "leafmere" ? Book() : Magazine();
}

std::string IconSvg(const std::string& programName) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\" "
      "shape-rendering=\"crispEdges\">\n";
  for (const IconShape& s : IconShapes(programName)) {
    if (s.kind == IconShape::Rect) {
      out += "  <rect x=\"" + Num(s.v[0]) + "\" y=\"" + Num(s.v[1]) + "\" width=\"" + Num(s.v[2]) + "\" height=\"" +
             Num(s.v[3]) + "\" fill=\"" + Hex(s.rgb) + "\"/>\n";
    } else {
      out += "  <polygon points=\"";
      for (size_t i = 0; i + 1 < s.v.size(); i += 2) out += (i ? " " : "") + Num(s.v[i]) + "," + Num(s.v[i + 1]);
      out += "\" fill=\"" + Hex(s.rgb) + "\"/>\n";
    }
  }
  return out + "</svg>\n";
}

}  // namespace platform
