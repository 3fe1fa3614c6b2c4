// Renders the built-in pictures to PNG files for looking at them: each alone
// at 1x and magnified, and mock-ups of where they sit on the welcome screen.
//   imgpreview OUTPUT_DIR
#include <png.h>

#include <array>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "images/images.h"
#include "tools/imgconv/saved_image.h"

namespace {

// The 16 entries as the programs show them after start-up (0-63 DAC units).
const std::array<std::array<int, 3>, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 21},
    {42, 0, 42},
    {42, 42, 0},
    {49, 49, 49},
    {20, 20, 20},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// Indices are looked up in kPalette, so each must be 0-15. Returns false when the file can't be
// opened or libpng reports an error; an existing file is overwritten.
bool WritePng(const std::string& path, const imgconv::Pixels& p, int scale) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero value, so this has to be set up
  // before the calls below; the branch then frees both structs and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, p.width * scale, p.height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(p.width) * scale * 3);
  for (int y = 0; y < p.height * scale; ++y) {
    for (int x = 0; x < p.width * scale; ++x) {
      // Dividing by the scale repeats each source pixel in both directions: at scale 8, output
      // columns 0-7 read source column 0.
      const auto& c = kPalette[p.at(x / scale, y / scale)];
      // Stretches 0-63 DAC units to 0-255, rounding down: 42 gives 170, 49 gives 198 and 63 gives
      // 255.
      for (int k = 0; k < 3; ++k) row[x * 3 + k] = static_cast<png_byte>(c[k] * 255 / 63);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// Copies index 0 like the others, so nothing is transparent. Pixels past the right or bottom edge
// are dropped, but x0 and y0 must not be negative.
void Put(imgconv::Pixels& screen, const images::Image& image, int x0, int y0) {
  imgconv::Pixels p = imgconv::Unpack(image);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (x0 + x < screen.width && y0 + y < screen.height) screen.at(x0 + x, y0 + y) = p.at(x, y);
}

// Both corners are included, so 20 to 617 paints 598 columns. There is no clipping: the rectangle
// must lie inside the picture.
void Fill(imgconv::Pixels& s, int x1, int y1, int x2, int y2, uint8_t c) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) s.at(x, y) = c;
}

// Light at the top and left with dark at the bottom and right looks raised; sunken swaps them. The
// top right and bottom left corner pixels get neither colour and keep what was there.
void Raised(imgconv::Pixels& s, int x1, int y1, int x2, int y2, bool sunken = false) {
  uint8_t light = sunken ? 8 : 15, dark = sunken ? 15 : 8;
  for (int x = x1; x < x2; ++x) s.at(x, y1) = light;
  for (int y = y1; y < y2; ++y) s.at(x1, y) = light;
  for (int x = x1 + 1; x <= x2; ++x) s.at(x, y2) = dark;
  for (int y = y1 + 1; y <= y2; ++y) s.at(x2, y) = dark;
}

}  // namespace

// The output directory must already exist; otherwise the writes fail and the result is 1.
int Run(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: imgpreview OUTPUT_DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  struct Entry {
    const char* name;
    const images::Image& (*get)();
    int scale;
  };
  const Entry entries[] = {
      {"BackgroundTile", images::BackgroundTile, 8},
      {"SidePicture", images::SidePicture, 2},
      {"BottomPanel", images::BottomPanel, 4},
      {"AboutPicture", images::AboutPicture, 2},
      {"ViewIcon", images::ViewIcon, 6},
      {"GoBackButton", images::GoBackButton, 6},
      {"PrintButton", images::PrintButton, 6},
      {"PlayButton", images::PlayButton, 6},
      {"ScrollReference", images::ScrollReference, 6},
      {"PrintIcon", images::PrintIcon, 8},
      {"CalcIcon", images::CalcIcon, 8},
      {"BookIcon", images::BookIcon, 8},
      {"HelpIcon", images::HelpIcon, 8},
      {"QuitIcon", images::QuitIcon, 8},
      {"ArrowUpRaised", images::ArrowUpRaised, 12},
      {"ArrowUpPressed", images::ArrowUpPressed, 12},
      {"ArrowDownRaised", images::ArrowDownRaised, 12},
      {"ArrowDownPressed", images::ArrowDownPressed, 12},
  };
  bool ok = true;
  for (const Entry& e : entries) {
    imgconv::Pixels p = imgconv::Unpack(e.get());
    // The &= calls WritePng whatever ok holds, so one failure doesn't stop the later pictures but
    // still reaches the exit code.
    ok &= WritePng(dir + "/" + e.name + ".png", p, 1);
    ok &= WritePng(dir + "/" + e.name + "_x" + std::to_string(e.scale) + ".png", p, e.scale);
  }
  // The welcome screen as the magazine paints it.
  imgconv::Pixels screen{640, 480, std::vector<uint8_t>(640 * 480, 0)};
  Fill(screen, 20, 20, 617, 452, 7);
  Raised(screen, 20, 20, 617, 452);
  // Later drawing covers earlier, so the tiles come after the grey and before the panels. They
  // step 33 pixels from 23, the last starting at 584, 419.
  for (int i = 0; i < 18; ++i)
    for (int j = 0; j < 13; ++j) Put(screen, images::BackgroundTile(), 23 + 33 * i, 23 + 33 * j);
  Fill(screen, 188, 386, 458, 445, 7);
  Raised(screen, 188, 386, 458, 445);
  Put(screen, images::BottomPanel(), 195, 390);
  Fill(screen, 38, 50, 139, 413, 7);
  Raised(screen, 38, 50, 139, 413, true);
  Put(screen, images::SidePicture(), 40, 52);
  ok &= WritePng(dir + "/welcome_screen.png", screen, 1);
  // The About box over it, and the screen with both for scale.
  Fill(screen, 159, 66, 483, 380, 7);
  // This goes onto the same screen, so welcome_screen.png has to be written before it.
  Put(screen, images::AboutPicture(), 167, 97);
  ok &= WritePng(dir + "/about_screen.png", screen, 1);
  // leafmere's icon bar: tiles on the grey screen.
  imgconv::Pixels bar{260, 60, std::vector<uint8_t>(260 * 60, 7)};
  const images::Image& (*icons[])() = {images::PrintIcon, images::CalcIcon, images::BookIcon, images::HelpIcon,
                                       images::QuitIcon};
  for (int i = 0; i < 5; ++i) {
    int x = 10 + 48 * i, y = 10;
    // The frame starts 4 pixels outside the icon's corner and is 40 pixels square; the step of 48
    // leaves 8 between frames.
    Raised(bar, x - 4, y - 4, x + 35, y + 35);
    Put(bar, icons[i](), x, y);
  }
  ok &= WritePng(dir + "/icon_bar_x3.png", bar, 1);
  // Three times the size each way needs nine times the pixels: 780 by 180 is 140400.
  imgconv::Pixels big{bar.width * 3, bar.height * 3, std::vector<uint8_t>(bar.width * 9 * bar.height)};
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) big.at(x, y) = bar.at(x / 3, y / 3);
  ok &= WritePng(dir + "/icon_bar_x3.png", big, 1);
  if (!ok) std::cerr << "imgpreview: could not write every picture\n";
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "imgpreview: " << e.what() << "\n";
    return 1;
  }
}
