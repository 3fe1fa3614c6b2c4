// The article viewer: loading, markers, scrolling by lines and pages, the
// thumb, the keys, the noise-suppression mode and the way back.
#include <gtest/gtest.h>

#include "fixture.h"
#include "magazine/magazine.h"
#include "platform/input.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magtest {
namespace {

using platform::graph::SmallFont;

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back("Line " + std::to_string(k));
  return lines;
}

// The article file ART.TXT as entry 1, opened in the viewer.
std::unique_ptr<Session> OpenViewer(Issue& issue, const std::vector<std::string>& lines,
                                    std::vector<std::string> hostArgs = {}) {
  issue.Article("ART", lines);
  auto s = Start(issue, std::move(hostArgs));
  Click(*s, ListRow(1));
  // The load polls as it reads, and that is work: the first idle moment
  // is the finished viewer, as the window shows it.
  Click(*s, kViewIcon);
  return s;
}

int Bottom() { return magazine::S().BottomLine; }

// Text row k (1..33) of the viewer shows this text in dark grey.
bool TextRow(Session& s, int k, const std::string& text, int colour = 8) {
  return s.TextAt(96, 78 + 8 * (k - 1), text, SmallFont, 4, colour);
}

// Text rows overlap: a row's strokes start 3 pixels below its place and its
// descenders reach 2 pixels into the next row's place.
bool RowsBlank(Session& s, int fromRow) {
  for (int y = 78 + 8 * (fromRow - 1) + 3; y <= 346; ++y)
    for (int x = 90; x <= 535; ++x)
      if (s.Pixel(x, y) != 15) return false;
  return true;
}

void Keys(Session& s, std::initializer_list<uint8_t> scans) {
  for (uint8_t scan : scans) {
    ExtendedKey(s, scan);
  }
}

namespace k = platform::keys;

TEST(Viewer, ShowsTheArticleInItsWindow) {
  Issue issue;
  auto s = OpenViewer(issue, {"~The Title", "", "Plain text line.", "~A highlighted line.", "`Fixed pitch."});
  Snapshot(*s, "viewer");
  EXPECT_TRUE(TextRow(*s, 1, "The Title", 12));
  EXPECT_TRUE(TextRow(*s, 3, "Plain text line."));
  EXPECT_TRUE(TextRow(*s, 4, "A highlighted line.", 12));
  EXPECT_TRUE(s->TextAt(96 + 6, 78 + 32, "i", SmallFont, 4, 8));
  // Caption: the title without its marker, centred right of the close box.
  int w = platform::graph::TextWidthIn(0, 1, "The Title");
  EXPECT_TRUE(s->TextAt(327 - w / 2, 51, "The Title", 0, 1, 15));
  EXPECT_TRUE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
}

TEST(Viewer, TwentyLinesFitOnOnePageAndNothingScrolls) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(20));
  EXPECT_EQ(Bottom(), 20);
  for (int r = 1; r <= 20; ++r) EXPECT_TRUE(TextRow(*s, r, "Line " + std::to_string(r)));
  auto page = Screen(*s);
  Click(*s, kViewerDown);
  Click(*s, kViewerUp);
  Keys(*s, {k::Down, k::Up, k::CtrlPgDn, k::CtrlPgUp, k::PgDn});
  EXPECT_EQ(Bottom(), 20);
  EXPECT_EQ(Screen(*s), page);
  // PgUp draws the same page again.
  Keys(*s, {k::PgUp});
  EXPECT_EQ(Bottom(), 33);
  EXPECT_EQ(Screen(*s), page);
}

