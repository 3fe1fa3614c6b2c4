// The contents screen: list, arrows, letters, tabs, View, Exit, About.
#include <gtest/gtest.h>

#include <tuple>

#include "fixture.h"
#include "images/images.h"
#include "magazine/magazine.h"
#include "toolkit/toolkit.h"

namespace magtest {
namespace {

// The number in the text shows which entry a row holds, so a row check also proves how far the
// list has scrolled.
std::string Numbered(int k) { return "Entry " + std::to_string(k); }

TEST(Contents, FirstVisitDrawsTheWindowTabsLettersAndList) {
  Issue issue;
  auto s = Start(issue);
  Snapshot(*s, "contents");
  // Caption, tab labels, letters, first rows.
  // Centred on the blue bar right of the close box: x 330 - width / 2.
  EXPECT_TRUE(s->TextAt(330 - 64, 99, "Veltmoor Issue 7", 0, 1, 15));
  EXPECT_TRUE(s->TextAt(200, 127, "Articles", platform::graph::SmallFont, 4, 8));
  EXPECT_TRUE(s->TextAt(393, 127, "Game Tips", platform::graph::SmallFont, 4, 8));
  EXPECT_TRUE(s->TextAt(192 + 4, 151 + 5, "A", 0, 1, 8));
  EXPECT_TRUE(s->TextAt(432 + 4, 171 + 5, "Z", 0, 1, 8));
  EXPECT_TRUE(RowShows(*s, 1, "Article 1"));
  EXPECT_TRUE(RowShows(*s, 3, "Article 3"));
  EXPECT_FALSE(AnyHighlight(*s));
  // The selected tab stands in front of the frame: its bottom is open.
  EXPECT_EQ(s->Pixel(220, 141), 7);
  // 286 is 220 + 66, the middle of the second tab, where the frame's line is still closed.
  EXPECT_EQ(s->Pixel(286, 141), 0);
  // Arrows from SCRLWIN.VGA, the normal pictures.
  for (auto [index, x0, y0] : {std::tuple{1, 434, 197}, std::tuple{3, 434, 287}}) {
    // Index 1 is the normal up arrow and 3 the normal down one. The bytes are built as the fixture
    // built the file, then all 225 pixels are compared with the screen.
    std::string bytes = SavedImage15(ArrowArt()[static_cast<size_t>(index)]);
    platform::graph::Image image(bytes.begin(), bytes.end());
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) ASSERT_EQ(s->Pixel(x0 + x, y0 + y), ImagePixel(image, x, y)) << x << "," << y;
  }
  // One pixel up and left of the picture at 434,197: the black border around the arrow.
  EXPECT_EQ(s->Pixel(433, 196), 0);
  // DAC register 8 is made dark grey before the first visit.
  EXPECT_EQ(s->machine().video.dac[8], (std::array<uint8_t, 3>{20, 20, 20}));
}

// An arrow image is drawn by its own size fields; one that does not say
// 15x15, or a file too short to hold four images, must not be drawn from
// past its buffer.
TEST(Contents, ADamagedArrowFileGivesBlankArrows) {
  // The size fields hold width and height less one, low byte first: 0x027F is 639 and 0x01DF is
  // 479, so the image claims 640x480. With its 122 filler bytes it is 126 bytes long, just what a
  // 15x15 image takes, so the file has its normal length and only the sizes are wrong.
  std::string huge = std::string{'\x7F', '\x02', '\xDF', '\x01'} + std::string(122, '\xFF');
  const std::pair<const char*, std::string> cases[] = {
      {"sizes that do not fit", huge + huge + huge + huge},
      {"a file of ten bytes", std::string(10, '\x0E')},
      {"an empty file", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Issue issue;
    // Replaces the good file that the constructor wrote; it has to happen before Start, which runs
    // the program.
    issue.Write("SCRLWIN.VGA", bytes);
    auto s = Start(issue);
    ASSERT_FALSE(s->Ended());
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) ASSERT_EQ(s->Pixel(434 + x, 197 + y), 0);
    // The button around the blank picture is still drawn: the border at x 433, and grey at x 450,
    // two pixels past the picture's last column, 448.
    EXPECT_EQ(s->Pixel(433, 196), 0);
    EXPECT_EQ(s->Pixel(450, 197), 7);
  }
}

TEST(Contents, ShortListsFillTheirRowsAndTheArrowsDoNothing) {
  // None, some and exactly as many entries as the list has rows; none of these leaves anything to
  // scroll.
  for (int count : {0, 3, 10}) {
    SCOPED_TRACE(count);
    Issue issue;
    issue.Index("ARTICLES.VMX", count, Numbered);
    auto s = Start(issue);
    for (int r = 1; r <= count; ++r) EXPECT_TRUE(RowShows(*s, r, Numbered(r)));
    // Compared as a whole screen, so the arrows must also be back in their normal look once
    // released.
    auto before = Screen(*s);
    Click(*s, kListDown);
    Click(*s, kListUp);
    EXPECT_EQ(Screen(*s), before);
    // Below the last entry nothing can be chosen.
    if (count < 10) {
      // The first empty row. A full list of ten has none, hence the condition.
      Click(*s, ListRow(count + 1));
      EXPECT_FALSE(AnyHighlight(*s));
    }
  }
}

TEST(Contents, ElevenEntriesScrollOnceEachWay) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 11, Numbered);
  auto s = Start(issue);
  // With 11 entries the top one can only be 1 or 2, as the list keeps its ten rows filled. This
  // click at the top end and the second one down at the bottom end must both change nothing.
  Click(*s, kListUp);
  EXPECT_EQ(magazine::S().TopEntry, 1);
  Click(*s, kListDown);
  EXPECT_EQ(magazine::S().TopEntry, 2);
  EXPECT_TRUE(RowShows(*s, 1, Numbered(2)));
  EXPECT_TRUE(RowShows(*s, 10, Numbered(11)));
  Click(*s, kListDown);
  EXPECT_EQ(magazine::S().TopEntry, 2);
  Click(*s, kListUp);
  EXPECT_EQ(magazine::S().TopEntry, 1);
  EXPECT_TRUE(RowShows(*s, 1, Numbered(1)));
  EXPECT_TRUE(RowShows(*s, 10, Numbered(10)));
}

