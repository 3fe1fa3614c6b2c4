// orvane-shelf-window-demo: the shelf window over a few made-up sets and
// hits, to look at it and try it without an index. Opening runs the real
// programs, read-only, on the locations named here (the bundled demo data).
#include <cctype>
#include <string>
#include <vector>

#include "shelf/window/shelf_window.h"

namespace {

class DemoShelf : public shelf::ShelfSource {
 public:
  explicit DemoShelf(std::string demo) : demo_(std::move(demo)) {}

  std::vector<shelf::ShelfSet> Sets() override {
    return {
        {"magazine", "Veltmoor Issue 7 - Autumn 1995", demo_ + "/magazine", 24},
        {"books", "The Leafmere Demo Books", demo_ + "/books", 9},
        {"magazine", "Veltmoor Issue 12 - Caf\xC3\xA9 special", "/media/cd/mags.iso/issue12", 31},
        {"magazine", "Veltmoor Issue 13", "/media/cd/mags.iso/issue13", 1},
    };
  }

  std::vector<shelf::ShelfHit> Search(const std::string& words, std::size_t limit) override {
    std::vector<shelf::ShelfHit> all = {
        {demo_ + "/magazine", "veltmoor", "BRICKCOD", "Brick Code: the review",
         "...a \x01"
         "brick\x02 wall of puzzles, and the \x01"
         "brick\x02 code itself..."},
        {demo_ + "/books", "leafmere", "001:3", "Chapter 3: The Garden",
         "...behind the garden \x01"
         "wall\x02, where the pear trees stood in rows..."},
        {"/media/cd/mags.iso/issue12", "veltmoor", "CAFE", "Caf\xC3\xA9 Racer",
         "...the caf\xC3\xA9 on the corner, its \x01"
         "wall\x02 covered in posters..."},
    };
    std::vector<shelf::ShelfHit> hits;
    std::string w;
    for (char c : words) w.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const auto& h : all) {
      std::string text;
      for (char c : h.title + " " + h.snippet)
        text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      if (!w.empty() && text.find(w) != std::string::npos && hits.size() < limit) hits.push_back(h);
    }
    return hits;
  }

 private:
  std::string demo_;
};

}  // namespace

int main(int argc, char** argv) {
  DemoShelf source(ORS_DEMO_DIR);
  // The demo folders are the source tree's: nothing is written there.
  auto launch = [](shelf::window::Command command) {
    command.args.insert(command.args.begin(), "--read-only");
    return shelf::window::StartProgram(command);
  };
  return shelf::window::RunWindow(source, std::vector<std::string>(argv + 1, argv + argc), launch);
}
