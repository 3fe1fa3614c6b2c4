// The text art drawn by tools/artgen is kept in images/; it must match what
// the drawing code makes now, or the two have drifted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tools/artgen/pictures.h"
#include "tools/imgconv/art.h"

namespace {

// Each case ties a named image in a text file under images/ to the function that draws it. The
// test reads the file, finds the image by name, draws it afresh and compares width, height and
// colour indexes.
TEST(DrawnArt, CommittedTextArtMatchesTheDrawing) {
  struct Case {
    const char* file;
    const char* name;
    artgen::Canvas (*draw)();
  };
  const Case cases[] = {
      {"welcome.txt", "BackgroundTile", artgen::BackgroundTile},
      {"welcome.txt", "SidePicture", artgen::SidePicture},
      {"welcome.txt", "BottomPanel", artgen::BottomPanel},
      {"about.txt", "AboutPicture", artgen::AboutPicture},
      {"buttons.txt", "ViewIcon", artgen::ViewIcon},
      {"buttons.txt", "GoBackButton", artgen::GoBackButton},
      {"buttons.txt", "PrintButton", artgen::PrintButton},
      {"buttons.txt", "PlayButton", artgen::PlayButton},
      {"scroll_reference.txt", "ScrollReference", artgen::ScrollReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto art = imgconv::ReadArtFile((std::filesystem::path(ORS_SOURCE_DIR) / "images" / c.file).string());
    auto it = std::find_if(art.begin(), art.end(), [&](const imgconv::ArtImage& a) { return a.name == c.name; });
    // Ends the test when the file has no image of that name, before the iterator is used.
    ASSERT_NE(it, art.end());
    artgen::Canvas drawn = c.draw();
    EXPECT_EQ(it->pixels.width, drawn.width());
    EXPECT_EQ(it->pixels.height, drawn.height());
    // Compared inside EXPECT_TRUE, so a mismatch prints the hint rather than two long lists of
    // numbers.
    EXPECT_TRUE(it->pixels.index == drawn.pixels().index) << "run artgen images/ and commit the result";
  }
}

}  // namespace