TEST(Contents, HoldingAnArrowScrollsToTheEndOfALongList) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 40, Numbered);
  auto s = Start(issue);
  Hold(*s, kListDown);
  // 40 entries less 10 rows, plus 1: the last page starts at 31, and row r shows entry 30 + r.
  EXPECT_EQ(magazine::S().TopEntry, 31);
  for (int r = 1; r <= 10; ++r) EXPECT_TRUE(RowShows(*s, r, Numbered(30 + r)));
  Hold(*s, kListUp);
  EXPECT_EQ(magazine::S().TopEntry, 1);
  for (int r = 1; r <= 10; ++r) EXPECT_TRUE(RowShows(*s, r, Numbered(r)));
}

TEST(Contents, ScrollingRemovesTheHighlightAndViewThenAsksForASelection) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 11, Numbered);
  auto s = Start(issue);
  Click(*s, ListRow(3));
  EXPECT_TRUE(AnyHighlight(*s));
  EXPECT_EQ(magazine::S().SelectedRow, 3);
  // Scrolling drops the selection along with its bar, so View has no entry to open and puts up its
  // message instead.
  Click(*s, kListDown);
  EXPECT_FALSE(AnyHighlight(*s));
  Click(*s, kViewIcon);
  EXPECT_TRUE(BoxLine(*s, 220, "You must select a"));
  EXPECT_TRUE(BoxLine(*s, 235, "file to view before"));
  EXPECT_TRUE(BoxLine(*s, 250, "pressing this button!"));
  Click(*s, kMessageOk);
  EXPECT_FALSE(BoxLine(*s, 220, "You must select a"));
  EXPECT_FALSE(s->Ended());
}

