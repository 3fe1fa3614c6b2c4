// The drawing of a print job's pages (pdf_draw.h).
#include "platform/pdf/pdf_draw.h"

#include <cairo-pdf.h>

namespace platform::pdf {

namespace {

// Streams a job's text pages out as a PDF. Draw walks job.lines with one pointer that runs on
// across pages, while cairo hands the encoded bytes to Write. A false from the job's callback
// becomes cairo's write error, which stays on the surface and makes Draw return false.
cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
  const auto* job = static_cast<const Job*>(closure);
  return job->write(job->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool Draw(const Job& job, cairo_font_face_t* face) {
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Write, const_cast<Job*>(&job), job.width, job.height);
  cairo_t* cr = cairo_create(surface);
  if (face)
    cairo_set_font_face(cr, face);
  else
    cairo_select_font_face(cr, job.font, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, job.fontSize);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const char* const* line = job.lines;
  for (size_t p = 0; p < job.pageCount; ++p) {
    for (size_t i = 0; i < job.linesPerPage[p]; ++i, ++line) {
      if (!**line) continue;
      cairo_move_to(cr, job.margin, job.margin + static_cast<double>(i) * job.lineHeight + fe.ascent);
      cairo_show_text(cr, *line);
    }
    cairo_show_page(cr);
  }
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing can still call Write, so the surface's status counts only after it.
  cairo_surface_finish(surface);
  const bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace platform::pdf
