// Choosing a book from the directory.
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Top left corners of the two scroll arrows in the selection dialog. The same corner pixels tell
// whether an arrow is drawn pressed.
constexpr int kUpArrowX = 395, kUpArrowY = 202, kDownArrowX = 395, kDownArrowY = 284;

// Writes BOOK.001, BOOK.002 and so on. The number in the title is padded to two digits because
// titles sort by character: "Volume 9" would come after "Volume 10", but "Volume 09" comes before
// it.
void ManyBooks(const BookDir& dir, int count) {
  for (int n = 1; n <= count; ++n) {
    char ext[8];
    std::snprintf(ext, sizeof ext, "%03d", n);
    char title[32];
    std::snprintf(title, sizeof title, "Volume %02d", n);
    dir.Book(std::string("BOOK.") + ext,
             {title, "@In volume " + std::to_string(n), "Page of volume " + std::to_string(n)});
  }
}

// The offset of 7 moves the click from the corner to well inside the arrow.
void ClickArrow(Session& s, int x, int y) { Click(s, x + 7, y + 7); }

TEST(Selection, ABackupDoesNotCountSoOneBookOpensAtOnce) {
  BookDir dir;
  dir.Book("BOOK.001", {"The Real One", "@A", "real"});
  dir.Book("BOOK.BAK", {"The Backup", "@A", "old"});
  // Without parameters the program looks through the directory. Counting the .BAK file would make
  // two books and open the selection instead.
  auto s = Start(dir);
  EXPECT_FALSE(SelectionUp(*s));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - The Real One"));
}

TEST(Selection, ABookWithoutExtensionIsListedAndOpens) {
  BookDir dir;
  dir.Book("BOOK", {"Bare Name", "@A", "bare"});
  dir.Book("BOOK.002", {"With Extension", "@B", "ext"});
  dir.Book("NOTBOOK.003", {"Not Listed", "@C", "no"});
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  s->SavePng(ScreenPath("selection"));
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Bare Name"));
  EXPECT_TRUE(SelectionRowShows(*s, 2, "With Extension"));
  // Three files but two rows: row 3, y 225 to 234, must be blank because NOTBOOK.003 merely
  // contains the word BOOK.
  EXPECT_TRUE(AllOf(*s, 225, SelectionRowY(3) - 4, 390, SelectionRowY(3) + 5, 15));
  Click(*s, 300, SelectionRowY(1));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Bare Name"));
  EXPECT_TRUE(PageLineShows(*s, 1, "bare"));
}

// Capitals have lower codes than small letters, so "Zebras" (Z is 90) comes before "tales of the
// sea" (t is 116). A title that is the beginning of another, such as "Tales", comes first.
TEST(Selection, TitlesSortByCharacterCode) {
  BookDir dir;
  dir.Book("BOOK.001", {"tales of the sea", "@A", "a"});
  dir.Book("BOOK.002", {"Tales of the sea", "@B", "b"});
  dir.Book("BOOK.003", {"Tales", "@C", "c"});
  dir.Book("BOOK.004", {"Zebras", "@D", "d"});
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Tales"));
  EXPECT_TRUE(SelectionRowShows(*s, 2, "Tales of the sea"));
  EXPECT_TRUE(SelectionRowShows(*s, 3, "Zebras"));
  EXPECT_TRUE(SelectionRowShows(*s, 4, "tales of the sea"));
  Click(*s, 300, SelectionRowY(4));
  // Row 4 holds the book from BOOK.001, so this shows that a row leads to its own file after
  // sorting and not to the fourth file.
  EXPECT_TRUE(PageLineShows(*s, 1, "a"));
}

TEST(Selection, NineBooksDoNotScroll) {
  BookDir dir;
  ManyBooks(dir, 9);
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 09"));
  // The arrow shows pressed while held, the list stays.
  s->MoveTo(kDownArrowX + 7, kDownArrowY + 7);
  // Pressed and released separately, since Click would let go before the held picture could be
  // checked.
  s->Press();
  s->WaitIdle();
  EXPECT_EQ(s->Pixel(kDownArrowX, kDownArrowY), 8);  // the pressed picture's dark edge
  s->Release();
  s->WaitIdle();
  // Back to the light edge after the release. With nine books for nine rows there is nowhere to
  // scroll, so both ends of the list stay as they were.
  EXPECT_EQ(s->Pixel(kDownArrowX, kDownArrowY), 15);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 01"));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 09"));
}

TEST(Selection, TenBooksScrollByOneAndBack) {
  BookDir dir;
  ManyBooks(dir, 10);
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 09"));
  ClickArrow(*s, kDownArrowX, kDownArrowY);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 02"));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 10"));
  // Ten books in nine rows allow one step. The second click finds the list at its end and must
  // leave row 1 at "Volume 02".
  ClickArrow(*s, kDownArrowX, kDownArrowY);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 02"));
  ClickArrow(*s, kUpArrowX, kUpArrowY);
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 01"));
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 09"));
  ClickArrow(*s, kDownArrowX, kDownArrowY);
  // The list is scrolled by one, so row 9 stands for book 10. Ignoring the scroll position would
  // open "Volume 09".
  Click(*s, 300, SelectionRowY(9));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Volume 10"));
}

TEST(Selection, FiftyBooksAtMost) {
  BookDir dir;
  // Two more than the list takes, so volumes 51 and 52 must not turn up.
  ManyBooks(dir, 52);
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  // Hold the down arrow: the list moves until the 50th book is at the bottom.
  s->MoveTo(kDownArrowX + 7, kDownArrowY + 7);
  s->Press();
  // Runs for a set time with the button held, long enough for the 50 - 9 = 41 steps to the end of
  // the list.
  s->RunFor(5000);
  s->Release();
  s->WaitIdle();
  EXPECT_TRUE(SelectionRowShows(*s, 9, "Volume 50"));
  // With the 50th book in row 9, row 1 holds 50 - 9 + 1 = 42.
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Volume 42"));
}

