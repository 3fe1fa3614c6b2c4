// Draws the magazine reader's built-in pictures and writes them as text art
// into the images folder (which the build turns into the saved-image form).
//   artgen IMAGES_DIR
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/pictures.h"
#include "tools/imgconv/art.h"

namespace {

// Fixed text that goes into each file's header; it is not derived from kLegend, so a changed
// letter must be changed in both.
const char* kLegendNote =
    "# Legend: one character per palette index.\n"
    "#   K 0 black      B 1 blue        G 2 green        C 3 cyan\n"
    "#   R 4 rose (42,0,21)  M 5 magenta  O 6 olive (42,42,0)  . 7 face grey\n"
    "#   D 8 dark grey  b 9 light blue  g 10 light green  c 11 light cyan\n"
    "#   r 12 light red m 13 light magenta  y 14 yellow   W 15 white\n";

// Covers all sixteen indexes that Canvas::Set can store, each with its own letter; upper and lower
// case differ, as in 'B' for 1 and 'b' for 9.
const std::map<int, char> kLegend = {{0, 'K'},  {1, 'B'},  {2, 'G'},  {3, 'C'}, {4, 'R'},  {5, 'M'},
                                     {6, 'O'},  {7, '.'},  {8, 'D'},  {9, 'b'}, {10, 'g'}, {11, 'c'},
                                     {12, 'r'}, {13, 'm'}, {14, 'y'}, {15, 'W'}};

// One text file and the pictures that go into it, each a name with the function that draws it.
struct Output {
  std::string file, about;
  std::vector<std::pair<std::string, artgen::Canvas (*)()>> pictures;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: artgen IMAGES_DIR\n";
    return 2;
  }
  // The header code puts "# " before the first line of about only, so a text of several lines must
  // carry "# " on the later ones itself.
  const std::vector<Output> outputs = {
      {"welcome.txt",
       "The welcome screen's pictures: the wall tile, the side picture and the\n"
       "# bottom panel (Exit, the music panel's controls, About).",
       {{"BackgroundTile", artgen::BackgroundTile},
        {"SidePicture", artgen::SidePicture},
        {"BottomPanel", artgen::BottomPanel}}},
      {"about.txt",
       "The About box picture, with its Go Back button at the lower right.",
       {{"AboutPicture", artgen::AboutPicture}}},
      {"buttons.txt",
       "The 63x39 picture buttons of the contents screen and the article viewer.",
       {{"ViewIcon", artgen::ViewIcon},
        {"GoBackButton", artgen::GoBackButton},
        {"PrintButton", artgen::PrintButton},
        {"PlayButton", artgen::PlayButton}}},
      {"scroll_reference.txt",
       "What the scroll test's window must hold after a correct one-line\n"
       "# scroll, in the 8x8 font.",
       {{"ScrollReference", artgen::ScrollReference}}},
  };
  for (const Output& out : outputs) {
    // Pictures are drawn when their file's turn comes and stay in the order listed above.
    std::vector<imgconv::ArtImage> images;
    for (const auto& [name, draw] : out.pictures) images.push_back({name, draw().pixels()});
    std::string header =
        "# " + out.about + "\n# Drawn by tools/artgen; change the drawing there and run it again.\n#\n" + kLegendNote;
    std::string path = std::string(argv[1]) + "/" + out.file;
    // An existing file is replaced, and binary mode keeps line ends the same on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << imgconv::WriteArt(images, kLegend, header);
    // Catches a failed open as well, since writing to an unopened stream leaves it failed. The run
    // stops here, with earlier files already written.
    if (!file) {
      std::cerr << "artgen: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
