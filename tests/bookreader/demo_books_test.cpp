// The demo books load as their descriptions promise.
#include <fstream>
#include <iterator>

#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

// Checks the demo books both as raw bytes and as loaded books. Load keeps the two side by side in
// Loaded, so a test can compare what a file holds with what the reader took from it. The last test
// copies the demo folder into a BookDir and looks at the selection list in a running session.
const fs::path kDemo = fs::path(ORS_SOURCE_DIR) / "demo" / "books";

// Binary mode keeps the CR LF pairs and a closing Ctrl-Z as they are in the file, which the tests
// look for.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Loaded {
  std::string bytes;
  bookreader::Book book;
};

Loaded Load(const std::string& name) {
  Loaded l{Slurp(kDemo / name), {}};
  bookreader::ClearBook(l.book);
  bookreader::ByteLines in(l.bytes);
  bookreader::ReadBook(in, l.book);
  return l;
}

// A line is tested for being empty before its first character is read.
bool AnyHighlighted(const bookreader::Book& b) {
  for (int n = 1; n <= b.ChapterCount; ++n)
    for (int k = 1; k <= 40; ++k)
      if (!b.At(n).Line(k).empty() && b.At(n).Line(k)[0] == '~') return true;
  return false;
}

TEST(DemoBooks, EachLoadsWholeWithoutWarnings) {
  for (const char* name : {"BOOK.001", "BOOK.002", "BOOK.003"}) {
    SCOPED_TRACE(name);
    Loaded l = Load(name);
    EXPECT_GT(l.book.ChapterCount, 0);
    EXPECT_FALSE(l.book.TooManyChapters);
    for (int n = 1; n <= l.book.ChapterCount; ++n) EXPECT_FALSE(l.book.Cut(n)) << n;
    // No line is cut on the way in.
    size_t start = 0;
    // Walks the raw bytes, since a stored line would already be cut to 65. A last line without CR
    // LF runs to the end of the file.
    while (start < l.bytes.size()) {
      size_t end = l.bytes.find("\r\n", start);
      if (end == std::string::npos) end = l.bytes.size();
      EXPECT_LE(end - start, 65u) << l.bytes.substr(start, end - start);
      start = end + 2;
    }
  }
}

TEST(DemoBooks, BetweenThemTheyShowEveryFeature) {
  Loaded almanac = Load("BOOK.001");
  EXPECT_GT(almanac.book.ChapterCount, 20);
  // The line ends on both sides make sure the marker stands alone on its line.
  EXPECT_NE(almanac.bytes.find("\r\n$$END$$\r\n"), std::string::npos);

  Loaded story = Load("BOOK.002");
  EXPECT_TRUE(AnyHighlighted(story.book));
  EXPECT_EQ(story.book.ChapterCount, 5);  // the heading after the end marker is not read

  Loaded knots = Load("BOOK.003");
  bool fullPage = false, squares = false;
  for (int n = 1; n <= knots.book.ChapterCount; ++n) {
    fullPage = fullPage || !knots.book.At(n).Line(40).empty();
    squares = squares || knots.book.At(n).Heading == std::string(20, '\xFE');
  }
  EXPECT_TRUE(fullPage);
  EXPECT_TRUE(squares);
  EXPECT_EQ(knots.bytes.back(), '\x1A');
}

TEST(DemoBooks, TheSelectionListsThemButNotTheBackup) {
  BookDir dir;
  // Copies the whole folder, backup included, so the empty fourth row below shows it was left out.
  for (const auto& e : fs::directory_iterator(kDemo)) fs::copy_file(e.path(), dir.path() / e.path().filename());
  auto s = Start(dir);
  platform::headless::DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 1, "A Garden Almanac"));
  // Titles are cut to 20 characters, here in the middle of a word.
  EXPECT_TRUE(SelectionRowShows(*s, 2, "Pocket Guide to Knot"));
  EXPECT_TRUE(SelectionRowShows(*s, 3, "The Lighthouse Keepe"));
  EXPECT_TRUE(AllOf(*s, 225, SelectionRowY(4) - 4, 390, SelectionRowY(4) + 5, 15));
  Click(*s, 300, SelectionRowY(3));
  ClickHeading(*s, 2);
  s->SavePng(ScreenPath("demo-story"));
  EXPECT_TRUE(PageLineShows(*s, 6, "5th March: no boat. Flour enough for nine days.", 3));
}

}  // namespace
}  // namespace leaftest