TEST(Viewer, FortyLinesPageDownShowsTheRestAndTheThumbAtItsLowestPlace) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(40));
  EXPECT_EQ(Bottom(), 33);
  Keys(*s, {k::PgDn});
  EXPECT_EQ(Bottom(), 66);
  for (int r = 1; r <= 7; ++r) EXPECT_TRUE(TextRow(*s, r, "Line " + std::to_string(33 + r)));
  EXPECT_TRUE(RowsBlank(*s, 8));
  // The thumb's top edge at y 304, the track grey above it.
  EXPECT_EQ(s->Pixel(543, 304), 8);
  EXPECT_EQ(s->Pixel(543, 303), 7);
  EXPECT_EQ(s->Pixel(543, 314), 15);
  // Line down has nothing more to show; line up brings line 33 back on top.
  Keys(*s, {k::Down});
  EXPECT_EQ(Bottom(), 66);
  Keys(*s, {k::Up});
  EXPECT_EQ(Bottom(), 65);
  for (int r = 1; r <= 8; ++r) EXPECT_TRUE(TextRow(*s, r, "Line " + std::to_string(32 + r)));
  EXPECT_TRUE(RowsBlank(*s, 9));
}

TEST(Viewer, LineScrollingMovesTheTextByOneRow) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(100));
  Keys(*s, {k::CtrlPgDn, k::CtrlPgDn});
  EXPECT_EQ(Bottom(), 35);
  for (int r = 1; r <= 33; ++r) ASSERT_TRUE(TextRow(*s, r, "Line " + std::to_string(2 + r))) << r;
  Keys(*s, {k::CtrlPgUp});
  EXPECT_EQ(Bottom(), 34);
  for (int r = 1; r <= 33; ++r) ASSERT_TRUE(TextRow(*s, r, "Line " + std::to_string(1 + r))) << r;
  // The scrolled page equals the page drawn whole.
  auto scrolled = Screen(*s);
  Keys(*s, {k::PgDn, k::PgUp});
  EXPECT_EQ(Bottom(), 34);
  EXPECT_EQ(Screen(*s), scrolled);
}

TEST(Viewer, PageScrollOnlyTurnsLineMovesIntoPages) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(100));
  magazine::S().PageScrollOnly = true;
  Keys(*s, {k::CtrlPgDn});
  EXPECT_EQ(Bottom(), 66);
  Keys(*s, {k::Down});
  EXPECT_EQ(Bottom(), 99);
  Keys(*s, {k::Up});
  EXPECT_EQ(Bottom(), 66);
  Keys(*s, {k::CtrlPgUp});
  EXPECT_EQ(Bottom(), 33);
}

// `LastKey` holds characters and scan codes alike: with a mouse driver these
// letters scroll as the keys with the same codes do.
TEST(Viewer, LettersWithTheCodesOfScrollKeysScrollWithAMouseDriver) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(100));
  const std::pair<char, int> steps[] = {{'Q', 66}, {'I', 33}, {'v', 34}, {'P', 35}, {'H', 34}, {'x', 34}};
  for (auto [letter, bottom] : steps) {
    SCOPED_TRACE(letter);
    Type(*s, std::string(1, letter));
    EXPECT_EQ(Bottom(), bottom);
  }
}

TEST(Viewer, WithoutAMouseDriverTheCursorKeysMoveThePointerInstead) {
  Issue issue;
  issue.Article("ART", Numbered(100));
  auto s = Start(issue, {"--no-mouse"});
  // The keyboard pointer starts at (320, 240) and moves 8 pixels a key.
  Keys(*s, {k::Left, k::Left, k::Left, k::Up, k::Up, k::Up, k::Up});
  Key(*s, ' ');
  ASSERT_EQ(magazine::S().SelectedRow, 1);
  for (int i = 0; i < 14; ++i) ExtendedKey(*s, k::Down);
  Key(*s, ' ');
  s->WaitIdle();
  ASSERT_EQ(Bottom(), 33);
  int y = toolkit::S().PointerY;
  Keys(*s, {k::Down});
  EXPECT_EQ(Bottom(), 33);
  EXPECT_EQ(toolkit::S().PointerY, y + 8);
}

