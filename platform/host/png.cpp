// PNG files through libpng, 8-bit RGB.
#include "platform/host/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host/host_file.h"

namespace platform {

namespace {

// Encodes frames as 8-bit RGB PNG and hands the bytes to a callback, so one encoder serves both a
// stdio file and a HostFileWriter. Both WritePng forms check the frame, then call EncodePng with a
// lambda that writes to their file. libpng reaches that lambda through Sink and WriteToSink, and a
// refused write travels back as a libpng error to the setjmp in EncodePng.
struct Sink {
  const std::function<bool(const uint8_t*, size_t)>* take;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in EncodePng, which then returns false.
  if (!(*sink->take)(data, length)) png_error(png, "write failed");
}

// Flushing is left to whoever owns the file.
void NoFlush(png_structp) {}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, const std::function<bool(const uint8_t*, size_t)>& take) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(size_t(width) * 3);
  Sink sink{&take};
  // libpng reports errors by longjmp; nothing with a destructor is created
  // between here and the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, WriteToSink, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = &pixels[size_t(y) * size_t(width)];
    for (int x = 0; x < width; ++x) {
      // The cast to a byte keeps the low eight bits: 0x123456 gives 0x12, 0x34, 0x56.
      row[3 * x] = png_byte(src[x] >> 16);
      row[3 * x + 1] = png_byte(src[x] >> 8);
      row[3 * x + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {

// A buffer longer than width x height passes; a shorter one would let EncodePng read past its end.
bool WholeFrame(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.pixels.size() >= size_t(frame.width) * size_t(frame.height);
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame) {
  if (!WholeFrame(frame)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  FILE* f = file.get();
  bool ok = EncodePng(frame.pixels.data(), frame.width, frame.height,
                      [f](const uint8_t* data, size_t n) { return std::fwrite(data, 1, n, f) == n; });
  // fwrite may only fill the stdio buffer, so a full disk can first show up in the fflush.
  return ok && std::fflush(f) == 0 && !std::ferror(f);
}

bool WritePng(HostFileWriter& file, const Frame& frame) {
  if (!WholeFrame(frame)) return false;
  return EncodePng(frame.pixels.data(), frame.width, frame.height,
                   [&file](const uint8_t* data, size_t n) { return file.Write(data, n); }) &&
         file.ok();
}

}  // namespace platform
