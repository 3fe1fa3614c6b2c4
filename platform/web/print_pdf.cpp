// The browser's PDF part (print-pdf.js/.wasm): the desktop's drawing
// (platform/pdf/pdf_draw.h) in a FreeType face of the font file the page
// fetched beside it. The page loads it at the first PDF print job and
// passes jobs in as bytes (print_job.h).
#include <cairo-ft.h>
#include <emscripten.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/pdf/pdf_draw.h"
#include "platform/web/print_job.h"

namespace {

FT_Library library = nullptr;
FT_Face ftFace = nullptr;
cairo_font_face_t* face = nullptr;
std::vector<unsigned char> fontFile;  // FreeType reads the face from it while it lives
std::string output;
std::string why;

bool Append(void* closure, const unsigned char* data, unsigned length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return true;
}

}  // namespace

extern "C" {

// Takes the font file (a copy); 1 when it is a face FreeType can draw.
EMSCRIPTEN_KEEPALIVE int ors_pdf_font(const unsigned char* data, int length) {
  if (face) return 1;
  if (!library && FT_Init_FreeType(&library) != 0) {
    why = "FreeType could not start";
    return 0;
  }
  fontFile.assign(data, data + (length > 0 ? length : 0));
  if (FT_New_Memory_Face(library, fontFile.data(), static_cast<FT_Long>(fontFile.size()), 0, &ftFace) != 0) {
    why = "the printer's font is not a font FreeType reads";
    fontFile.clear();
    return 0;
  }
  face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    why = "cairo could not take the printer's font";
    return 0;
  }
  return 1;
}

// Draws one job; 1 with the PDF in ors_pdf_output, or 0 with ors_pdf_why.
EMSCRIPTEN_KEEPALIVE int ors_pdf_render(const char* data, int length) {
  output.clear();
  if (!face) {
    why = "no printer's font";
    return 0;
  }
  platform::web::DecodedPrintJob decoded;
  if (!platform::web::DecodePrintJob(std::string_view(data, length > 0 ? length : 0), decoded, why)) return 0;
  decoded.job.write = Append;
  decoded.job.closure = &output;
  if (platform::pdf::Draw(decoded.job, face)) return 1;
  output.clear();
  why = "the PDF could not be made";
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* ors_pdf_output() { return output.data(); }
EMSCRIPTEN_KEEPALIVE int ors_pdf_output_size() { return static_cast<int>(output.size()); }
EMSCRIPTEN_KEEPALIVE const char* ors_pdf_why() { return why.c_str(); }

}  // extern "C"