// With a mouse driver `LastKey` keeps a key until the next one: a key typed
// on the contents screen, where it means nothing, must not move the article
// opened after it.
TEST(Viewer, AKeyTypedOnTheContentsScreenDoesNotScrollTheNextArticle) {
  for (uint8_t scan : {k::PgDn, k::Down, k::CtrlPgDn}) {
    SCOPED_TRACE(scan);
    Issue issue;
    issue.Article("ART", Numbered(100));
    auto s = Start(issue);
    ExtendedKey(*s, scan);
    Click(*s, ListRow(1));
    Click(*s, kViewIcon);
    EXPECT_EQ(Bottom(), 33);
    EXPECT_TRUE(TextRow(*s, 1, "Line 1"));
  }
}

// Every check of a pass polls, and without a mouse driver a key lives in
// `LastKey` only until the next poll: whichever check reads it, it scrolls.
TEST(Viewer, WithoutAMouseDriverThePageAndCtrlKeysScrollEveryTime) {
  Issue issue;
  issue.Article("ART", Numbered(200));
  auto s = Start(issue, {"--no-mouse"});
  Keys(*s, {k::Left, k::Left, k::Left, k::Up, k::Up, k::Up, k::Up});
  Key(*s, ' ');
  for (int i = 0; i < 14; ++i) ExtendedKey(*s, k::Down);
  Key(*s, ' ');
  s->WaitIdle();
  ASSERT_EQ(Bottom(), 33);
  const std::pair<uint8_t, int> steps[] = {
      {k::CtrlPgDn, 34}, {k::CtrlPgDn, 35}, {k::PgDn, 68},     {k::PgDn, 101}, {k::PgUp, 68},
      {k::CtrlPgUp, 67}, {k::CtrlPgUp, 66}, {k::CtrlPgDn, 67}, {k::PgUp, 34},  {k::PgUp, 33},
  };
  for (auto [scan, bottom] : steps) {
    SCOPED_TRACE(scan);
    ExtendedKey(*s, scan);
    EXPECT_EQ(Bottom(), bottom);
  }
  for (int r = 1; r <= 33; ++r) ASSERT_TRUE(TextRow(*s, r, "Line " + std::to_string(r))) << r;
}

TEST(Viewer, LineTwoNamesScreenShotsOnlyWhenItIsAWholeNumber) {
  struct Case {
    std::string line2;
    bool shots;
  };
  const Case cases[] = {{"3", true}, {"  3", true}, {"$3", true}, {"3 shots", false}, {"", false}, {"three", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line 2: '" + c.line2 + "'");
    Issue issue;
    auto s = OpenViewer(issue, {"Title", c.line2, "ONE.PCX", "TWO.PCX", "!THREE.PCX", "Body"});
    auto& m = magazine::S();
    EXPECT_EQ(m.HasShots, c.shots);
    bool button = s->TextAt(373 + 8, 382 + 5, "View Screen Shots...", 0, 1, 8);
    EXPECT_EQ(button, c.shots);
    if (c.shots) {
      EXPECT_EQ(m.ShotNames[0], "ONE.PCX");
      EXPECT_EQ(m.ShotNames[2], "!THREE.PCX");
      EXPECT_EQ(m.ShotNames[3], "");
      EXPECT_EQ(m.LineCount, 3);
      EXPECT_TRUE(TextRow(*s, 3, "Body"));
      EXPECT_TRUE(RowsBlank(*s, 4));
      // The number's line shows empty.
      for (int x = 90; x <= 535; ++x) ASSERT_EQ(s->Pixel(x, 78 + 8 + 5), 15);
    } else {
      EXPECT_EQ(m.LineCount, 6);
      if (!c.line2.empty()) {
        EXPECT_TRUE(TextRow(*s, 2, c.line2));
      }
      EXPECT_TRUE(TextRow(*s, 3, "ONE.PCX"));
    }
  }
}

TEST(Viewer, MoreThanFifteenScreenShotsKeepsFifteenAndSkipsTheRest) {
  Issue issue;
  std::vector<std::string> lines = {"Title", "17"};
  for (int i = 1; i <= 17; ++i) lines.push_back("SHOT" + std::to_string(i) + ".PCX");
  lines.push_back("Body");
  auto s = OpenViewer(issue, lines);
  auto& m = magazine::S();
  EXPECT_EQ(m.ShotNames[14], "SHOT15.PCX");
  EXPECT_EQ(m.LineCount, 3);
  EXPECT_TRUE(TextRow(*s, 3, "Body"));
}

TEST(Viewer, ScreenShotsButtonShowsThePicturesAndComesBack) {
  Issue issue;
  auto s = OpenViewer(issue, {"Title", "1", "NOSUCH.PCX", "Body"});
  auto viewer = Screen(*s);
  Click(*s, {400, 390});
  EXPECT_NE(s->machine().video.mode, platform::VideoMode::Planar640);
  Key(*s, ' ');
  EXPECT_EQ(s->machine().video.mode, platform::VideoMode::Planar640);
  EXPECT_EQ(Screen(*s), viewer);
  EXPECT_FALSE(fs::exists(s->DriveC() / "VMCDTMP2.TMP"));
}

TEST(Viewer, MarkersAndBlanksAreStrippedFromTheCaptionButDrawnInTheFirstLine) {
  Issue issue;
  auto s = OpenViewer(issue, {"~`  Word", "text"});
  int w = platform::graph::TextWidthIn(0, 1, "Word");
  EXPECT_TRUE(s->TextAt(327 - w / 2, 51, "Word", 0, 1, 15));
  // Light red at fixed pitch, the two blanks included: "W" in the third cell.
  const char* word = "Word";
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(s->TextAt(96 + 6 * (2 + i), 78, std::string(1, word[i]), SmallFont, 4, 12));
}

TEST(Viewer, CaptionOfAFirstLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"~`  Word", "Word"}, {"`~ ~Title  ", "Title"}, {"Plain", "Plain"}, {"~~~", ""}, {"  a b  ", "a b"}};
  for (auto [line, caption] : cases) EXPECT_EQ(magazine::CaptionOf(line), caption) << line;
}

