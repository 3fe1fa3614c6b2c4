// The VGA adapter: palette and DAC, mode 13h, the Map Mask, the BIOS scroll
// in graphics mode, what the screen shows, and the text screen services.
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

uint32_t RgbOf(const std::array<uint8_t, 3>& c) {
  auto e = [](uint8_t x) { return uint32_t((x << 2) | (x >> 4)); };
  return e(c[0]) << 16 | e(c[1]) << 8 | e(c[2]);
}

uint32_t Shown(const VideoState& v, int x, int y) {
  Frame f;
  RenderFrame(v, f);
  return f.pixels[size_t(y) * f.width + x];
}

TEST(Palette, StandardTableAndDefaults) {
  struct Case {
    int hardware;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},    {1, {0, 0, 42}},    {6, {42, 42, 0}},   {7, {42, 42, 42}},  {12, {42, 0, 21}},
      {20, {42, 21, 0}}, {56, {21, 21, 21}}, {57, {21, 21, 63}}, {62, {63, 63, 21}}, {63, {63, 63, 63}},
  };
  for (const auto& c : cases) EXPECT_EQ(StandardColour(c.hardware), c.rgb) << c.hardware;

  VideoState v;
  vga::SetMode(v, 0x12);
  const std::array<uint8_t, 16> expected = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(v.attribute, expected);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(v.dac[i], StandardColour(i)) << i;
  EXPECT_EQ(v.mode, VideoMode::Planar640);
}

TEST(Palette, RemappedEntriesAndDacRegisters) {
  VideoState v;
  vga::SetMode(v, 0x12);
  SetPlanarPixel(v, 0, 0, 4);
  SetPlanarPixel(v, 1, 0, 6);
  SetPlanarPixel(v, 2, 0, 7);
  EXPECT_EQ(Shown(v, 0, 0), 0xAA0000u);  // default 4 is hardware 4, red
  vga::SetPaletteRegister(v, 4, 12);
  vga::SetPaletteRegister(v, 6, 6);
  EXPECT_EQ(Shown(v, 0, 0), RgbOf({42, 0, 21}));
  EXPECT_EQ(Shown(v, 1, 0), RgbOf({42, 42, 0}));

  // Only the low 6 bits of each component reach the DAC.
  vga::SetDacRegister(v, 7, 0xFF, 49, 0x40);
  EXPECT_EQ(v.dac[7], (std::array<uint8_t, 3>{63, 49, 0}));
  EXPECT_EQ(Shown(v, 2, 0), RgbOf({63, 49, 0}));

  const uint64_t before = v.generation;
  vga::SetPaletteRegister(v, 15, 0);
  EXPECT_GT(v.generation, before);
  // A mode set brings the defaults back.
  vga::SetMode(v, 0x12);
  EXPECT_EQ(v.attribute[4], 4);
  EXPECT_EQ(v.dac[7], StandardColour(7));
}

