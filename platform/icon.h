// The programs' own icons, drawn from one table of shapes: as SVG for the
// desktop, as pixels for the window and the PNG sizes of the icon theme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// "veltmoor" (a magazine page on a bevelled tile) or "leafmere" (an open
// book); anything else gets the magazine's.
std::string IconSvg(const std::string& programName);
// size x size pixels, 0xAARRGGBB, rows top to bottom.
std::vector<uint32_t> IconPixels(const std::string& programName, int size);

}  // namespace platform
