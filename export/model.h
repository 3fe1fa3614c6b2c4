// What an export holds: the issue or the books as the programs read them,
// already turned into Unicode, with the pictures as the screen drew them.
// Every text here is UTF-8 without control characters; names from the data
// files are shown the same way (their raw bytes stay with the loader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

// One stored line: its text (markers removed) and its look.
struct Line {
  std::string text;
  bool highlight = false;  // "~": the highlight colour
  bool fixed = false;      // "`": one character every 6 pixels
};

// A screen shot as the screen-shot viewer leaves it on the screen.
struct Picture {
  std::string name;      // as the article names it
  std::string fileName;  // file in the export (sanitised, unique)
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, width x height
  bool wide = false;          // 320x200 shown stretched to 4:3
};

struct Article {
  std::string file;         // "AWORDFRO.TXT"
  std::string slug;         // file name stem in the export, sanitised and unique
  std::string caption;      // the viewer's title
  std::vector<Line> lines;  // the whole article
  // Where the viewer stops (its 2000 lines) when the article goes on past
  // it; 0 when the viewer shows every line.
  size_t viewerEnd = 0;
  std::vector<Picture> pictures;
};

struct Entry {
  std::string text;  // as the contents list shows it
  std::string file;  // the article it names
  int article = -1;  // index into Issue::articles; -1: missing or unreadable
};

struct Section {
  std::string label;
  std::string file;
  std::vector<Entry> entries;
};

struct Tune {
  std::string name;
  std::string slug;
  std::vector<uint8_t> module;   // the file as found
  std::vector<int16_t> samples;  // mono, as the player mixes it
  int rate = 0;
};

struct Issue {
  std::string identity;  // first line of VELTMOOR.CFG
  std::vector<Section> sections;
  std::vector<Article> articles;  // in the order the contents first list them
  std::vector<Tune> tunes;
  std::vector<std::string> closing;  // NEXT.TXT as the closing screen shows it
};

struct Chapter {
  std::string heading;
  std::vector<Line> lines;  // trailing blank lines dropped
};

struct Book {
  std::string file;
  std::string slug;
  std::string title;
  std::vector<Chapter> chapters;
};

struct BookSet {
  std::vector<Book> books;
};

}  // namespace exporter
