// The graphics layer: start and close, the primitives, text, the palette,
// and saved images with their byte layout, put modes and clipping.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/font_bitmap_data.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "tests/platform/on_machine.h"

namespace platform {
namespace {

using namespace graph;

// Runs body on a machine already started in 640x480 graphics with 16 colours. The tests draw
// through the free functions of the graphics layer and check by reading pixels back, by comparing
// captured images, or by looking into m.video. A failed start leaves the inner function at the
// assertion, so body is not run on a text screen.
void OnGraphics(const std::function<void(Machine&)>& body) {
  OnMachine([&](Machine& m) {
    ASSERT_EQ(StartGraphics(Adapter::VGA, 2), 0);
    body(m);
  });
}

// A pattern using every colour, different in every pixel of a 40x20 area.
int PatternColour(int x, int y) { return (x * 7 + y * 3 + x * y) & 15; }
// Colours depend on the place inside the area, not on the screen, so a copy put elsewhere can be
// checked with the same x and y. At (2, 3) it is 14 + 9 + 6 = 29, and 29 & 15 = 13.
void DrawPattern(int x0, int y0, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutPixel(x0 + x, y0 + y, PatternColour(x, y));
}

TEST(Graphics, DetectionStartAndClose) {
  struct Case {
    const char* adapter;
    Adapter detected;
    int mode;
    bool starts;
  };
  const Case cases[] = {
      {"VGA", Adapter::VGA, 2, true},
      {"EGA", Adapter::EGA, 1, false},
      {"EGA64", Adapter::EGA64, 1, false},
      {"EGAMONO", Adapter::EGAMono, 3, false},
      {"CGA", Adapter::CGA, 4, false},
      {"MCGA", Adapter::MCGA, 5, false},
      {"HERCULES", Adapter::Hercules, 0, false},
      {"ATT400", Adapter::ATT400, 5, false},
      {"PC3270", Adapter::PC3270, 0, false},
      {"NONE", Adapter::None, 0, false},
  };
  for (const auto& c : cases) {
    OnMachine(
        [&](Machine& m) {
          const Detection d = DetectAdapter();
          EXPECT_EQ(d.adapter, c.detected) << c.adapter;
          EXPECT_EQ(d.mode, c.mode) << c.adapter;
          // Passes on exactly what detection gave, as a program would. Adapters other than VGA are
          // recognised but refused with a negative result, and the text mode stays.
          const int r = StartGraphics(d.adapter, d.mode);
          EXPECT_EQ(r == 0, c.starts) << c.adapter;
          EXPECT_EQ(GraphicsResult(), r);
          if (!c.starts) {
            EXPECT_LT(r, 0) << c.adapter;
            EXPECT_EQ(m.video.mode, VideoMode::Text) << c.adapter;
          }
        },
        c.adapter);
  }

  OnMachine([](Machine& m) {
    // Starting from 50 rows shows that closing restores the mode that was there, and not the usual
    // 25 rows.
    BiosSetText8x8();
    // Leaves something in video memory, so that the clearing done by the start can be seen.
    m.video.planes[0][100] = 0xFF;
    ASSERT_EQ(StartGraphics(Adapter::VGA, 2), 0);
    EXPECT_EQ(m.video.mode, VideoMode::Planar640);
    EXPECT_EQ(m.video.planes[0][100], 0);  // cleared
    EXPECT_EQ(GetPalette(), DefaultPalette());
    EXPECT_EQ(Colour(), 15);
    const TextSettings t = GetTextSettings();
    EXPECT_EQ(t.font, DefaultFont);
    EXPECT_EQ(t.horizontal, Left);
    EXPECT_EQ(t.vertical, Top);
    CloseGraphics();  // back to the 50-row text mode it came from
    EXPECT_EQ(m.video.mode, VideoMode::Text);
    EXPECT_EQ(m.video.textRows, 50);
    EXPECT_LT(StartGraphics(Adapter::VGA, 1), 0);  // only 640x480 is offered
  });
}

TEST(Graphics, BarRectangleLinePixelCircle) {
  OnGraphics([](Machine&) {
    // Outline and fill colours differ, so a pixel tells which of the two drew it.
    SetColour(9);
    SetFillColour(3);
    Bar(20, 15, 10, 10);  // corners in either order, both included
    EXPECT_EQ(GetPixel(10, 10), 3);
    EXPECT_EQ(GetPixel(20, 15), 3);
    EXPECT_EQ(GetPixel(9, 10), 0);
    EXPECT_EQ(GetPixel(21, 15), 0);
    EXPECT_EQ(GetPixel(15, 16), 0);
    for (int x = 0; x < 640; x += 1) ASSERT_NE(GetPixel(x, 12), 9);  // no outline

    Bar(-50, -50, 700, 520);  // clipped, nothing written past the screen
    EXPECT_EQ(GetPixel(0, 0), 3);
    EXPECT_EQ(GetPixel(639, 479), 3);
    ClearScreen();
    EXPECT_EQ(GetPixel(639, 479), 0);

    Rectangle(100, 100, 110, 105);
    EXPECT_EQ(GetPixel(100, 100), 9);
    EXPECT_EQ(GetPixel(110, 105), 9);
    EXPECT_EQ(GetPixel(105, 100), 9);
    EXPECT_EQ(GetPixel(110, 103), 9);
    EXPECT_EQ(GetPixel(105, 103), 0);

    // A line touches one pixel per step of its longer axis.
    Line(200, 200, 210, 203);
    // Ten steps in x with both ends included make 11 pixels. The counted box is wider than the
    // line, so stray pixels around it would be counted as well.
    int n = 0;
    for (int y = 195; y < 210; ++y)
      for (int x = 195; x < 215; ++x) n += GetPixel(x, y) == 9;
    EXPECT_EQ(n, 11);
    EXPECT_EQ(GetPixel(200, 200), 9);
    EXPECT_EQ(GetPixel(210, 203), 9);

    PutPixel(639, 479, 12);
    PutPixel(640, 479, 13);  // off screen: must not wrap into the next row
    PutPixel(-1, 0, 13);
    EXPECT_EQ(GetPixel(639, 479), 12);
    EXPECT_EQ(GetPixel(0, 0), 0);
    EXPECT_EQ(GetPixel(640, 0), 0);

    Circle(300, 300, 10);
    for (auto [dx, dy] : {std::pair{10, 0}, {-10, 0}, {0, 10}, {0, -10}})
      EXPECT_EQ(GetPixel(300 + dx, 300 + dy), 9) << dx << "," << dy;
    EXPECT_EQ(GetPixel(300, 300), 0);
    EXPECT_EQ(GetPixel(311, 300), 0);
    // Nothing is checked afterwards; the call has to cope with points at negative coordinates.
    Circle(5, 5, 20);  // partly off screen
  });
}

TEST(Graphics, DrawingChargesAndShowsChanges) {
  OnGraphics([](Machine& m) {
    // The generation must grow, as that is how a change is noticed. The clock is merely required
    // not to run backwards.
    const uint64_t g = m.video.generation, t = m.clock.nowUs;
    SetFillColour(1);
    Bar(0, 0, 639, 479);
    EXPECT_GT(m.video.generation, g);
    EXPECT_GE(m.clock.nowUs, t);
  });
}

TEST(Graphics, PaletteEntries) {
  OnGraphics([](Machine& m) {
    SetPaletteEntry(4, 12);
    SetPaletteEntry(6, 6);
    EXPECT_EQ(GetPalette()[4], 12);
    PutPixel(0, 0, 4);
    Frame f;
    // Value 12 is binary 001100: bit 2 gives two thirds of red, bit 3 one third of blue. Scaled
    // from 63 to 255, 42 becomes 0xAA and 21 becomes 0x55.
    RenderFrame(m.video, f);
    EXPECT_EQ(f.pixels[0], 0xAA0055u);  // (42, 0, 21)
    Palette p = DefaultPalette();
    p[15] = 0;
    SetAllPalette(p);
    EXPECT_EQ(m.video.attribute[15], 0);
    // Puts the default back into entry 15, so the last comparison can cover the whole palette and
    // would show entry 16 landing on some other entry.
    SetPaletteEntry(15, 63);
    EXPECT_EQ(m.video.attribute[15], 63);
    SetPaletteEntry(16, 1);  // no such entry: ignored
    EXPECT_EQ(GetPalette(), DefaultPalette());
  });
}

TEST(Text, BitmapFontPixelsWidthsAndJustification) {
  OnGraphics([](Machine&) {
    // Sizes 0 and 1 both mean the plain 8x8 cell; from 2 on the size multiplies it, so "ab" at
    // size 2 is 2 * 8 * 2 = 32 wide.
    for (int size : {0, 1}) {
      SetTextStyle(DefaultFont, Horizontal, size);
      EXPECT_EQ(TextWidth("Hello"), 40);
      EXPECT_EQ(TextHeight("H"), 8);
    }
    SetTextStyle(DefaultFont, Horizontal, 2);
    EXPECT_EQ(TextWidth("ab"), 32);

    SetTextStyle(DefaultFont, Horizontal, 1);
    SetColour(14);
    OutTextXY(16, 32, "A");
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        // The highest bit of a font byte is the leftmost pixel.
        const bool on = fonts::kFont8x8['A' * 8 + row] & (0x80 >> col);
        ASSERT_EQ(GetPixel(16 + col, 32 + row), on ? 14 : 0) << row << "," << col;
      }
    ClearScreen();
    SetTextJustify(Centre, Top);
    OutTextXY(100, 50, "AB");  // 16 wide: starts at 92
    // Has to go back to Left before the second drawing, which starts at 92 itself; centred there
    // it would begin at 84.
    SetTextJustify(Left, Top);
    auto at92 = CaptureImage(92, 50, 107, 57);
    ClearScreen();
    OutTextXY(92, 50, "AB");
    EXPECT_EQ(CaptureImage(92, 50, 107, 57), at92);

    const TextSettings saved = GetTextSettings();
    SetTextStyle(SmallFont, Horizontal, 4);
    EXPECT_EQ(TextWidth("W"), TextWidthIn(SmallFont, 4, "W"));
    SetTextSettings(saved);
    EXPECT_EQ(GetTextSettings().font, DefaultFont);
    EXPECT_EQ(GetTextSettings().size, 1);
  });
}

TEST(Images, SizeAndByteLayout) {
  // A header of 4 bytes, then for every row four planes of whole bytes, then 2 bytes more. 15
  // pixels need 2 bytes, so 4 + 15 * 4 * 2 + 2 = 126. The last example is 41 wide and needs 6
  // bytes per plane.
  EXPECT_EQ(ImageSize(0, 0, 14, 14), 126u);
  EXPECT_EQ(ImageSize(14, 14, 0, 0), 126u);
  EXPECT_EQ(ImageSize(0, 0, 0, 0), 4u + 4u + 2u);
  EXPECT_EQ(ImageSize(24, 240, 64, 296), 4u + 57u * 4u * 6u + 2u);

  OnGraphics([](Machine&) {
    PutPixel(10, 10, 8);  // plane 3 only
    PutPixel(11, 10, 1);  // plane 0 only
    PutPixel(24, 11, 6);  // planes 1 and 2, second byte of the row
    PutPixel(26, 11, 5);  // off the right of the image
    const Image im = CaptureImage(10, 10, 24, 24);
    ASSERT_EQ(im.size(), 126u);
    EXPECT_EQ(ImageWidth(im.data()), 15);
    EXPECT_EQ(ImageHeight(im.data()), 15);
    // The header holds width less one and height less one, low byte first; ImageWidth and
    // ImageHeight add the one again.
    EXPECT_EQ(im[0], 14);
    EXPECT_EQ(im[1], 0);
    EXPECT_EQ(im[2], 14);
    EXPECT_EQ(im[3], 0);
    // Row 0: plane 3, 2, 1, 0, two bytes each.
    EXPECT_EQ(im[4], 0x80);
    EXPECT_EQ(im[5], 0x00);
    EXPECT_EQ(im[6], 0x00);
    EXPECT_EQ(im[8], 0x00);
    // x 11 is the second column of the image, so its bit is 0x80 >> 1 = 0x40, here in plane 0.
    EXPECT_EQ(im[10], 0x40);
    // Row 1: x 24 is bit 1 of the second byte; x 26 is outside.
    const size_t row1 = 4 + 8;
    EXPECT_EQ(im[row1 + 1], 0x00);  // plane 3
    // x 24 is column 14 of the image, bit 6 from the left in the second byte: 0x80 >> 6 = 0x02.
    EXPECT_EQ(im[row1 + 3], 0x02);  // plane 2
    EXPECT_EQ(im[row1 + 5], 0x02);  // plane 1
    EXPECT_EQ(im[row1 + 7], 0x00);  // plane 0
    EXPECT_EQ(im[124], 0);
    EXPECT_EQ(im[125], 0);
  });
}

TEST(Images, CopyRoundTripsAtAnyAlignmentAndClips) {
  OnGraphics([](Machine&) {
    DrawPattern(100, 100, 40, 20);
    const Image im = CaptureImage(100, 100, 139, 119);
    struct Case {
      int x, y;
    };
    // In turn: on a byte boundary, shifted by 3 bits, cut at the left, cut at the right and
    // bottom, cut at the top. At 610, 470 just 30 columns and 10 rows are on the screen.
    const Case cases[] = {{200, 200}, {203, 201}, {-5, 300}, {610, 470}, {7, -3}};
    for (const auto& c : cases) {
      SetFillColour(0);
      // The two bars clear all the places used below, so a pixel left by the case before cannot
      // pass for one of this case.
      Bar(0, 150, 639, 479);
      Bar(0, 0, 99, 99);
      PutImage(c.x, c.y, im, PutMode::Copy);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
          const int sx = c.x + x, sy = c.y + y;
          if (sx < 0 || sx > 639 || sy < 0 || sy > 479) continue;
          ASSERT_EQ(GetPixel(sx, sy), PatternColour(x, y)) << c.x << "," << c.y << " at " << x << "," << y;
        }
      // Nothing beside the image, and nothing wrapped to the next row.
      if (c.x > 0) {
        EXPECT_EQ(GetPixel(c.x - 1, std::max(c.y, 0)), 0);
      }
      if (c.x + 40 < 640) {
        EXPECT_EQ(GetPixel(c.x + 40, std::max(c.y, 0)), 0);
      }
      if (c.x + 40 > 640) {
        // Columns past 639 would turn up at the left edge one row further down if they were not
        // cut off.
        EXPECT_EQ(GetPixel(0, std::max(c.y, 0) + 1), 0);
      }
    }
  });
}

