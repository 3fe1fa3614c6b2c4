// The built-in pictures: the saved-image layout the graphics layer copies,
// and the geometry the programs rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "images/images.h"
#include "platform/graph.h"
#include "tools/imgconv/art.h"
#include "tools/imgconv/saved_image.h"

namespace {

using imgconv::Pixels;

// Turns the built-in images into one colour index per pixel and checks sizes, colours and borders
// there, with hand-worked bytes to pin down the packing itself. The picture tests fetch an image
// through its function, unpack it with Of and address it by x and y. For buttons, Release repaints
// the rings on a copy and ExpectPressRestores compares that copy with the original, so a picture
// passes only if its border already looks released. Positions given as screen coordinates have the
// picture's drawing origin subtracted first.
Pixels Of(const images::Image& image) { return imgconv::Unpack(image); }

TEST(SavedImage, PacksPlanesHighestFirstWithLeftmostPixelInBit7) {
  // 9 pixels wide: two bytes per plane line, the ninth pixel in bit 7 of the second.
  Pixels p{9, 2, std::vector<uint8_t>(18, 0)};
  p.at(0, 0) = 8;                                                                   // plane 3 only
  p.at(1, 0) = 1;                                                                   // plane 0 only
  p.at(8, 0) = 15;                                                                  // every plane, second byte
  p.at(7, 1) = 6;                                                                   // planes 2 and 1
  // Pixel (1, 0) of colour 1 sets bit 6 of plane 0's first byte, 0x40. Pixel (7, 1) of colour 6
  // sets bit 0 in planes 2 and 1, 0x01. In all 4 + 2 rows of 4 planes of 2 bytes + 2 make 22
  // bytes.
  std::vector<uint8_t> expected = {8,    0,    1,    0,                             // width-1, height-1
                                   0x80, 0x80, 0x00, 0x80, 0x00, 0x80, 0x40, 0x80,  // row 0: planes 3, 2, 1, 0
                                   0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,  // row 1
                                   0,    0};                                        // padding
  EXPECT_EQ(imgconv::Pack(p), expected);
  EXPECT_EQ(imgconv::Unpack(expected).index, p.index);
}

TEST(SavedImage, HeaderWordsAreLittleEndian) {
  // Wider than 256 so that the high byte is not zero: 299 is 0x012B, stored as 0x2B, 0x01.
  Pixels p{300, 2, std::vector<uint8_t>(600, 7)};
  std::vector<uint8_t> bytes = imgconv::Pack(p);
  EXPECT_EQ(bytes[0], 299 & 0xFF);
  EXPECT_EQ(bytes[1], 299 >> 8);
  // 300 pixels need 38 bytes a plane line, the last one half used, so the whole is 310 bytes.
  EXPECT_EQ(bytes.size(), 4u + 38 * 4 * 2 + 2);
}

TEST(SavedImage, EveryPictureHasTheSizeTheGraphicsLayerGives) {
  struct Case {
    const char* name;
    const images::Image& (*get)();
    int w, h;
  };
  const Case cases[] = {
      {"BackgroundTile", images::BackgroundTile, 32, 32},
      {"SidePicture", images::SidePicture, 98, 360},
      {"BottomPanel", images::BottomPanel, 254, 49},
      {"AboutPicture", images::AboutPicture, 308, 272},
      {"ViewIcon", images::ViewIcon, 63, 39},
      {"GoBackButton", images::GoBackButton, 63, 39},
      {"PrintButton", images::PrintButton, 63, 39},
      {"PlayButton", images::PlayButton, 63, 39},
      {"ScrollReference", images::ScrollReference, 41, 57},
      {"PrintIcon", images::PrintIcon, 32, 32},
      {"CalcIcon", images::CalcIcon, 32, 32},
      {"BookIcon", images::BookIcon, 32, 32},
      {"HelpIcon", images::HelpIcon, 32, 32},
      {"QuitIcon", images::QuitIcon, 32, 32},
      {"ArrowUpRaised", images::ArrowUpRaised, 15, 15},
      {"ArrowUpPressed", images::ArrowUpPressed, 15, 15},
      {"ArrowDownRaised", images::ArrowDownRaised, 15, 15},
      {"ArrowDownPressed", images::ArrowDownPressed, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const images::Image& image = c.get();
    ASSERT_GE(image.size(), 4u);
    // The header stores width and height less one, while these calls give the real size. ImageSize
    // takes inclusive corners, hence the - 1 below.
    EXPECT_EQ(platform::graph::ImageWidth(image.data()), c.w);
    EXPECT_EQ(platform::graph::ImageHeight(image.data()), c.h);
    EXPECT_EQ(image.size(), platform::graph::ImageSize(0, 0, c.w - 1, c.h - 1));
  }
  // Exact sizes worked out by hand, apart from ImageSize: 32x32 is 4 + 4 * 4 * 32 + 2 = 518, and a
  // width of 63 rounds up to 8 bytes a plane line.
  EXPECT_EQ(images::ArrowUpRaised().size(), 126u);
  EXPECT_EQ(images::PrintIcon().size(), 518u);
  EXPECT_EQ(images::ViewIcon().size(), 4u + 8 * 4 * 39 + 2);
}

TEST(TextArt, RejectsRowsOfTheWrongWidthAndUnknownCharacters) {
  // In turn: a second row one character short, a character the legend lacks, one row fewer than
  // declared, and a colour above 15.
  EXPECT_THROW(imgconv::ParseArt("legend . 7\nimage A 3 2\n...\n..\n", "t"), std::runtime_error);
  EXPECT_THROW(imgconv::ParseArt("legend . 7\nimage A 3 1\n.x.\n", "t"), std::runtime_error);
  EXPECT_THROW(imgconv::ParseArt("legend . 7\nimage A 3 2\n...\n", "t"), std::runtime_error);
  EXPECT_THROW(imgconv::ParseArt("legend . 16\n", "t"), std::runtime_error);
  auto images = imgconv::ParseArt("# note\nlegend . 7 W 15\nimage A 2 1\n.W\n", "t");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].pixels.index, (std::vector<uint8_t>{7, 15}));
  // Written back with the same legend, the art reads the same.
  auto again = imgconv::ParseArt(imgconv::WriteArt(images, {{7, '.'}, {15, 'W'}}, ""), "t2");
  EXPECT_EQ(again[0].pixels.index, images[0].pixels.index);
}

