// The icons as pixels, drawn with cairo at build time, so that the programs
// themselves never load cairo for their window icon.
#include <cairo.h>

#include <algorithm>

#include "tools/icons/raster.h"

namespace icons {

std::vector<uint32_t> IconPixels(const std::string& programName, int size) {
  std::vector<uint32_t> px(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 64.0, size / 64.0);
  for (const platform::IconShape& s : platform::IconShapes(programName)) {
    cairo_set_source_rgb(cr, ((s.rgb >> 16) & 255) / 255.0, ((s.rgb >> 8) & 255) / 255.0, (s.rgb & 255) / 255.0);
    if (s.kind == platform::IconShape::Rect) {
      cairo_rectangle(cr, s.v[0], s.v[1], s.v[2], s.v[3]);
    } else {
      cairo_move_to(cr, s.v[0], s.v[1]);
      for (size_t i = 2; i + 1 < s.v.size(); i += 2) cairo_line_to(cr, s.v[i], s.v[i + 1]);
      cairo_close_path(cr);
    }
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Cairo's ARGB32 is premultiplied; our shapes are opaque or absent
      // except at antialiased edges, so undo it for straight alpha.
      uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      uint32_t a = p >> 24;
      if (a != 0 && a != 255) {
        auto un = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
        p = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
      }
      px[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] = p;
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return px;
}

}  // namespace icons