TEST(Viewer, ProportionalLinesAreCutAt440PixelsFixedPitchOnesAreNot) {
  Issue issue;
  const std::string ws(70, 'W');
  ASSERT_GT(platform::graph::TextWidthIn(SmallFont, 4, ws), 440);
  auto s = StartEntry(issue, [&] {
    toolkit::ResetState();
    toolkit::StartDesktop();
    platform::graph::SetFillColour(15);
    platform::graph::Bar(0, 0, 639, 479);
    platform::graph::SetTextStyle(SmallFont, platform::graph::Horizontal, 4);
    magazine::DrawArticleLine(96, 78, ws);
    magazine::DrawArticleLine(96, 100, "`" + ws);
    platform::ReadKey();
  });
  s->WaitIdle();
  std::string cut = ws;
  while (platform::graph::TextWidthIn(SmallFont, 4, cut) > 440) cut.pop_back();
  EXPECT_TRUE(s->TextAt(96, 78, cut, SmallFont, 4, 8));
  for (int x = 96 + 441; x < 640; ++x)
    for (int y = 78; y < 90; ++y) ASSERT_EQ(s->Pixel(x, y), 15);
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(s->TextAt(96 + 6 * i, 100, "W", SmallFont, 4, 8)) << i;
}

TEST(Viewer, SecondArticleWithTheSameThumbPlaceStillShowsTheThumb) {
  Issue issue;
  issue.WriteLines("A.TXT", Numbered(20));
  issue.WriteLines("B.TXT", Numbered(10));
  issue.WriteLines("ARTICLES.VMX", {IndexLine("First", "A"), IndexLine("Second", "B")});
  auto s = Start(issue);
  Click(*s, ListRow(1));
  Click(*s, kViewIcon);
  EXPECT_EQ(s->Pixel(543, 304), 8);
  Click(*s, kGoBack);
  Click(*s, ListRow(2));
  Click(*s, kViewIcon);
  EXPECT_TRUE(TextRow(*s, 10, "Line 10"));
  EXPECT_EQ(s->Pixel(543, 304), 8);
}

