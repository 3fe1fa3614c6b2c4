// The start-up test of the BIOS line scroll that the viewer relies on.
#include <algorithm>

#include "images/images.h"
#include "magazine/magazine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace gr = platform::graph;

namespace {

constexpr int kWordX = 24, kFirstWordY = 240, kWordPitch = 8;
constexpr const char* kWords[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven"};
constexpr int kAreaX1 = 24, kAreaY1 = 240, kAreaX2 = 64, kAreaY2 = 296;
constexpr int kReferenceX = 200;

}  // namespace

bool TestBiosScroll() {
  // Drawn in colour 15 made black, so the reader sees nothing of it.
  gr::SetPaletteEntry(15, 0);
  toolkit::HidePointer();
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 0);
  gr::SetColour(15);
  int y = kFirstWordY;
  for (const char* word : kWords) {
    gr::OutTextXY(kWordX, y, word);
    y += kWordPitch;
  }

  // One line down in the window of cells rows 32-34, columns 3-7.
  platform::BiosSelectRom8x8(0x2B);
  platform::BiosScrollDown(1, 0x0F, 32, 3, 34, 7);

  gr::Image scrolled = gr::CaptureImage(kAreaX1, kAreaY1, kAreaX2, kAreaY2);
  gr::PutImage(kReferenceX, kAreaY1, images::ScrollReference(), gr::PutMode::Copy);
  gr::Image expected = gr::CaptureImage(kReferenceX, kAreaY1, kReferenceX + (kAreaX2 - kAreaX1), kAreaY2);

  // The last two bytes are padding.
  bool same = scrolled.size() == expected.size() && scrolled.size() >= 2 &&
              std::equal(scrolled.begin(), scrolled.end() - 2, expected.begin());

  gr::SetFillColour(0);
  gr::Bar(0, 0, 639, 479);
  gr::SetFillColour(7);
  gr::SetPaletteEntry(15, 63);
  return same;
}

}  // namespace magazine
