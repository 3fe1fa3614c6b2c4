// Pictures built into the programs, in the saved-image form of the graphics
// layer (drawn by a plain copy). Authored as text art in images/*.txt.
#pragma once

#include "platform/graph.h"

namespace images {
using platform::graph::Image;

// veltmoor
const Image& BackgroundTile();   // 32x32 welcome-screen tile
const Image& SidePicture();      // 98x360
const Image& BottomPanel();      // 254x49: Exit, the music panel's controls, About
const Image& AboutPicture();     // 308x272, with its Go Back button
const Image& ViewIcon();         // 63x39
const Image& GoBackButton();     // 63x39
const Image& PrintButton();      // 63x39
const Image& PlayButton();       // 63x39
const Image& ScrollReference();  // 41x57: the scroll test's expected result

// leafmere
const Image& PrintIcon();  // 32x32 each
const Image& CalcIcon();
const Image& BookIcon();
const Image& HelpIcon();
const Image& QuitIcon();
const Image& ArrowUpRaised();  // 15x15 each
const Image& ArrowUpPressed();
const Image& ArrowDownRaised();
const Image& ArrowDownPressed();

}  // namespace images
