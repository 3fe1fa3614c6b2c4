// The mouse wheel moves the chapter list and the book selection one row a
// notch, exactly as their own arrows do.
#include <cstdio>
#include <vector>

#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

std::vector<int> Screen(const Session& s) {
  std::vector<int> px;
  px.reserve(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) px.push_back(s.Pixel(x, y));
  return px;
}

void Wheel(Session& s, int notches) {
  s.Wheel(notches);
  s.WaitIdle();
}

int First() { return bookreader::S().FirstListed; }

void ManyBooks(const BookDir& dir, int count) {
  for (int n = 1; n <= count; ++n) {
    char ext[8], title[32];
    std::snprintf(ext, sizeof ext, "%03d", n);
    std::snprintf(title, sizeof title, "Volume %02d", n);
    dir.Book(std::string("BOOK.") + ext, {title, "@In volume " + std::to_string(n), "Page"});
  }
}

TEST(Wheel, ChapterListMovesAsItsArrowsDo) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Twenty-one", 21));
  auto byArrow = Start(dir, {"001"});
  Click(*byArrow, 611 + 7, 448 + 7);  // the down arrow: one step, the last
  ASSERT_TRUE(HeadingShows(*byArrow, 1, "Chapter 2"));
  const auto stepped = Screen(*byArrow);
  byArrow.reset();

  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  Wheel(*s, 1);
  EXPECT_EQ(First(), 2);
  EXPECT_EQ(Screen(*s), stepped);
}

TEST(Wheel, ChapterListTakesOneHeadingANotchWithinItsEnds) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Long", 60));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  Wheel(*s, 5);
  EXPECT_EQ(First(), 6);
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 6"));
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 25"));
  Wheel(*s, -2);
  EXPECT_EQ(First(), 4);
  Wheel(*s, -9);
  EXPECT_EQ(First(), 1);
  Wheel(*s, 99);
  EXPECT_EQ(First(), 41);
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 60"));
}

TEST(Wheel, ChapterListIgnoresTheWheelWhenTurnedOff) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Long", 60));
  auto s = Start(dir, {"001"}, {"--wheel=no"});
  Wheel(*s, 5);
  EXPECT_EQ(First(), 1);
}

TEST(Wheel, BookSelectionMovesAsItsArrowsDo) {
  BookDir dir;
  ManyBooks(dir, 10);
  auto byArrow = Start(dir);
  ASSERT_TRUE(SelectionUp(*byArrow));
  Click(*byArrow, 395 + 7, 284 + 7);  // the down arrow: one step, the last
  ASSERT_TRUE(SelectionRowShows(*byArrow, 1, "Volume 02"));
  const auto stepped = Screen(*byArrow);
  byArrow.reset();

  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  Wheel(*s, 1);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 02"));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 10"));
  EXPECT_EQ(Screen(*s), stepped);
  Wheel(*s, -3);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 01"));
  // The pointer still rests inside the list: move it before the press, or
  // the press can be read with the old place.
  s->MoveTo(300, SelectionRowY(9));
  s->WaitIdle();
  Click(*s, 300, SelectionRowY(9));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Volume 09"));
}

TEST(Wheel, BookSelectionScrollsALongListToItsEnd) {
  BookDir dir;
  ManyBooks(dir, 30);
  auto s = Start(dir);
  Wheel(*s, 4);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 05"));
  Wheel(*s, 40);
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 30"));
}

}  // namespace
}  // namespace leaftest