TEST(Selection, APressBelowAShortListDoesNothing) {
  BookDir dir;
  ManyBooks(dir, 3);
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  // Rows 4 and 9 are empty with three books. The other two values lie at the edges of the list:
  // 204 is one pixel above the text of row 1, and 295 is ten below the top of row 9's text.
  for (int y : {SelectionRowY(4), SelectionRowY(9), 204, 295}) {
    SCOPED_TRACE(y);
    Click(*s, 300, y);
    EXPECT_TRUE(SelectionUp(*s));
  }
  // Shows that the ignored presses left the dialog working, with the last filled row still open to
  // choice.
  Click(*s, 300, SelectionRowY(3));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Volume 03"));
}

TEST(Selection, TheChoiceIsThePressAndFlashesLightRed) {
  BookDir dir;
  ManyBooks(dir, 4);
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  s->MoveTo(300, SelectionRowY(2));
  s->Press();
  // A short run instead of WaitIdle, which would carry on until the dialog has closed and the
  // flash is gone.
  s->RunFor(20);
  EXPECT_TRUE(SelectionRowShows(*s, 2, "Volume 02", 12));
  s->WaitIdle();
  // Still held: the dialog has gone and the book is open.
  EXPECT_FALSE(SelectionUp(*s));
  // Checked before Release, so the book must have opened on the press alone.
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Volume 02"));
  s->Release();
  s->WaitIdle();
}

TEST(Selection, NoBookEndsTheProgram) {
  BookDir dir;
  dir.Book("BOOK.BAK", {"Only a backup"});
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(MessageBoxUp(*s, "No Books..."));
  EXPECT_TRUE(BoxLineShows(*s, 220, "There are no"));
  EXPECT_TRUE(BoxLineShows(*s, 235, "books in this"));
  EXPECT_TRUE(BoxLineShows(*s, 250, "directory!"));
  Type(*s, "o");
  // An ASSERT because the result below has meaning once the program has ended.
  ASSERT_TRUE(s->Ended());
  EXPECT_FALSE(s->Result().runtimeError);
  EXPECT_EQ(s->Result().exitCode, 0);
  EXPECT_EQ(s->Result().status, 1);  // nothing to read is no success
  // The program must leave graphics mode on this way out too.
  EXPECT_EQ(s->machine().video.mode, platform::VideoMode::Text);
}

TEST(Selection, BooksGoneWhenTheBookIconIsUsedEndTheProgram) {
  BookDir dir;
  dir.Book("BOOK.001", {"Soon gone", "@A", "a"});
  auto s = Start(dir);
  ASSERT_TRUE(TitleBarShows(*s, "Leafmere - Soon gone"));
  // The book is already loaded and on screen when its file goes, so the Book icon must look at the
  // directory again to notice.
  fs::remove(dir.path() / "BOOK.001");
  ClickTile(*s, kBookX);
  ASSERT_TRUE(MessageBoxUp(*s, "No Books..."));
  Type(*s, "o");
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 1);
}

TEST(Selection, ABookThatVanishedBeforeItsLoadLeavesAnEmptyBook) {
  BookDir dir;
  dir.Book("BOOK.001", {"Stays", "@A", "still here"});
  dir.Book("BOOK.002", {"Vanishes", "@B", "gone soon"});
  // Starting with BOOK.001 puts a title, a heading and a page on screen, so there is something for
  // the failed load to leave behind.
  auto s = Start(dir, {"001"});
  ASSERT_TRUE(PageLineShows(*s, 1, "still here"));
  ClickTile(*s, kBookX);
  ASSERT_TRUE(SelectionUp(*s));
  // Removed after the list is drawn: the row is still there to click, and the failure comes when
  // the file is read.
  fs::remove(dir.path() / "BOOK.002");
  Click(*s, 300, SelectionRowY(2));
  ASSERT_TRUE(MessageBoxUp(*s, "Error"));
  EXPECT_TRUE(BoxLineShows(*s, 250, "BOOK.002"));
  Type(*s, "o");
  // Nothing of the previous book stays: no title, no headings, a blank page.
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - "));
  // "Leafmere - Stays" is centred from x 265 and the bare prefix from x 285, so the two checks
  // look in different places.
  EXPECT_FALSE(TitleBarShows(*s, "Leafmere - Stays"));
  EXPECT_TRUE(AllOf(*s, 421, 36, 627, 471, 7));
  EXPECT_TRUE(PageBlank(*s));
}

TEST(Selection, ADirectoryNamedLikeABookIsNotListed) {
  BookDir dir;
  dir.Book("BOOK.001", {"Readable", "@A", "a"});
  std::filesystem::create_directory(dir.path() / "BOOK.DIR");  // found by name, not a file
  dir.Book("BOOK.002", {"Also readable", "@B", "b"});
  auto s = Start(dir);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 1, "Also readable"));
  EXPECT_TRUE(SelectionRowShows(*s, 2, "Readable"));
  // A third row would mean that BOOK.DIR had been listed. The two real books sort by title, which
  // puts BOOK.002 above BOOK.001.
  EXPECT_TRUE(AllOf(*s, 225, SelectionRowY(3) - 4, 390, SelectionRowY(3) + 5, 15));
}

}  // namespace
}  // namespace leaftest
