// SCRLWIN.VGA: the magazine's four 15x15 scroll-arrow images one after the
// other in the saved-image form (126 bytes each, 504 in all), in the order
// up pressed, up normal, down pressed, down normal.
#pragma once

#include <cstdint>
#include <vector>

namespace scrlwin {

std::vector<uint8_t> ArrowFile();

}  // namespace scrlwin
