// The icons' shapes drawn as size x size pixels, 0xAARRGGBB, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/icon.h"

namespace icons {

std::vector<uint32_t> IconPixels(const std::string& programName, int size);

}  // namespace icons