TEST(Contents, SelectionFollowsThePointerWhileTheButtonIsHeld) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 10, Numbered);
  auto s = Start(issue);
  // Done step by step because Click would release the button before the pointer moves on to row 7.
  s->MoveTo(ListRow(2).x, ListRow(2).y);
  s->WaitIdle();
  s->Press();
  s->WaitIdle();
  EXPECT_EQ(magazine::S().SelectedRow, 2);
  s->MoveTo(ListRow(7).x, ListRow(7).y);
  s->WaitIdle();
  EXPECT_EQ(magazine::S().SelectedRow, 7);
  s->Release();
  s->WaitIdle();
  // Only row 7 is yellow, its text redrawn over the bar.
  EXPECT_EQ(s->Pixel(300, 199 + 10 * 6), 14);
  EXPECT_EQ(s->Pixel(300, 199 + 10 * 1), 15);
  EXPECT_TRUE(RowShows(*s, 7, Numbered(7)));
}

struct JumpCase {
  const char* what;
  std::vector<std::string> initials;  // the first letter of each entry
  char letter;
  int top;  // 0: unchanged
};

TEST(Contents, LetterButtonsJumpToTheFirstEntryWithThatInitial) {
  // 40 entries: A..Z spread so that the first Y is entry 38.
  std::vector<std::string> forty;
  // Entries 1 and 2 give A and entry 3 gives 2 * 24 / 37 = 1, the first B. Entry 37 gives 23, an
  // X, so Y first appears in the three added below. A jump to entry 38 would leave rows empty, so
  // the top stops at 31.
  for (int k = 1; k <= 37; ++k) forty.push_back(std::string(1, static_cast<char>('A' + (k - 1) * 24 / 37)));
  forty.insert(forty.end(), {"Y", "Y", "Z"});
  std::vector<std::string> lower = {"apple", "banana", "cherry"};
  // Twelve entries leave room to scroll as far as 3, so a match on "banana" would move the top to
  // 2. That it stays at 1 comes from the letter case, not from a short list.
  for (int k = 0; k < 9; ++k) lower.push_back("Kiwi");
  const JumpCase cases[] = {
      {"near the end the last ten are shown", forty, 'Y', 31},
      {"in the middle the entry comes first", forty, 'B', 3},
      {"no entry with the letter", std::vector<std::string>(forty.begin(), forty.begin() + 20), 'Q', 0},
      {"lower-case initials never match", lower, 'B', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Issue issue;
    // Index counts entries from 1 and the vector from 0.
    issue.Index("ARTICLES.VMX", static_cast<int>(c.initials.size()),
                [&](int k) { return c.initials[static_cast<size_t>(k - 1)] + " entry " + std::to_string(k); });
    auto s = Start(issue);
    // A row is selected first, so that both outcomes show: a jump clears the selection, while a
    // letter without a match leaves the highlight and every other pixel alone.
    Click(*s, ListRow(1));
    auto before = Screen(*s);
    Click(*s, LetterPoint(c.letter));
    if (c.top == 0) {
      EXPECT_EQ(magazine::S().TopEntry, 1);
      EXPECT_EQ(Screen(*s), before);
      continue;
    }
    EXPECT_EQ(magazine::S().TopEntry, c.top);
    EXPECT_FALSE(AnyHighlight(*s));
    EXPECT_EQ(magazine::S().SelectedRow, 0);
    int count = static_cast<int>(c.initials.size());
    for (int r = 1; r <= 10 && c.top + r - 1 <= count; ++r) {
      int k = c.top + r - 1;
      EXPECT_TRUE(RowShows(*s, r, c.initials[static_cast<size_t>(k - 1)] + " entry " + std::to_string(k)));
    }
  }
}

TEST(Contents, TabsLoadTheirSection) {
  Issue issue;
  auto s = Start(issue);
  Click(*s, TabPoint(2));
  EXPECT_TRUE(RowShows(*s, 1, "Review 1"));
  EXPECT_TRUE(RowShows(*s, 2, "Review 2"));
  // Two entries replace three, so the third row has to be painted over as well as the first two.
  EXPECT_EQ(magazine::S().IndexCount, 2);
  // The row 3 of the old section is gone.
  EXPECT_FALSE(RowShows(*s, 3, "Article 3"));
  EXPECT_EQ(s->Pixel(286, 141), 7);
  EXPECT_EQ(s->Pixel(220, 141), 0);
  Click(*s, TabPoint(4));
  EXPECT_TRUE(RowShows(*s, 1, "Tip 1"));
  Click(*s, TabPoint(1));
  EXPECT_TRUE(RowShows(*s, 3, "Article 3"));
}

TEST(Contents, EscAsksBeforeQuittingAndCancelLeavesTheScreenAsItWas) {
  Issue issue;
  auto s = Start(issue);
  Click(*s, ListRow(2));
  // Taken with row 2 highlighted, so Cancel has to bring back the bar and all that the box
  // covered.
  auto before = Screen(*s);
  Key(*s, 27);
  EXPECT_TRUE(BoxLine(*s, 235, "Quit Veltmoor?"));
  Click(*s, kConfirmCancel);
  EXPECT_FALSE(s->Ended());
  EXPECT_EQ(Screen(*s), before);
  // The close box asks the same question.
  Click(*s, kContentsClose);
  EXPECT_TRUE(BoxLine(*s, 235, "Quit Veltmoor?"));
  Click(*s, kConfirmOk);
  EXPECT_TRUE(s->Ended());
}

TEST(Contents, TypingALetterDoesNotJump) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 40,
              [](int k) { return std::string(1, static_cast<char>('A' + (k - 1) * 26 / 40)) + " x"; });
  auto s = Start(issue);
  // Entry 38 is the first Y, since 37 * 26 / 40 is 24. The Y button would thus move the top to 31,
  // and a top still at 1 means that the key was ignored.
  Type(*s, "Y");
  EXPECT_EQ(magazine::S().TopEntry, 1);
}

