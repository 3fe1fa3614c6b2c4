// The programs' own icons, drawn from one table of shapes: as SVG for the
// desktop; tools/icons draws them as pixels (the PNG sizes of the icon
// theme, and the window icon compiled into the programs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One filled shape on the icons' 64-unit grid.
struct IconShape {
  enum Kind { Rect, Poly } kind;
  uint32_t rgb;
  std::vector<double> v;  // Rect: x, y, w, h; Poly: x0, y0, x1, y1, ...
};

// "veltmoor" (a magazine page on a bevelled tile) or "leafmere" (an open
// book); anything else gets the magazine's.
std::vector<IconShape> IconShapes(const std::string& programName);
std::string IconSvg(const std::string& programName);

}  // namespace platform
