// Loading books: what the reader sees for each kind of file, and the warnings.
#include "platform/input.h"
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Builds the file as a string instead of writing it, so that a case can add raw bytes such as
// Ctrl-Z between two runs of lines.
std::string Dos(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

Lines Numbered(const std::string& prefix, int n) {
  Lines out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Answers the load warnings in turn and checks what each names.
void AnswerWarnings(Session& s, const std::vector<std::string>& firstLines, char answer = 'y') {
  // The boxes come one after another, and answering one with "y" brings up the next. The order of
  // firstLines is therefore checked too. A failed ASSERT leaves only this helper, not the calling
  // test.
  for (const auto& line : firstLines) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(QuestionUp(s, "Error..."));
    EXPECT_TRUE(BoxLineShows(s, 210, line));
    EXPECT_TRUE(BoxLineShows(s, 260, "Do you want to continue anyway?"));
    Type(s, std::string(1, answer));
  }
}

TEST(Loading, WhatEachBookShows) {
  // Each case is one whole BOOK.001. The warnings are answered before check runs, so check sees
  // the screen with no box over it. An empty list means that the book must load without a
  // question.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> warnings;  // first line of each warning box, in order
    std::function<void(Session&)> check;
  };
  const std::vector<Case> cases = {
      {"no heading line: no chapters",
       Dos({"Empty", "some words", "more words"}),
       {},
       [](Session& s) {
         EXPECT_TRUE(TitleBarShows(s, "Leafmere - Empty"));
         // The heading list and the arrow strip beside it are one plain area, so neither a button
         // nor an arrow may be drawn.
         EXPECT_TRUE(AllOf(s, 421, 36, 627, 471, 7));
         EXPECT_TRUE(PageBlank(s));
       }},
      {"@ alone",
       Dos({"Squares", "@", "under squares"}),
       {},
       [](Session& s) {
         // A heading with no text is replaced by 20 of the square character FE, the full width of
         // a button.
         EXPECT_TRUE(HeadingShows(s, 1, std::string(20, '\xFE')));
         EXPECT_TRUE(PageLineShows(s, 1, "under squares"));
       }},
      {"long heading and line are cut",
       Dos({"Cuts", "@" + std::string(24, 'H'), std::string(70, 'w')}),
       {},
       [](Session& s) {
         EXPECT_TRUE(HeadingShows(s, 1, std::string(20, 'H')));
         EXPECT_TRUE(PageLineShows(s, 1, std::string(65, 'w')));
       }},
      {"exactly 40 lines and a heading",
       Dos(Join({{"Full", "@Long"}, Numbered("line ", 40), {"@Next", "x"}})),
       {},
       [](Session& s) {
         // Forty lines fill the page exactly and bring no warning. The next case adds one more
         // line and must be asked about.
         EXPECT_TRUE(PageLineShows(s, 40, "line 40"));
         EXPECT_TRUE(HeadingShows(s, 2, "Next"));
       }},
      {"a 41st line",
       Dos(Join({{"Over", "@Long one"}, Numbered("line ", 41), {"@Next", "x"}})),
       {"Chapter: Long one"},
       [](Session& s) { EXPECT_TRUE(PageLineShows(s, 40, "line 40")); }},
      {"only blanks after the 40th line",
       Dos(Join({{"Blank tail", "@Long"}, Numbered("line ", 40), {"", "  ", "@Next", "x"}})),
       {},
       [](Session& s) { EXPECT_TRUE(HeadingShows(s, 2, "Next")); }},
      {"two cut chapters are named in order",
       Dos(Join({{"Twice", "@Alpha"}, Numbered("a", 42), {"@Beta", "b"}, {"@Gamma"}, Numbered("g", 50)})),
       {"Chapter: Alpha", "Chapter: Gamma"},
       nullptr},
      {"$ lines leave blank positions",
       Dos({"Dollars", "@Costs", "first", "$ hidden", "x$ hidden", "fourth"}),
       {},
       [](Session& s) {
         EXPECT_TRUE(PageLineShows(s, 1, "first"));
         EXPECT_TRUE(AllOf(s, 23, 34 + 9 * 2, 402, 34 + 9 * 4 - 1, 15));
         EXPECT_TRUE(PageLineShows(s, 4, "fourth"));
       }},
      {"highlighted lines",
       Dos({"Bright", "@Marks", "~Look here", "plain"}),
       {},
       [](Session& s) {
         EXPECT_TRUE(PageLineShows(s, 1, "Look here", 3));
         // The text starts at the left edge of the line, so the mark is removed and not merely
         // drawn as a space.
         EXPECT_FALSE(PageLineShows(s, 1, "~Look here", 3));
         EXPECT_TRUE(PageLineShows(s, 2, "plain"));
       }},
      {"Ctrl-Z ends the book",
       Dos({"Short", "@One", "kept"}) + "\x1A" + Dos({"lost", "@Two", "lost too"}),
       {},
       [](Session& s) {
         EXPECT_TRUE(PageLineShows(s, 1, "kept"));
         // Row 2 of the list must be bare background from y 67 to 85, which shows that "@Two"
         // after the Ctrl-Z made no chapter.
         EXPECT_TRUE(AllOf(s, 421, HeadingY(2) - 1, 627, HeadingY(2) + 17, 7));
       }},
      {"the end marker",
       Dos({"Ends", "@One", "kept", "$$END$$", "@Two", "lost"}),
       {},
       [](Session& s) { EXPECT_TRUE(AllOf(s, 421, HeadingY(2) - 1, 627, HeadingY(2) + 17, 7)); }},
      {"the end marker with a blank after it",
       Dos({"Ends", "@One", "kept", "$$END$$ ", "@Two", "read"}),
       {},
       [](Session& s) { EXPECT_TRUE(HeadingShows(s, 2, "Two")); }},
  };
  // A fresh directory and session for each case, as the book is loaded only from the parameter at
  // the start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BookDir dir;
    dir.Bytes("BOOK.001", c.file);
    auto s = Start(dir, {"001"});
    DumpScreenOnFailure dump(*s, c.name);
    AnswerWarnings(*s, c.warnings);
    // Catches any warning beyond those listed, and any at all where none is listed.
    EXPECT_FALSE(QuestionUp(*s, "Error..."));
    EXPECT_FALSE(MessageBoxUp(*s, "Error"));
    // A case that is only about its warnings has no check, and calling an empty std::function
    // would throw.
    if (c.check) c.check(*s);
    EXPECT_FALSE(s->Ended());
  }
}

