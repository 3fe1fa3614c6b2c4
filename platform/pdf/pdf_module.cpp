// The "pdf" module: print jobs drawn as PDF pages with cairo.
#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/pdf_module.h"

namespace {

struct Stream {
  const platform::pdf::Job* job;
};

cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
  const auto* job = static_cast<Stream*>(closure)->job;
  return job->write(job->closure, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool Render(const platform::pdf::Job& job) {
  Stream stream{&job};
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Write, &stream, job.width, job.height);
  cairo_t* cr = cairo_create(surface);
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
  cairo_surface_finish(surface);
  const bool ok = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

const platform::pdf::Table kTable{platform::pdf::kVersion, Render};

}  // namespace

extern "C" __attribute__((visibility("default"))) const void* ors_module_pdf() { return &kTable; }
