// leafmere --open=BOOK[:CHAPTER]: the book opened as "leafmere 001" opens
// it, the chapter as the reader's press on its heading shows it.
#include <gtest/gtest.h>

#include "open/open_entry.h"
#include "tests/bookreader/leafmere_session.h"

namespace {

using namespace leaftest;

// Compares, pixel for pixel, the screen a start with --open reaches with the one DOS parameters
// and clicks reach. StartOpen hands opening::OpenBook to the session as its openEntry and adds the
// setting to the host arguments, while Start gives the runs without it. The sessions of a test run
// one after another on the same two books, so Screen copies the pixels out before each session
// goes. Entries that cannot be found must leave the normal start screen and one line on the
// terminal.
std::unique_ptr<Session> StartOpen(const BookDir& dir, const std::string& entry, std::vector<std::string> hostArgs = {},
                                   std::vector<std::string> params = {}) {
  Options o;
  o.dir = dir.path();
  o.programName = "leafmere";
  hostArgs.push_back("--open=" + entry);
  o.hostArgs = std::move(hostArgs);
  o.params = std::move(params);
  o.openEntry = opening::OpenBook;
  auto s = std::make_unique<Session>(std::move(o), bookreader::Main);
  EXPECT_TRUE(s->WaitIdle());
  return s;
}

void WriteBooks(const BookDir& dir) {
  dir.Book("BOOK.001", Chapters("Short book", 3));
  dir.Book("BOOK.002", Chapters("Long book", 30));
}

std::vector<int> Screen(const Session& s) {
  std::vector<int> pixels;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels.push_back(s.Pixel(x, y));
  return pixels;
}

// hostArgs go to all three runs of a case, params to the --open run alone and byHandParams to the
// run by hand.
struct OpenCase {
  const char* name;
  const char* entry;
  std::vector<std::string> hostArgs, params;
  // The reader's own way there: the DOS parameters, then clicks.
  std::vector<std::string> byHandParams;
  void (*byHand)(Session& s);
  const char* firstLine;  // the page's first line once there
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

const OpenCase kCases[] = {
    {"Book", "002", {}, {}, {"002"}, [](Session&) {}, "Text of chapter 1."},
    {"Chapter", "001:3", {}, {}, {"001"}, [](Session& s) { ClickHeading(s, 3); }, "Text of chapter 3."},
    {"ChapterBelowTheList",
     "002:25",
     {},
     {},
     {"002"},
     [](Session& s) {
       // Five notches put chapter 6 in row 1, so row 20 holds chapter 6 + 19 = 25.
       s.Wheel(5);
       s.WaitIdle();
       ClickHeading(s, 20);
     },
     "Text of chapter 25."},
    {"BeforeXt", "001:2", {}, {"/XT"}, {"001", "/XT"}, [](Session& s) { ClickHeading(s, 2); }, "Text of chapter 2."},
    {"InsteadOfAnotherBook", "001", {}, {"002"}, {"001"}, [](Session&) {}, "Text of chapter 1."},
};

class BookOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(BookOpenTest, ReachesTheScreenTheReadersOwnWayReaches) {
  const OpenCase& c = GetParam();
  BookDir dir;
  WriteBooks(dir);
  std::vector<int> opened, clicked;
  {
    auto s = StartOpen(dir, c.entry, c.hostArgs, c.params);
    opened = Screen(*s);
    EXPECT_TRUE(PageLineShows(*s, 1, c.firstLine));
  }
  {
    auto s = Start(dir, c.byHandParams, c.hostArgs);
    c.byHand(*s);
    clicked = Screen(*s);
  }
  EXPECT_EQ(opened, clicked);
  {
    // With two books and no parameter the selection opens. Without this check, two runs both stuck
    // there would pass as equal.
    auto s = Start(dir, {}, c.hostArgs);
    EXPECT_NE(Screen(*s), opened);  // not the book selection
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, BookOpenTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BookOpenMissingTest, AnEntryThatIsNotThereIsOneLineAndTheNormalStart) {
  BookDir dir;
  WriteBooks(dir);
  std::vector<int> normal;
  {
    auto s = Start(dir);
    normal = Screen(*s);
  }
  // No BOOK.009 is written, and BOOK.001 gets three chapters: 4 lies past the end, 0 before the
  // first, and x is no number.
  for (const char* entry : {"009", "001:4", "001:x", "001:0"}) {
    auto s = StartOpen(dir, entry);
    EXPECT_EQ(Screen(*s), normal) << entry;
    const std::string told = s->Terminal();
    EXPECT_NE(told.find(std::string("--open=") + entry + ": "), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
}

}  // namespace