TEST(Loading, TheWarningComesAfterChapterOneIsShown) {
  BookDir dir;
  dir.Book("BOOK.001", Join({{"Over", "@Long one"}, Numbered("line ", 45)}));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(QuestionUp(*s, "Error..."));
  EXPECT_TRUE(PageLineShows(*s, 1, "line 1"));
  EXPECT_TRUE(HeadingShows(*s, 1, "Long one"));
  EXPECT_TRUE(BoxLineShows(*s, 220, "Exceeds available screen space!"));
  EXPECT_TRUE(BoxLineShows(*s, 230, "Only the first 40 lines will be"));
  EXPECT_TRUE(BoxLineShows(*s, 240, "displayed!"));
}

// "No", "Cancel" and Esc all count as a refusal. Each needs its own session because the program is
// over afterwards.
TEST(Loading, AnythingButYesToAWarningEndsTheProgram) {
  const std::vector<std::pair<const char*, std::function<void(Session&)>>> answers = {
      {"No", [](Session& s) { Type(s, "n"); }},
      {"Cancel", [](Session& s) { Type(s, "c"); }},
      {"Esc", [](Session& s) { Tap(s, platform::keys::Esc); }},
  };
  BookDir dir;
  dir.Book("BOOK.001", Join({{"Over", "@Long one"}, Numbered("line ", 41)}));
  for (const auto& [name, answer] : answers) {
    SCOPED_TRACE(name);
    auto s = Start(dir, {"001"});
    ASSERT_TRUE(QuestionUp(*s, "Error..."));
    answer(*s);
    s->WaitIdle();
    EXPECT_TRUE(s->Ended());
    // Refusing is an ordinary way out, so the status is 0 and not an error code.
    EXPECT_EQ(s->Result().status, 0);
  }
}

TEST(Loading, A101stHeadingAsksFirstAndNoEnds) {
  Lines lines{"Huge"};
  // Two lines for each chapter, 101 chapters in all: one more than the program can hold.
  for (int n = 1; n <= 101; ++n) lines.insert(lines.end(), {"@Part " + std::to_string(n), "words"});
  BookDir dir;
  dir.Book("BOOK.001", lines);
  {
    // The inner scope destroys this session before the second one starts on the same directory.
    auto s = Start(dir, {"001"});
    DumpScreenOnFailure dump(*s);
    ASSERT_TRUE(QuestionUp(*s, "Error..."));
    EXPECT_TRUE(BoxLineShows(*s, 210, "More chapters are present in"));
    EXPECT_TRUE(BoxLineShows(*s, 220, "this book than Leafmere can"));
    EXPECT_TRUE(BoxLineShows(*s, 230, "handle.  Only the first 100"));
    EXPECT_TRUE(BoxLineShows(*s, 240, "will be used!"));
    Type(*s, "n");
    EXPECT_TRUE(s->Ended());
  }
  auto s = Start(dir, {"001"});
  AnswerWarnings(*s, {"More chapters are present in"});
  EXPECT_FALSE(QuestionUp(*s, "Error..."));
  // After "y" the first 100 chapters are kept and the 101st is left out.
  EXPECT_EQ(bookreader::S().Book.ChapterCount, 100);
}