TEST(Viewer, ClosingBringsTheContentsScreenBackPixelForPixel) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 12, [](int k) { return "Entry " + std::to_string(k); });
  for (int k = 1; k <= 12; ++k) issue.WriteLines("ART" + std::to_string(k) + ".TXT", {"Article", "Body"});
  auto s = Start(issue);
  Click(*s, kListDown);
  Click(*s, ListRow(4));
  // One round first: the View icon's own press leaves its face redrawn.
  Click(*s, kViewIcon);
  Click(*s, kGoBack);
  auto contents = Screen(*s);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    Click(*s, kViewIcon);
    EXPECT_TRUE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
    if (way == 0) {
      Click(*s, kViewerClose);
    } else {
      Key(*s, 27);
    }
    EXPECT_FALSE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
    EXPECT_EQ(Screen(*s), contents);
    // The same entry is still chosen.
    EXPECT_EQ(magazine::S().ChosenEntry, 6);
    EXPECT_EQ(magazine::S().SelectedRow, 4);
  }
}

TEST(Viewer, MissingArticlesAreToldAndTheScreenStays) {
  struct Case {
    std::string indexLine, fileName;
  };
  const Case cases[] = {{IndexLine("Gone", "NOPE"), "NOPE.TXT"}, {"Too short", ".TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    Issue issue;
    issue.WriteLines("ARTICLES.VMX", {c.indexLine});
    auto s = Start(issue);
    Click(*s, ListRow(1));
    Click(*s, kViewIcon);
    EXPECT_TRUE(BoxLine(*s, 235, c.fileName));
    Click(*s, kMessageOk);
    EXPECT_FALSE(BoxLine(*s, 235, c.fileName));
    EXPECT_FALSE(s->Ended());
  }
}

TEST(Viewer, ArticlesOverTwoThousandLinesAreTruncated) {
  Issue issue;
  auto lines = Numbered(2005);
  auto s = OpenViewer(issue, lines);
  EXPECT_TRUE(BoxLine(*s, 220, "ART.TXT"));
  EXPECT_TRUE(BoxLine(*s, 235, "exceeds 2000 lines."));
  EXPECT_TRUE(BoxLine(*s, 250, "TRUNCATING!"));
  Click(*s, kMessageOk);
  EXPECT_EQ(magazine::S().LineCount, 2000);
  EXPECT_EQ(magazine::Line(2000).Str(), "Line 2000");
  // Pages stop at 1999; the last line comes by line down.
  for (int i = 0; i < 70; ++i) ExtendedKey(*s, k::PgDn);
  EXPECT_EQ(Bottom(), 1999);
  Keys(*s, {k::CtrlPgDn, k::CtrlPgDn});
  EXPECT_EQ(Bottom(), 2000);
  EXPECT_TRUE(TextRow(*s, 33, "Line 2000"));
}

TEST(Viewer, LongLinesAreStoredWithSeventyCharacters) {
  Issue issue;
  std::string long_line(100, 'x');
  auto s = OpenViewer(issue, {"Title", "text", long_line});
  EXPECT_EQ(magazine::Line(3).Str(), std::string(70, 'x'));
}

TEST(Viewer, NoiseSuppressionScrollsByPagesUntilAnyOtherKey) {
  Issue issue;
  auto s = OpenViewer(issue, Numbered(100));
  // One round first: the Play button's own press leaves its face redrawn.
  Click(*s, kPlayIcon);
  Key(*s, 'x');
  auto before = Screen(*s);
  Click(*s, kPlayIcon);
  EXPECT_TRUE(s->TextAt(91, 385, "Noise Suppression active.  Use Page-Up and Page-Down to scroll!", SmallFont, 4, 15));
  Snapshot(*s, "noise-suppression");
  // A click does nothing here.
  Click(*s, kViewerClose);
  EXPECT_TRUE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
  Keys(*s, {k::PgDn});
  EXPECT_EQ(Bottom(), 66);
  Keys(*s, {k::PgUp});
  EXPECT_EQ(Bottom(), 33);
  Key(*s, 'x');
  EXPECT_EQ(Screen(*s), before);
  // The key that ended it was used up.
  EXPECT_EQ(s->machine().keyboard.buffer.size(), 0u);
}

}  // namespace
}  // namespace magtest
