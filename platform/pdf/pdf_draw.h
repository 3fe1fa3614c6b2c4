// A print job's pages drawn as PDF with cairo: the drawing of the desktop's
// pdf module and of the browser's PDF part, which differ only in the face.
#pragma once

#include <cairo.h>

#include "platform/host/modules/pdf_table.h"

namespace platform::pdf {

// True when the whole PDF was written. A null face draws with cairo's toy
// face of job.font (the system's fonts, through fontconfig).
bool Draw(const Job& job, cairo_font_face_t* face);

}  // namespace platform::pdf
