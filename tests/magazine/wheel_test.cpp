// The mouse wheel moves the article and the contents list exactly as their
// own arrows do: three lines of the viewer or one row of the list a notch.
#include <gtest/gtest.h>

#include "fixture.h"
#include "magazine/magazine.h"
#include "platform/input.h"

namespace magtest {
namespace {

namespace k = platform::keys;

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}
std::string Entry(int n) { return "Entry " + std::to_string(n); }

std::unique_ptr<Session> OpenViewer(Issue& issue, std::vector<std::string> hostArgs = {}) {
  issue.Article("ART", Numbered(100));
  auto s = Start(issue, std::move(hostArgs));
  Click(*s, ListRow(1));
  Click(*s, kViewIcon);
  return s;
}

void Wheel(Session& s, int notches) {
  s.Wheel(notches);
  s.WaitIdle();
}

int Bottom() { return magazine::S().BottomLine; }
int Top() { return magazine::S().TopEntry; }

// Each notch is three line steps: the text and the thumb stand where three
// Ctrl+PgDn presses (the down arrow's step) per notch put them.
TEST(Wheel, ViewerScrollsThreeLinesANotchLikeTheArrows) {
  for (int notches : {1, 2, 5}) {
    SCOPED_TRACE(notches);
    Issue issue;
    auto byKeys = OpenViewer(issue);
    const auto opened = Screen(*byKeys);
    for (int i = 0; i < 3 * notches; ++i) ExtendedKey(*byKeys, k::CtrlPgDn);
    ASSERT_EQ(Bottom(), 33 + 3 * notches);
    const auto stepped = Screen(*byKeys);
    byKeys.reset();

    auto s = OpenViewer(issue);
    Wheel(*s, notches);
    EXPECT_EQ(Bottom(), 33 + 3 * notches);
    EXPECT_EQ(Screen(*s), stepped);
    Wheel(*s, -notches);
    EXPECT_EQ(Bottom(), 33);
    EXPECT_EQ(Screen(*s), opened);
  }
}

TEST(Wheel, ViewerStopsAtTheEndsAndKeepsNoNotchesThere) {
  Issue issue;
  auto s = OpenViewer(issue);
  Wheel(*s, -2);  // already at the top
  EXPECT_EQ(Bottom(), 33);
  Wheel(*s, 1);
  EXPECT_EQ(Bottom(), 36);
  Wheel(*s, 40);  // 120 lines asked, 64 left
  EXPECT_EQ(Bottom(), 100);
  Wheel(*s, -1);
  EXPECT_EQ(Bottom(), 97);
}

TEST(Wheel, OffWithTheHostSetting) {
  Issue issue;
  auto s = OpenViewer(issue, {"--wheel=no"});
  const auto opened = Screen(*s);
  Wheel(*s, 3);
  EXPECT_EQ(Bottom(), 33);
  EXPECT_EQ(Screen(*s), opened);
}

// One notch is one press of a list arrow: eleven entries scroll once.
TEST(Wheel, ContentsListMovesAsItsArrowsDo) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 11, Entry);
  auto byArrow = Start(issue);
  Click(*byArrow, ListRow(3));  // a highlight the scroll removes
  Click(*byArrow, kListDown);
  ASSERT_EQ(Top(), 2);
  const auto stepped = Screen(*byArrow);
  byArrow.reset();

  auto s = Start(issue);
  Click(*s, ListRow(3));
  Wheel(*s, 1);
  EXPECT_EQ(Top(), 2);
  EXPECT_EQ(magazine::S().SelectedRow, 0);
  EXPECT_EQ(Screen(*s), stepped);
}

TEST(Wheel, ContentsListTakesOneRowANotchWithinItsEnds) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 40, Entry);
  auto s = Start(issue);
  Wheel(*s, 3);
  EXPECT_EQ(Top(), 4);
  for (int r = 1; r <= 10; ++r) EXPECT_TRUE(RowShows(*s, r, Entry(3 + r))) << r;
  Wheel(*s, -5);  // two more than there are
  EXPECT_EQ(Top(), 1);
  Wheel(*s, 1);
  EXPECT_EQ(Top(), 2);
  Wheel(*s, 50);
  EXPECT_EQ(Top(), 31);
  for (int r = 1; r <= 10; ++r) EXPECT_TRUE(RowShows(*s, r, Entry(30 + r))) << r;
}

}  // namespace
}  // namespace magtest