TEST(Loading, AMissingFileIsNamedAndTheProgramGoesOn) {
  BookDir dir;
  // The directory holds one book, and not the one asked for. That matters twice: BOOK.404 is
  // missing, and the Book icon later finds a single book and opens it without showing the
  // selection.
  dir.Book("BOOK.001", {"Present", "@One", "Here."});
  auto s = Start(dir, {"404"});
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(MessageBoxUp(*s, "Error"));
  EXPECT_TRUE(BoxLineShows(*s, 250, "BOOK.404"));
  Click(*s, 306, 288);
  EXPECT_FALSE(MessageBoxUp(*s, "Error"));
  // With no book loaded the title after the dash is empty. TitleBarShows centres by length, so the
  // shorter text is also expected in its own place.
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - "));
  EXPECT_TRUE(PageBlank(*s));
  EXPECT_TRUE(AllOf(*s, 421, 36, 627, 471, 7));
  // The Book icon leads on: with one book left it is opened at once.
  ClickTile(*s, kBookX);
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Present"));
  EXPECT_TRUE(PageLineShows(*s, 1, "Here."));
}

TEST(Loading, SlashXtInAnyCaseOpensTheSelection) {
  // Two books are needed, because a single one would be opened at once and no selection would
  // appear.
  BookDir dir;
  dir.Book("BOOK.001", {"One", "@A", "a"});
  dir.Book("BOOK.002", {"Two", "@B", "b"});
  for (const char* p : {"/XT", "/xt", "/Xt"}) {
    SCOPED_TRACE(p);
    auto s = Start(dir, {p});
    EXPECT_TRUE(SelectionUp(*s));
    // The parameter must be taken as a switch and not as the ending of a book's file name, which
    // would bring up the missing file box.
    EXPECT_FALSE(MessageBoxUp(*s, "Error"));
  }
}

TEST(Loading, TrailingBlanksOfTheParameterAreDropped) {
  BookDir dir;
  dir.Book("BOOK.7", {"Seven", "@A", "a"});
  // If the blanks were kept, the file name would not be BOOK.7 and the title bar would not show
  // "Seven".
  auto s = Start(dir, {"7  "});
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Seven"));
}

TEST(Loading, TheFileReaderAgreesWithTheByteReader) {
  // The fuzz targets read books from bytes; the program reads them through
  // DOS. Both must give the same store for the same bytes.
  const std::vector<std::string> files = {
      Dos({"T", "@A", "a", "", "~b"}),
      "T\n@A\ra\r\r\nb\n\n@B\nc",
      Dos({"T", "@A"}) + "x\x1A" + "y\r\n",
      Dos(Join({{std::string(300, 't'), "@" + std::string(300, 'h')}, {std::string(300, 'l')}})),
      std::string("\r\n\r\n@\r\n\xFE\xFF\r\n"),
  };
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    BookDir dir;
    dir.Bytes("BOOK.001", files[i]);
    auto s = Start(dir, {"001"});
    bookreader::Book expected;
    // The expected store is cleared before reading, so that positions the file does not fill have
    // a defined content to compare.
    bookreader::ClearBook(expected);
    bookreader::ByteLines in(files[i]);
    bookreader::ReadBook(in, expected);
    const auto& got = bookreader::S().Book;
    EXPECT_EQ(got.Title, expected.Title);
    // An ASSERT, because the loop below indexes both stores up to the same count.
    ASSERT_EQ(got.ChapterCount, expected.ChapterCount);
    for (int n = 1; n <= expected.ChapterCount; ++n) {
      // The running program holds its headings filled out with blanks to 20 characters, so the
      // expected one is padded before the two are compared.
      EXPECT_EQ(got.At(n).Heading, Padded(expected.At(n).Heading));
      // All 40 positions are compared, used or not, so a line stored in the wrong place or left
      // over in an unused one is noticed.
      for (int k = 1; k <= 40; ++k) EXPECT_EQ(got.At(n).Line(k), expected.At(n).Line(k));
    }
  }
}

}  // namespace
}  // namespace leaftest
