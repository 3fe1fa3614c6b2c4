// PNG files of what the screen shows (screenshots, test dumps, font sheets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/video.h"

namespace platform {

// Encodes width x height 0xRRGGBB pixels as an RGB PNG, handing the bytes to
// take as they come; take returns false to stop. False when it could not be made.
bool EncodePng(const uint32_t* pixels, int width, int height, const std::function<bool(const uint8_t*, size_t)>& take);

bool WritePng(const std::string& path, const Frame& frame);

class HostFileWriter;
// Into an open writer; false when the PNG could not be made or a write
// failed (file.why() then says why). The caller commits the file.
bool WritePng(HostFileWriter& file, const Frame& frame);

}  // namespace platform
