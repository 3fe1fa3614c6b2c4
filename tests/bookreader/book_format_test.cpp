// The book file format, read from bytes: what lands in the store.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookreader/book.h"

namespace bookreader {
namespace {

// Feeds small book files, built in memory, through ClearBook and ReadBook and checks the Book that
// results. Dos joins lines with CR LF, Repeat and operator+ build long chapters, and Read does one
// whole load. The first test runs a table of cases, each with its file, its chapter count and a
// check of its own; the others try the limit of 100 chapters and the reuse of one Book for a
// second load.
std::string Dos(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Numbers run from 1, so the text names its own place: with "a" and 41 the last entry is "a41",
// and Line(40) must read "a40".
std::vector<std::string> Repeat(const std::string& prefix, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ClearBook comes before ReadBook in each load here, so a case begins with an empty book and an
// expected "" means that nothing was stored there.
Book Read(const std::string& bytes) {
  Book book;
  ClearBook(book);
  ByteLines in(bytes);
  ReadBook(in, book);
  return book;
}

// The chapter count is compared for each case; check adds what is special to it and may be empty,
// as nullptr is in one row.
struct FormatCase {
  const char* name;
  std::string file;
  int chapters;
  std::function<void(const Book&)> check;
};

TEST(BookFormat, WhatTheStoreHolds) {
  // Twenty bytes of 0xFE, the heading expected for a bare "@". One check holds this string by
  // reference, so it has to outlive the calls in the loop below.
  const std::string squares(20, '\xFE');
  const std::vector<FormatCase> cases = {
      {"title only", Dos({"Just a title"}), 0,
       [](const Book& b) {
         EXPECT_EQ(b.Title, "Just a title");
         EXPECT_EQ(b.At(1).Line(1), "");
       }},
      {"lines before the first heading are skipped", Dos({"T", "preface", "@One", "first"}), 1,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Heading, "One");
         EXPECT_EQ(b.At(1).Line(1), "first");
         EXPECT_EQ(b.At(1).Line(2), "");
       }},
      {"@ alone gives 20 small squares", Dos({"T", "@", "text"}), 1,
       [&](const Book& b) { EXPECT_EQ(b.At(1).Heading, squares); }},
      {"title, heading and line are cut", Dos({std::string(30, 'T'), "@" + std::string(25, 'H'), std::string(80, 'x')}),
       1,
       [](const Book& b) {
         // The inputs are longer than the store keeps: 30 characters of title and 25 of heading
         // come back as 20 each, and 80 of text as 65.
         EXPECT_EQ(b.Title, std::string(20, 'T'));
         EXPECT_EQ(b.At(1).Heading, std::string(20, 'H'));
         EXPECT_EQ(b.At(1).Line(1), std::string(65, 'x'));
       }},
      {"blank lines keep their places", Dos({"T", "@A", "one", "", "three"}), 1,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(2), "");
         EXPECT_EQ(b.At(1).Line(3), "three");
       }},
      {"$ first or second leaves a blank position", Dos({"T", "@A", "$cost", "a$b", "ab$", "$", "last"}), 1,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(1), "");
         EXPECT_EQ(b.At(1).Line(2), "");
         EXPECT_EQ(b.At(1).Line(3), "ab$");
         EXPECT_EQ(b.At(1).Line(4), "");
         EXPECT_EQ(b.At(1).Line(5), "last");
       }},
      {"~ lines are stored with the ~", Dos({"T", "@A", "~Bright", "plain"}), 1,
       [](const Book& b) { EXPECT_EQ(b.At(1).Line(1), "~Bright"); }},
      {"exactly 40 lines, then a heading",
       Dos(std::vector<std::string>{"T", "@A"} + Repeat("a", 40) + std::vector<std::string>{"@B", "b"}), 2,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(40), "a40");
         EXPECT_FALSE(b.Cut(1));
         EXPECT_EQ(b.At(2).Line(1), "b");
       }},
      {"a 41st line marks the chapter",
       Dos(std::vector<std::string>{"T", "@A"} + Repeat("a", 41) + std::vector<std::string>{"@B", "b"}), 2,
       [](const Book& b) {
         EXPECT_TRUE(b.Cut(1));
         EXPECT_FALSE(b.Cut(2));
         EXPECT_EQ(b.At(1).Line(40), "a40");
       }},
      {"only blanks after the 40th line",
       Dos(std::vector<std::string>{"T", "@A"} + Repeat("a", 40) + std::vector<std::string>{"", "   ", "@B", "b"}), 2,
       [](const Book& b) { EXPECT_FALSE(b.Cut(1)); }},
      {"a cut last chapter at the end of the file", Dos(std::vector<std::string>{"T", "@A"} + Repeat("a", 45)), 1,
       [](const Book& b) { EXPECT_TRUE(b.Cut(1)); }},
      {"a heading on the last line begins nothing", Dos({"T", "@A", "a", "@B"}), 1,
       [](const Book& b) { EXPECT_EQ(b.At(2).Heading, ""); }},
      {"the same without a final line end", "T\r\n@A\r\na\r\n@B", 1, nullptr},
      {"nothing after the end marker is read", Dos({"T", "@A", "a", "$$END$$", "@B", "b"}), 1,
       [](const Book& b) { EXPECT_EQ(b.At(1).Line(2), ""); }},
      {"the end marker with a trailing blank is a blank position", Dos({"T", "@A", "a", "$$END$$ ", "c", "@B", "b"}), 2,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(2), "");
         EXPECT_EQ(b.At(1).Line(3), "c");
       }},
      {"Ctrl-Z ends the file", Dos({"T", "@A", "a"}) + "b\x1A" + Dos({"c", "@B", "x"}), 1,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(2), "b");
         EXPECT_EQ(b.At(1).Line(3), "");
       }},
      {"LF and CR alone end lines too", "T\n@A\ra\nb\r\n", 1,
       [](const Book& b) {
         EXPECT_EQ(b.At(1).Line(1), "a");
         EXPECT_EQ(b.At(1).Line(2), "b");
       }},
      {"an empty file", "", 0, [](const Book& b) { EXPECT_EQ(b.Title, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Book book = Read(c.file);
    EXPECT_EQ(book.ChapterCount, c.chapters);
    EXPECT_FALSE(book.TooManyChapters);
    // An empty std::function throws when called, so the row without a check has to be passed over
    // here.
    if (c.check) c.check(book);
  }
}

TEST(BookFormat, The101stHeadingEndsTheBook) {
  std::vector<std::string> lines = {"Long"};
  // Two headings more than fit: the 101st sets the warning, and neither it nor the 102nd may
  // change chapter 100 or the count.
  for (int i = 1; i <= 102; ++i) lines.insert(lines.end(), {"@C" + std::to_string(i), "text"});
  Book book = Read(Dos(lines));
  EXPECT_EQ(book.ChapterCount, 100);
  EXPECT_TRUE(book.TooManyChapters);
  EXPECT_EQ(book.At(100).Heading, "C100");
  EXPECT_EQ(book.At(100).Line(1), "text");
}

TEST(BookFormat, ExactlyOneHundredChaptersIsNoWarning) {
  std::vector<std::string> lines = {"Full"};
  for (int i = 1; i <= 100; ++i) lines.insert(lines.end(), {"@C" + std::to_string(i), "text"});
  Book book = Read(Dos(lines));
  EXPECT_EQ(book.ChapterCount, 100);
  EXPECT_FALSE(book.TooManyChapters);
}

// Loads twice into one Book, the first time with more chapters, more lines and a cut chapter, so
// anything left over from it would show in the second.
TEST(BookFormat, ALoadForgetsThePreviousBook) {
  Book book;
  ClearBook(book);
  const std::string first =
      Dos(std::vector<std::string>{"First", "@A"} + Repeat("a", 41) + std::vector<std::string>{"@B", "b", "@C", "c"});
  const std::string second = Dos({"Second", "@X", "x"});
  {
    ByteLines in(first);
    ReadBook(in, book);
  }
  // Stops the test if the first load did not fill three chapters, as the checks below would then
  // prove nothing.
  ASSERT_EQ(book.ChapterCount, 3);
  ClearBook(book);
  ByteLines in(second);
  ReadBook(in, book);
  EXPECT_EQ(book.ChapterCount, 1);
  EXPECT_FALSE(book.Cut(1));
  // Without clearing, this would still be "a2", the heading of chapter 2 "B" and the first line of
  // chapter 3 "c".
  EXPECT_EQ(book.At(1).Line(2), "");
  EXPECT_EQ(book.At(2).Heading, "");
  EXPECT_EQ(book.At(3).Line(1), "");
}

}  // namespace
}  // namespace bookreader