TEST(ScrollReference, HoldsTheWordsTheBandAndTheBlackEdges) {
  Pixels p = Of(images::ScrollReference());
  Pixels expected{41, 57, std::vector<uint8_t>(41 * 57, 0)};
  const std::pair<int, const char*> words[] = {{0, "One"},   {8, "Two"},  {24, "Three"},
                                               {32, "Four"}, {40, "Six"}, {48, "Seven"}};
  // The words stand 8 rows apart, with the place at row 16 left free for the band. TextPixels
  // yields the lit pixels of a word as offsets from its top left corner.
  for (auto [y, word] : words)
    for (auto [dx, dy] : platform::graph::TextPixels(platform::graph::DefaultFont, 1, word))
      expected.at(dx, y + dy) = 15;
  // The band stops at column 39, so column 40 stays black beside it.
  for (int y = 16; y <= 23; ++y)
    for (int x = 0; x <= 39; ++x) expected.at(x, y) = 15;
  for (int y = 0; y < 57; ++y)
    for (int x = 0; x < 41; ++x) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      ASSERT_EQ(p.at(x, y), expected.at(x, y));
    }
  // Checked apart from the expected picture: a text pixel straying into the edge would be in both
  // and pass the comparison above.
  for (int y = 0; y < 57; ++y) EXPECT_EQ(p.at(40, y), 0);
  for (int x = 0; x < 41; ++x) EXPECT_EQ(p.at(x, 56), 0);
}

TEST(LeafmerePictures, LeaveOutTheTwoEntriesTheChapterDisplayRepaints) {
  const images::Image& (*pictures[])() = {images::PrintIcon,      images::CalcIcon,        images::BookIcon,
                                          images::HelpIcon,       images::QuitIcon,        images::ArrowUpRaised,
                                          images::ArrowUpPressed, images::ArrowDownRaised, images::ArrowDownPressed};
  for (auto get : pictures) {
    Pixels p = Of(get());
    // One pixel of either colour is enough to fail. A picture is covered only if it is in the list
    // above.
    for (uint8_t c : p.index) {
      EXPECT_NE(c, 3);
      EXPECT_NE(c, 13);
    }
  }
}

TEST(Arrows, RaisedHaveTheLightEdgeAndPressedShiftTheArrow) {
  struct Pair {
    const images::Image& (*raised)();
    const images::Image& (*pressed)();
  };
  for (Pair pair :
       {Pair{images::ArrowUpRaised, images::ArrowUpPressed}, Pair{images::ArrowDownRaised, images::ArrowDownPressed}}) {
    Pixels r = Of(pair.raised()), p = Of(pair.pressed());
    // The light edge covers 0 to 13 and the dark one 1 to 14, so the corners (14, 0) and (0, 14),
    // where they meet, are not checked.
    for (int i = 0; i < 14; ++i) {
      EXPECT_EQ(r.at(i, 0), 15);
      EXPECT_EQ(r.at(0, i), 15);
      EXPECT_EQ(r.at(i + 1, 14), 8);
      EXPECT_EQ(r.at(14, i + 1), 8);
      EXPECT_EQ(p.at(i, 0), 8);
      EXPECT_EQ(p.at(0, i), 8);
    }
    for (uint8_t c : p.index) EXPECT_NE(c, 15) << "a pressed arrow has no light edge";
    int black = 0;
    for (int y = 1; y < 13; ++y)
      for (int x = 1; x < 13; ++x) {
        // The black pixels of the pressed arrow sit one to the right and one down: raised (5, 4)
        // goes with pressed (6, 5).
        EXPECT_EQ(r.at(x, y) == 0, p.at(x + 1, y + 1) == 0) << x << "," << y;
        black += r.at(x, y) == 0;
      }
    // Without this, two images with no black at all would pass the comparison.
    EXPECT_GT(black, 20);
  }
}

