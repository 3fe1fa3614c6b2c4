// The screen-shot viewer and its two PCX decoders.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace magazine {

// Shows the named pictures one after another on the whole screen; empty
// names are skipped. Brings the magazine's screen back afterwards.
void ShowScreenShots(const std::array<std::string, 15>& names);
// 320x200x256 picture; the caller has set mode 13h.
void ShowPicture256(std::string_view fileName);
// 640x480x16 picture of the given kind (9); the caller has set the mode.
void ShowPicture16(int kind, std::string_view fileName);
// Sets video segment and Ctrl+Break checking for the run.
void InitPictures();

}  // namespace magazine