TEST(Mode13, DefaultTableBlockLoadAndWrappingWrites) {
  VideoState v;
  v.linear[5] = 9;
  vga::SetMode(v, 0x13);
  EXPECT_EQ(v.mode, VideoMode::Linear320);
  EXPECT_EQ(v.linear[5], 0);  // cleared
  EXPECT_EQ(v.dac[15], (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(v.dac[16], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(v.dac[31], (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(v.dac[32], (std::array<uint8_t, 3>{0, 0, 63}));
  EXPECT_EQ(v.dac[40], (std::array<uint8_t, 3>{63, 0, 0}));
  EXPECT_EQ(v.dac[255], (std::array<uint8_t, 3>{0, 0, 0}));

  uint8_t table[768];
  for (int i = 0; i < 768; ++i) table[i] = uint8_t(i * 7);
  vga::LoadDacBlock(v, 0, 256, table);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(v.dac[i][k], table[3 * i + k] & 63) << i;

  vga::Poke(v, 320 * 2 + 3, 200);
  Frame f;
  RenderFrame(v, f);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.pixels[320 * 2 + 3], RgbOf(v.dac[200]));

  // A run that passes the end of the segment goes on at its start.
  vga::Fill(v, 0xFFF0, 7, 0x20);
  EXPECT_EQ(v.linear[0xFFEF], 0);
  EXPECT_EQ(v.linear[0xFFF0], 7);
  EXPECT_EQ(v.linear[0xFFFF], 7);
  EXPECT_EQ(v.linear[0x000F], 7);
  EXPECT_EQ(v.linear[0x0010], 0);
}

TEST(Planes, MapMaskSelectsPlanesAndAddressesWrap) {
  VideoState v;
  vga::SetMode(v, 0x12);
  vga::PortOut(v, 0x3C4, 0x02);
  vga::PortOut(v, 0x3C5, 0x05);
  vga::Poke(v, 0, 0xFF);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PlanarPixel(v, x, 0), 5) << x;
  vga::PortOut(v, 0x3C5, 0x08);
  vga::Poke(v, 0, 0x80);
  // Plane 3 alone is replaced: only the leftmost pixel gains colour 8.
  EXPECT_EQ(PlanarPixel(v, 0, 0), 13);
  EXPECT_EQ(PlanarPixel(v, 1, 0), 5);
  EXPECT_EQ(v.planes[3][0], 0x80);
  EXPECT_EQ(v.planes[0][0], 0xFF);
  // Another sequencer register leaves the Map Mask alone.
  vga::PortOut(v, 0x3C4, 0x04);
  vga::PortOut(v, 0x3C5, 0x0F);
  EXPECT_EQ(v.mapMask, 0x08);

  vga::PortOut(v, 0x3C4, 0x02);
  vga::PortOut(v, 0x3C5, 0x0F);
  vga::Fill(v, 0xFFFF, 0xAA, 2);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(v.planes[p][0xFFFF], 0xAA);
    EXPECT_EQ(v.planes[p][0], 0xAA);
    EXPECT_EQ(v.planes[p][1], 0);
  }
  // Offset 80 is the first byte of row 1.
  vga::Poke(v, 80, 0x01);
  EXPECT_EQ(PlanarPixel(v, 7, 1), 15);
  EXPECT_EQ(PlanarPixel(v, 6, 1), 0);
}

// The scroll capability test's window: the words at x 24, y 240..288, then
// one line down in the 8x8-cell window rows 32-34, columns 3-7.
void DrawWords() {
  graph::SetTextStyle(graph::DefaultFont, graph::Horizontal, 0);
  graph::SetColour(15);
  const char* words[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven"};
  for (int i = 0; i < 7; ++i) graph::OutTextXY(24, 240 + 8 * i, words[i]);
}

graph::Image ExpectedAfterScrollDown() {
  graph::ClearScreen();
  graph::SetColour(15);
  const std::pair<int, const char*> rows[] = {{240, "One"},  {248, "Two"}, {264, "Three"},
                                              {272, "Four"}, {280, "Six"}, {288, "Seven"}};
  for (auto [y, w] : rows) graph::OutTextXY(24, y, w);
  graph::SetFillColour(15);
  graph::Bar(24, 256, 63, 263);
  auto image = graph::CaptureImage(24, 240, 64, 296);
  graph::ClearScreen();
  return image;
}

TEST(BiosScroll, WindowDownWithRom8x8MatchesTheReference) {
  OnMachine([](Machine&) {
    ASSERT_EQ(graph::StartGraphics(graph::Adapter::VGA, 2), 0);
    const auto expected = ExpectedAfterScrollDown();
    DrawWords();
    BiosSelectRom8x8(0x2B);
    BiosScrollDown(1, 0x0F, 32, 3, 34, 7);
    EXPECT_EQ(graph::CaptureImage(24, 240, 64, 296), expected);
    for (int y = 256; y <= 263; ++y) {
      EXPECT_EQ(graph::GetPixel(23, y), 0);
      EXPECT_EQ(graph::GetPixel(64, y), 0);
    }
  });
}

TEST(BiosScroll, WithoutRom8x8TheTestFails) {
  OnMachine([](Machine&) {
    ASSERT_EQ(graph::StartGraphics(graph::Adapter::VGA, 2), 0);
    const auto expected = ExpectedAfterScrollDown();
    DrawWords();
    const auto before = graph::CaptureImage(24, 240, 64, 296);
    // 16-pixel cells put rows 32-34 below the screen: nothing moves.
    BiosScrollDown(1, 0x0F, 32, 3, 34, 7);
    EXPECT_EQ(graph::CaptureImage(24, 240, 64, 296), before);
    EXPECT_NE(before, expected);
    // A mode set drops an earlier selection.
    BiosSelectRom8x8(0x2B);
    graph::SetGraphicsMode();
    EXPECT_FALSE(M().video.rom8x8);
  });
}

TEST(BiosScroll, ViewerLineUpMovesTheTextAreaByEightRows) {
  OnMachine([](Machine&) {
    ASSERT_EQ(graph::StartGraphics(graph::Adapter::VGA, 2), 0);
    graph::SetFillColour(15);
    graph::Bar(0, 0, 639, 479);
    // A marker in every row band of the window, and marks just outside it.
    for (int y = 80; y <= 351; y += 8) graph::PutPixel(100 + (y - 80) / 8, y + 3, 8);
    graph::PutPixel(95, 200, 1);
    graph::PutPixel(536, 200, 2);
    graph::PutPixel(300, 79, 3);
    graph::PutPixel(300, 352, 4);
    BiosSelectRom8x8(0x2B);
    BiosScrollUp(1, 0x0F, 10, 12, 43, 66);
    for (int y = 88; y <= 351; y += 8) {
      const int x = 100 + (y - 80) / 8;
      EXPECT_EQ(graph::GetPixel(x, y - 8 + 3), 8) << y;
    }
    for (int x = 96; x <= 535; ++x)
      for (int y = 344; y <= 351; ++y) ASSERT_EQ(graph::GetPixel(x, y), 15) << x << "," << y;
    EXPECT_EQ(graph::GetPixel(95, 200), 1);
    EXPECT_EQ(graph::GetPixel(536, 200), 2);
    EXPECT_EQ(graph::GetPixel(300, 79), 3);
    EXPECT_EQ(graph::GetPixel(300, 352), 4);

    // Zero lines blanks the whole window in the fill colour.
    BiosScrollUp(0, 0x01, 10, 12, 43, 66);
    EXPECT_EQ(graph::GetPixel(96, 80), 1);
    EXPECT_EQ(graph::GetPixel(535, 351), 1);
    EXPECT_EQ(graph::GetPixel(95, 80), 15);
  });
}

TEST(TextFrame, CellsAttributesAndSizes) {
  VideoState v;
  vga::SetMode(v, 3);
  v.text[0] = uint16_t('A' | 0x1F << 8);
  v.text[1] = uint16_t(0xC4 | 0x07 << 8);  // horizontal line
  Frame f;
  RenderFrame(v, f);
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  // 'A' of the 8x16 font: row 2 is 0x10, row 5 is 0xC6.
  EXPECT_EQ(f.pixels[2 * 720 + 3], 0xFFFFFFu);
  EXPECT_EQ(f.pixels[2 * 720 + 2], 0x0000AAu);
  EXPECT_EQ(f.pixels[5 * 720 + 0], 0xFFFFFFu);
  // Line drawing runs on into the ninth column; letters do not.
  int lineRow = -1;
  for (int y = 0; y < 16 && lineRow < 0; ++y)
    if (f.pixels[size_t(y) * 720 + 9] != 0) lineRow = y;
  ASSERT_GE(lineRow, 0);
  EXPECT_NE(f.pixels[size_t(lineRow) * 720 + 17], 0u);
  EXPECT_EQ(f.pixels[5 * 720 + 8], 0x0000AAu);

  struct Case {
    const char* adapter;
    AdapterKind kind;
    int rows, width, height;
  };
  const Case cases[] = {
      {"VGA", AdapterKind::VGA, 50, 640, 400},
      {"EGA", AdapterKind::EGA, 43, 640, 350},
      {"CGA", AdapterKind::CGA, 25, 720, 400},
  };
  for (const auto& c : cases) {
    VideoState t;
    t.adapter = c.kind;
    vga::SetText8x8(t);
    EXPECT_EQ(t.textRows, c.rows) << c.adapter;
    Frame g;
    RenderFrame(t, g);
    EXPECT_EQ(g.width, c.width) << c.adapter;
    EXPECT_EQ(g.height, c.height) << c.adapter;
  }
}

TEST(TextRows, Utf8AndTrailingBlanks) {
  VideoState v;
  vga::SetMode(v, 3);
  const std::string s = "\xC9\xCD Hi  ";
  for (size_t i = 0; i < s.size(); ++i) v.text[80 + i] = uint16_t(uint8_t(s[i]) | 0x07 << 8);
  const auto rows = TextRows(v);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "\u2554\u2550 Hi");

  // A cell shows its glyph whatever the byte: the bytes of line ends, tabs
  // and form feeds are characters on the screen, not controls.
  const std::string glyphs = "\x09\x0A\x0C\x0D\x01";
  for (size_t i = 0; i < glyphs.size(); ++i) v.text[160 + i] = uint16_t(uint8_t(glyphs[i]) | 0x07 << 8);
  EXPECT_EQ(TextRows(v)[2], "\u25CB\u25D9\u2640\u266A\u263A");
}

TEST(TextScreen, WritesWrapsScrollsAndPlaces) {
  OnMachine([](Machine& m) {
    con::TextMode25();
    EXPECT_EQ(con::WhereX(), 1);
    EXPECT_EQ(con::WhereY(), 1);
    con::WriteLine("Hello");
    con::Write("ab");
    EXPECT_EQ(con::WhereX(), 3);
    EXPECT_EQ(con::WhereY(), 2);
    EXPECT_EQ(m.video.text[80], uint16_t('a' | 0x07 << 8));

    con::GotoXY(79, 3);
    con::Write("xyz");  // wraps after column 80
    EXPECT_EQ(con::WhereX(), 2);
    EXPECT_EQ(con::WhereY(), 4);
    con::GotoXY(0, 5);  // off the screen: ignored
    EXPECT_EQ(con::WhereY(), 4);

    con::PutDirect(10, 25, "direct", 0x1E);
    EXPECT_EQ(m.video.text[24 * 80 + 9], uint16_t('d' | 0x1E << 8));
    EXPECT_EQ(con::WhereX(), 2);
    con::PutDirect(78, 25, "past the end");  // stops at the end of the page
    EXPECT_EQ(m.video.text[24 * 80 + 79] & 0xFF, 's');

    con::GotoXY(1, 25);
    con::WriteLine("last");  // the screen scrolls up
    auto rows = TextRows(m.video);
    EXPECT_EQ(rows[0], "ab");
    EXPECT_EQ(rows[23].substr(0, 4), "last");
    EXPECT_EQ(rows[24], "");
    EXPECT_EQ(con::WhereY(), 25);

    con::ClearScreen();
    EXPECT_EQ(TextRows(m.video)[0], "");
    EXPECT_EQ(con::WhereX(), 1);
    con::TextMode8x8();
    EXPECT_EQ(m.video.textRows, 50);
  });
}

}  // namespace
}  // namespace platform
