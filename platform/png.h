// PNG files of what the screen shows (screenshots, test dumps, font sheets).
#pragma once

#include <string>

#include "platform/video.h"

namespace platform {

bool WritePng(const std::string& path, const Frame& frame);

class HostFileWriter;
// Into an open writer; false when the PNG could not be made or a write
// failed (file.why() then says why). The caller commits the file.
bool WritePng(HostFileWriter& file, const Frame& frame);

}  // namespace platform