TEST(Contents, AnIndexOfTwoHundredLinesKeepsTheFirst150) {
  Issue issue;
  issue.Index("ARTICLES.VMX", 200, Numbered);
  auto s = Start(issue);
  EXPECT_EQ(magazine::S().IndexCount, 150);
  EXPECT_EQ(magazine::Entry(150).Str(), IndexLine(Numbered(150), "ART150"));
  // The line store right after the table is untouched.
  EXPECT_EQ(magazine::S().LineStore.size(), 2000u);
  EXPECT_EQ(magazine::Line(1).length, 0);
  // 140 steps are needed to reach the last page, so the arrow is held longer than the default
  // second. The top then stops at 150 - 9 = 141.
  Hold(*s, kListDown, 3000);
  EXPECT_EQ(magazine::S().TopEntry, 141);
  EXPECT_TRUE(RowShows(*s, 10, Numbered(150)));
}

TEST(Contents, LongIndexLinesAreCutToTheirFields) {
  Issue issue;
  std::string title(40, 'T');
  // Written directly, as IndexLine would cut the title to 29. The entry keeps 38 characters, here
  // all T, since the title runs on over the blank and the file name's columns; the row shows only
  // the first 29.
  issue.WriteLines("ARTICLES.VMX", {title + "FILENAMEANDMORE"});
  auto s = Start(issue);
  EXPECT_EQ(magazine::Entry(1).Str(), std::string(38, 'T'));
  EXPECT_TRUE(RowShows(*s, 1, std::string(29, 'T')));
}

TEST(Contents, AboutShowsItsPictureAndPutsTheScreenBack) {
  Issue issue;
  auto s = Start(issue);
  Click(*s, ListRow(2));
  // One round first: the About button's own press leaves its face redrawn.
  Click(*s, kAboutIcon);
  Key(*s, 27);
  auto before = Screen(*s);

  for (Point close : {kAboutGoBack, kContentsClose}) {
    Click(*s, kAboutIcon);
    const auto& about = images::AboutPicture();
    // Counted rather than asserted pixel by pixel, so a wrong picture gives one failure and not
    // thousands.
    int mismatches = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = 0; x < 308; ++x)
        if (s->Pixel(167 + x, 97 + y) != ImagePixel(about, x, y)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(s->TextAt(330 - 56, 77, "About Veltmoor", 0, 1, 15));
    Snapshot(*s, "about");
    // The point only marks which round this is: for the close box the test presses Esc instead of
    // clicking.
    if (close.x == kContentsClose.x) {
      s->Key(27);  // Esc works like the close box
      s->WaitIdle();
    } else {
      Click(*s, close);
    }
    EXPECT_EQ(Screen(*s), before);
    // The temporary file must be gone from drive C after each way of closing.
    EXPECT_FALSE(fs::exists(s->DriveC() / "VMCDTMP.TMP"));
  }
}

}  // namespace
}  // namespace magtest
