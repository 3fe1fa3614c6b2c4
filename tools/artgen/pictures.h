// The drawn pictures of the magazine reader.
#pragma once

#include "tools/artgen/canvas.h"

namespace artgen {

Canvas BackgroundTile();
Canvas SidePicture();
Canvas BottomPanel();
Canvas AboutPicture();
Canvas ViewIcon();
Canvas GoBackButton();
Canvas PrintButton();
Canvas PlayButton();
Canvas ScrollReference();

}  // namespace artgen
