// The screen-shot viewer and its two PCX decoders.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace magazine {

// Shows the named pictures one after another on the whole screen; empty
// names are skipped. Brings the magazine's screen back afterwards.
void ShowScreenShots(const std::array<std::string, 15>& names);
// What a decoder did: 0 it drew the picture; a DOS error number when the
// file could not be opened; kPictureDeclined when it drew nothing of a file
// it opened (a 256-colour picture of a PCX version before 5 or without its
// palette, a 16-colour picture of a kind other than 9). A file cut short
// ends the program with a run-time error, as on the screen.
constexpr int kPictureDeclined = -1;
// 320x200x256 picture; the caller has set mode 13h.
int ShowPicture256(std::string_view fileName);
// 640x480x16 picture of the given kind (9); the caller has set the mode.
int ShowPicture16(int kind, std::string_view fileName);
// Sets video segment and Ctrl+Break checking for the run.
void InitPictures();

}  // namespace magazine