TEST(Images, OffScreenCapturesBlankAndPutModesCombine) {
  OnGraphics([](Machine&) {
    SetFillColour(9);
    Bar(0, 0, 639, 479);
    // 20x20 pixels, of which the upper left 10x10 are on the screen. The screen is filled with 9
    // first, so that captured pixels differ from the blank ones.
    const Image edge = CaptureImage(630, 470, 649, 489);
    SetFillColour(0);
    Bar(0, 0, 639, 479);
    PutImage(0, 0, edge, PutMode::Copy);
    EXPECT_EQ(GetPixel(9, 9), 9);
    EXPECT_EQ(GetPixel(10, 9), 0);  // columns past 639 captured as colour 0
    EXPECT_EQ(GetPixel(9, 10), 0);  // rows past 479 as well

    struct Case {
      PutMode mode;
      int expected;
    };
    // Screen colour 5 (0101) under an image of colour 3 (0011).
    const Case cases[] = {
        {PutMode::Copy, 3}, {PutMode::Xor, 6}, {PutMode::Or, 7}, {PutMode::And, 1}, {PutMode::Not, 12}};
    // The image gets captured from a bar of colour 3. Not puts its complement in four bits, 1100
    // or 12, whatever was on the screen.
    SetFillColour(3);
    Bar(0, 0, 9, 9);
    const Image im = CaptureImage(0, 0, 9, 9);
    for (const auto& c : cases) {
      SetFillColour(5);
      Bar(100, 100, 120, 120);
      // 103 is no multiple of 8, so the 10 columns share their first and last bytes with the
      // background. The pixels at 102 and 113 lie in those bytes and must keep colour 5.
      PutImage(103, 105, im, c.mode);
      EXPECT_EQ(GetPixel(103, 105), c.expected) << int(c.mode);
      EXPECT_EQ(GetPixel(112, 114), c.expected) << int(c.mode);
      EXPECT_EQ(GetPixel(113, 105), 5) << int(c.mode);
      EXPECT_EQ(GetPixel(102, 105), 5) << int(c.mode);
    }
    // XOR twice puts the screen back.
    SetFillColour(5);
    Bar(100, 100, 120, 120);
    const Image before = CaptureImage(100, 100, 120, 120);
    PutImage(101, 101, im, PutMode::Xor);
    PutImage(101, 101, im, PutMode::Xor);
    EXPECT_EQ(CaptureImage(100, 100, 120, 120), before);
  });
}

TEST(Images, ShortBufferIsRefused) {
  OnGraphics([](Machine&) {
    SetFillColour(2);
    Bar(0, 0, 31, 31);
    Image im = CaptureImage(0, 0, 31, 31);
    ClearScreen();
    // 32x32 needs 4 + 32 * 4 * 4 + 2 = 518 bytes and 259 remain. Nothing may be drawn, not even
    // the rows that are still there.
    im.resize(im.size() / 2);  // the header still claims 32x32
    PutImage(0, 0, im, PutMode::Copy);
    EXPECT_EQ(GetPixel(0, 0), 0);
    EXPECT_FALSE(PutImage(0, 0, im.data(), im.size(), PutMode::Copy));
    // Three bytes do not even hold the header, so the size cannot be read from it.
    EXPECT_FALSE(PutImage(0, 0, im.data(), 3, PutMode::Copy));
  });
}

}  // namespace
}  // namespace platform