// What PressImageButton leaves when the button comes up again: the outer ring
// as a raised edge over grey, the next two rings grey, the face inside as saved.
void Release(Pixels& p, int x, int y, int w, int h) {
  // Draws the outline of a rectangle, both corners included, and leaves the inside alone.
  auto rect = [&p](int x1, int y1, int x2, int y2, uint8_t c) {
    for (int i = x1; i <= x2; ++i) p.at(i, y1) = p.at(i, y2) = c;
    for (int i = y1; i <= y2; ++i) p.at(x1, i) = p.at(x2, i) = c;
  };
  // The outer ring is greyed before the light and dark lines go over it. Those lines stop short of
  // the top right and bottom left corners, which therefore stay grey.
  rect(x, y, x + w, y + h, 7);
  rect(x + 1, y + 1, x + w - 1, y + h - 1, 7);
  for (int i = x; i < x + w; ++i) p.at(i, y) = 15;
  for (int i = y; i < y + h; ++i) p.at(x, i) = 15;
  for (int i = x + 1; i <= x + w; ++i) p.at(i, y + h) = 8;
  for (int i = y + 1; i <= y + h; ++i) p.at(x + w, i) = 8;
  rect(x + 2, y + 2, x + w - 2, y + h - 2, 7);
}

// The far edges are included, so 60 by 36 covers 61x37 pixels. Release paints only the outer three
// rings, so it is those that the comparison really tests.
void ExpectPressRestores(const Pixels& picture, int x, int y, int w, int h) {
  Pixels after = picture;
  Release(after, x, y, w, h);
  for (int j = y; j <= y + h; ++j)
    for (int i = x; i <= x + w; ++i) {
      SCOPED_TRACE(testing::Message() << "button at " << x << "," << y << ", pixel " << i << "," << j);
      ASSERT_EQ(after.at(i, j), picture.at(i, j));
    }
  // The count starts inside the three rings; without it an all-grey face with a proper border
  // would pass.
  int face = 0;  // something is drawn on the face
  for (int j = y + 3; j <= y + h - 3; ++j)
    for (int i = x + 3; i <= x + w - 3; ++i) face += picture.at(i, j) != 7;
  EXPECT_GT(face, 10) << "button at " << x << "," << y;
}

TEST(PictureButtons, ThePressAnimationPutsEachFaceBackUnchanged) {
  // CheckIconButton(x, y) presses (x + 1, y + 1) 60x36 of a picture drawn at (x, y).
  for (auto get : {images::ViewIcon, images::GoBackButton, images::PrintButton, images::PlayButton})
    ExpectPressRestores(Of(get()), 1, 1, 60, 36);
  Pixels panel = Of(images::BottomPanel());                  // drawn at (195, 390)
  ExpectPressRestores(panel, 196 - 195, 401 - 390, 60, 36);  // Exit
  ExpectPressRestores(panel, 387 - 195, 401 - 390, 60, 36);  // About
  // 265 - 195 puts the first button at column 70 of the panel. Each covers 22x15 pixels, and the
  // step of 23 leaves one column between neighbours.
  for (int sx : {265, 288, 311, 334, 357}) ExpectPressRestores(panel, sx - 195, 391 - 390, 21, 14);
  for (int sx : {311, 334, 357}) ExpectPressRestores(panel, sx - 195, 423 - 390, 21, 14);
  Pixels about = Of(images::AboutPicture());  // drawn at (167, 97); Go Back hit area 408-468, 327-363
  // The button lands at (241, 230) and ends at (301, 266), inside the 308x272 picture.
  ExpectPressRestores(about, 408 - 167, 327 - 97, 60, 36);
}

TEST(BottomPanel, TitleStripIsPlainGreyInARaisedEdge) {
  Pixels p = Of(images::BottomPanel());
  for (int y = 408; y <= 420; ++y)
    for (int x = 266; x <= 377; ++x) ASSERT_EQ(p.at(x - 195, y - 390), 7) << x << "," << y;
  // These two points lie one pixel outside the strip, at its top left and bottom right: light
  // above, dark below.
  EXPECT_EQ(p.at(265 - 195, 407 - 390), 15);
  EXPECT_EQ(p.at(378 - 195, 421 - 390), 8);
}

TEST(BottomPanel, QualityBarsGrowFromLowToHigh) {
  Pixels p = Of(images::BottomPanel());
  // Starting from 0 means the first bar must have some yellow as well, and each later one strictly
  // more.
  int previous = 0;
  for (int sx : {311, 334, 357}) {
    int yellow = 0;
    for (int y = 423; y <= 437; ++y)
      for (int x = sx; x <= sx + 21; ++x) yellow += p.at(x - 195, y - 390) == 14;
    EXPECT_GT(yellow, previous);
    previous = yellow;
  }
}

}  // namespace
