// The order of the book selection's list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookreader/bookreader.h"

namespace bookreader {
namespace {

// Checks how SortBooks orders titles and how ReadBookTitle gets them. Sorted takes its list by
// value, sorts that copy and joins title and file name, so one comparison shows both the order and
// which file each title came from.
std::vector<std::string> Sorted(std::vector<BookEntry> books) {
  SortBooks(books);
  std::vector<std::string> out;
  out.reserve(books.size());
  for (const auto& b : books) out.push_back(b.Title + "|" + b.FileName);
  return out;
}

TEST(BookOrder, ByCharacterCodeWithPrefixesFirst) {
  EXPECT_EQ(Sorted({{"apple", "BOOK.1"}, {"Zebra", "BOOK.2"}, {"Apple", "BOOK.3"}}),
            (std::vector<std::string>{"Apple|BOOK.3", "Zebra|BOOK.2", "apple|BOOK.1"}));
  EXPECT_EQ(Sorted({{"Tales of Old", "BOOK.A"}, {"Tales", "BOOK.B"}, {"", "BOOK.C"}}),
            (std::vector<std::string>{"|BOOK.C", "Tales|BOOK.B", "Tales of Old|BOOK.A"}));
}

TEST(BookOrder, CodesAbove127SortAfterLetters) {
  // 0x82 is 130 as an unsigned byte, above "z" at 122; compared as a signed char it would be
  // negative and come first.
  EXPECT_EQ(Sorted({{"\x82t\x82", "BOOK.1"}, {"zoo", "BOOK.2"}}),
            (std::vector<std::string>{"zoo|BOOK.2", "\x82t\x82|BOOK.1"}));
}

TEST(BookOrder, EqualTitlesKeepTheSearchOrder) {
  // The file names are deliberately out of order, so sorting equal titles by name would fail here.
  EXPECT_EQ(Sorted({{"Same", "BOOK.3"}, {"Other", "BOOK.9"}, {"Same", "BOOK.1"}, {"Same", "BOOK.2"}}),
            (std::vector<std::string>{"Other|BOOK.9", "Same|BOOK.3", "Same|BOOK.1", "Same|BOOK.2"}));
}

TEST(BookOrder, TheTitleIsTheFirstLineCutTo20) {
  ByteLines a("A rather long book title\r\nmore");
  EXPECT_EQ(ReadBookTitle(a), "A rather long book t");
  ByteLines b("");
  EXPECT_EQ(ReadBookTitle(b), "");
  ByteLines c("\x1AHidden\r\n");
  EXPECT_EQ(ReadBookTitle(c), "");
}

}  // namespace
}  // namespace bookreader
