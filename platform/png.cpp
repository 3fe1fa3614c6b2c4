// PNG files through libpng, 8-bit RGB.
#include "platform/png.h"

#include <png.h>

#include "platform/host_file.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

// Encodes a frame as an 8-bit RGB PNG, into a file opened by path or into a writer the caller
// holds. Both overloads check the frame, create libpng's two structs, set the error jump, then
// write header, rows and end in that order. An error inside libpng lands back at setjmp, which
// frees the structs and returns false.
bool WritePng(const std::string& path, const Frame& frame) {
  // Widening before the multiplication keeps it from overflowing int; a 640x480 frame needs at
  // least 307200 pixels.
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
    return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(size_t(frame.width) * 3);
  // libpng reports errors by longjmp; nothing with a destructor is created
  // between here and the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* src = &frame.pixels[size_t(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) {
      // The cast keeps the low 8 bits: 0x123456 gives 0x12, 0x34, 0x56, and the top byte is
      // dropped.
      row[3 * x] = png_byte(src[x] >> 16);
      row[3 * x + 1] = png_byte(src[x] >> 8);
      row[3 * x + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing pushes out stdio's buffered bytes while a failure can still be returned; the
  // deleter's fclose result is lost.
  return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<HostFileWriter*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in WritePng, ending the encoding.
  if (!file->Write(data, length)) png_error(png, "write failed");
}

// Given a null flush function, libpng would use its own, which takes the io pointer for a FILE*.
void NoFlush(png_structp) {}

}  // namespace

bool WritePng(HostFileWriter& file, const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(size_t(frame.width) * 3);
  // As above: nothing with a destructor is made inside the longjmp's reach.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Makes &file the io pointer that WriteToFile casts back, so it must be set before the first
  // write.
  png_set_write_fn(png, &file, WriteToFile, NoFlush);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* src = &frame.pixels[size_t(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) {
      row[3 * x] = png_byte(src[x] >> 16);
      row[3 * x + 1] = png_byte(src[x] >> 8);
      row[3 * x + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.ok();
}

}  // namespace platform
