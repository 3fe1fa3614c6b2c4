// Every kind of video write marks the rows of the shown frame it changed,
// and nothing else, so the backend redraws only those.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "tests/platform/on_machine.h"

namespace platform {
namespace {

namespace gr = graph;

// Pairs one write with the inclusive pixel rows it must mark. The tests take the marks left by
// setting the mode, run the write, then take the range again, so what they see comes from the
// write alone.
struct Case {
  const char* what;
  int mode;  // set (and the rows taken) before the write
  std::function<void()> write;
  int first, last;
};

TEST(DirtyRows, EachKindOfWriteMarksItsRows) {
  // The header holds width and height less one: 20 and 9 mean 21 by 10 pixels, so a put at row 200
  // ends at row 209.
  static const gr::Image kImage = [] {
    gr::Image img(gr::ImageSize(0, 0, 20, 9));
    img[0] = 20;
    img[2] = 9;
    return img;
  }();
  // Offsets turn into rows by the bytes per row, 80 in mode 0x12 and 320 in mode 0x13. Two bytes
  // from 80 * 10 + 79 are the last of row 10 and the first of row 11. From 65535 the second byte
  // wraps to offset 0, and the whole frame is expected.
  const Case cases[] = {
      {"pixel", 0x12, [] { gr::PutPixel(10, 100, 4); }, 100, 100},
      {"bar", 0x12, [] { gr::Bar(5, 50, 600, 60); }, 50, 60},
      {"bar clipped", 0x12, [] { gr::Bar(0, 470, 10, 900); }, 470, 479},
      {"line", 0x12, [] { gr::Line(0, 30, 639, 35); }, 30, 35},
      {"rectangle", 0x12, [] { gr::Rectangle(10, 200, 50, 260); }, 200, 260},
      {"circle", 0x12, [] { gr::Circle(100, 100, 10); }, 90, 110},
      {"text", 0x12, [] { gr::OutTextXY(0, 300, "\xDB"); }, 300, 307},
      {"all palette", 0x12, [] { gr::SetAllPalette(gr::DefaultPalette()); }, 0, 479},
      {"put copy", 0x12, [] { gr::PutImage(3, 200, kImage, gr::PutMode::Copy); }, 200, 209},
      {"put xor", 0x12, [] { gr::PutImage(3, 200, kImage, gr::PutMode::Xor); }, 200, 209},
      {"put or", 0x12, [] { gr::PutImage(3, 200, kImage, gr::PutMode::Or); }, 200, 209},
      {"put and", 0x12, [] { gr::PutImage(3, 200, kImage, gr::PutMode::And); }, 200, 209},
      {"put not", 0x12, [] { gr::PutImage(3, 200, kImage, gr::PutMode::Not); }, 200, 209},
      {"put clipped at the bottom", 0x12, [] { gr::PutImage(3, 475, kImage, gr::PutMode::Copy); }, 475, 479},
      {"poke", 0x12, [] { VideoPoke(80 * 7 + 3, 0xFF); }, 7, 7},
      {"fill", 0x12, [] { VideoFill(80 * 10 + 79, 0xFF, 2); }, 10, 11},
      {"write", 0x12,
       [] {
         static const uint8_t d[81] = {};
         VideoWrite(80 * 20, d, 81);
       },
       20, 21},
      {"fill wrapping the segment", 0x12, [] { VideoFill(65535, 0xFF, 2); }, 0, 479},
      {"poke in mode 13h", 0x13, [] { VideoPoke(320 * 5 + 10, 9); }, 5, 5},
      {"BIOS scroll, 8x8 cells", 0x12,
       [] {
         // Cells are now 8 pixels high, so text rows 2 to 4 cover 2 * 8 = 16 to 4 * 8 + 7 = 39.
         // The next entry counts on its mode set to bring 16-pixel cells back.
         BiosSelectRom8x8(2);
         BiosScrollUp(1, 0, 2, 0, 4, 79);
       },
       16, 39},
      {"BIOS scroll, 16-pixel cells", 0x12, [] { BiosScrollDown(1, 0, 1, 0, 1, 10); }, 16, 31},
      {"BIOS scroll in mode 13h", 0x13, [] { BiosScrollUp(1, 0, 3, 0, 3, 39); }, 24, 31},
      {"text cell", 3, [] { con::PutDirect(1, 3, "x"); }, 32, 47},
      {"text running on", 3, [] { con::PutDirect(80, 3, "xy"); }, 32, 63},
      {"text written at the cursor", 3,
       [] {
         con::GotoXY(5, 10);
         con::Write("ab");
       },
       144, 159},
      {"text scrolled at the bottom", 3,
       [] {
         // The line end on the last row scrolls the screen, so all 400 rows change and not just
         // 384 to 399.
         con::GotoXY(1, 25);
         con::WriteLine("a");
       },
       0, 399},
      {"text 50 rows", -50, [] { con::PutDirect(1, 50, "x"); }, 392, 399},
      {"palette entry", 0x12, [] { gr::SetPaletteEntry(3, 20); }, 0, 479},
      {"DAC register", 0x12, [] { BiosSetDacRegister(5, 1, 2, 3); }, 0, 479},
      {"DAC block", 0x13,
       [] {
         static const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
         BiosLoadDacBlock(10, 2, rgb);
       },
       0, 199},
      {"mode set", 0x12, [] { BiosSetMode(3); }, 0, 399},
      {"graphics cleared", 0x12, [] { gr::ClearScreen(); }, 0, 479},
  };
  OnMachine([&](Machine& m) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // -50 is a marker for the 50-row text screen, whose last row is 49 * 8 = 392 to 399.
      if (c.mode == -50)
        BiosSetText8x8();
      else
        BiosSetMode(c.mode);
      // Setting a mode marks the whole frame; left untaken, that would hide the rows of the write.
      vga::TakeDirtyRows(m.video);
      EXPECT_TRUE(vga::TakeDirtyRows(m.video).empty());
      c.write();
      RowRange r = vga::TakeDirtyRows(m.video);
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.last, c.last);
      EXPECT_TRUE(vga::TakeDirtyRows(m.video).empty()) << "taking clears them";
    }
  });
}

TEST(DirtyRows, WritesAddUpToOneRangeUntilTaken) {
  OnMachine([](Machine& m) {
    BiosSetMode(0x12);
    vga::TakeDirtyRows(m.video);
    // Row 20 must lower the start without losing the end at 300, and row 100 lies inside and moves
    // neither.
    gr::PutPixel(1, 300, 2);
    gr::PutPixel(1, 20, 2);
    gr::PutPixel(1, 100, 2);
    RowRange r = vga::TakeDirtyRows(m.video);
    EXPECT_EQ(r.first, 20);
    EXPECT_EQ(r.last, 300);
  });
}

}  // namespace
}  // namespace platform
