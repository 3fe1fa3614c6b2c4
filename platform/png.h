// PNG files of what the screen shows (screenshots, test dumps, font sheets).
#pragma once

#include <string>

#include "platform/video.h"

namespace platform {

bool WritePng(const std::string& path, const Frame& frame);

}  // namespace platform
