// mkicons OUTDIR SIZE...: writes OUTDIR/scalable/apps/<program>.svg,
// OUTDIR/<N>x<N>/apps/<program>.png for both programs, and
// OUTDIR/window_icons.h, the 64x64 window icons as C++ arrays.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/icon.h"
#include "tools/icons/raster.h"

namespace {

// Writes to a .part file and renames it at the end, so a failed run leaves no half-written picture
// under the final name. px must hold size * size values of the form 0xAARRGGBB.
bool WritePng(const std::string& path, const std::vector<uint32_t>& px, int size) {
  std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this branch does the cleanup for a failure in
  // any png_ call below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(temp.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(size) * 4);
  // PNG wants the bytes as R, G, B, A while the pixel has alpha on top: 0x80FF2010 is stored as FF
  // 20 10 80.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 4 + 0] = static_cast<unsigned char>(p >> 16);
      row[static_cast<size_t>(x) * 4 + 1] = static_cast<unsigned char>(p >> 8);
      row[static_cast<size_t>(x) * 4 + 2] = static_cast<unsigned char>(p);
      row[static_cast<size_t>(x) * 4 + 3] = static_cast<unsigned char>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered data, so a full disk may show up only now. The result must be
  // known before the rename.
  bool ok = std::fclose(f) == 0;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkicons OUTDIR SIZE...\n");
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path out = argv[1];
  for (const char* program : {"veltmoor", "leafmere"}) {
    fs::create_directories(out / "scalable" / "apps");
    // The SVG does not depend on a size, so it is written once per program, outside the size loop.
    std::ofstream(out / "scalable" / "apps" / (std::string(program) + ".svg")) << platform::IconSvg(program);
    for (int i = 2; i < argc; ++i) {
      int size = std::atoi(argv[i]);
      fs::path dir = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      fs::create_directories(dir);
      if (!WritePng((dir / (std::string(program) + ".png")).string(), icons::IconPixels(program, size), size)) {
        std::fprintf(stderr, "mkicons: cannot write %s\n", (dir / (std::string(program) + ".png")).c_str());
        // Stops at the first failure; pictures already written stay in place.
        return 1;
      }
    }
  }
  // The window icons, compiled into the SDL backend.
  std::string header =
      "// Made by tools/icons/mkicons: the window icons, 64x64, 0xAARRGGBB.\n#pragma once\n#include <cstdint>\n";
  // The header is always made at 64, whichever sizes were asked for.
  for (const char* program : {"veltmoor", "leafmere"}) {
    header += std::string("inline constexpr uint32_t kWindowIcon_") + program + "[64 * 64] = {";
    int n = 0;
    for (uint32_t p : icons::IconPixels(program, 64)) {
      char b[32];
      // Each value brings its separator in front, with a line break before every eighth. The first
      // value, too, gets the comma and break; n is 1 by then, so b + 1 skips just the comma.
      std::snprintf(b, sizeof b, "%s0x%08X", n++ % 8 ? ", " : ",\n    ", p);
      header += n == 1 ? b + 1 : b;
    }
    header += "};\n";
  }
  std::string temp = (out / "window_icons.h.part").string();
  {
    // The inner block closes the stream before the rename. If the flush fails, an earlier
    // window_icons.h is left untouched.
    std::ofstream h(temp, std::ios::binary);
    h << header;
    if (!h.flush()) return 1;
  }
  fs::rename(temp, out / "window_icons.h");
  return 0;
}
