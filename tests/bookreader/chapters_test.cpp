// The chapter list, the page, and the help and about windows.
#include <set>

#include "platform/input.h"
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Top left corners of the two arrows. ClickArrow adds 7 to land inside, and the frame lies one
// pixel outside, which is why ArrowsShown tests kUpX - 1 and kDownY + 15.
constexpr int kUpX = 611, kUpY = 47, kDownX = 611, kDownY = 448;

bool ArrowsShown(const Session& s) {
  // The black frame around each arrow and the track.
  return s.Pixel(kUpX - 1, kUpY - 1) == 0 && s.Pixel(kDownX - 1, kDownY + 15) == 0 && s.Pixel(610, 200) == 0;
}

void ClickArrow(Session& s, int x, int y) { Click(s, x + 7, y + 7); }

// The flag for the close box matters even though only the title is compared: the title is centred
// in the space left beside the box, so a wrong flag looks for it at the wrong x.
bool HelpUp(const Session& s) { return PanelTitleShows(s, 181, 153, 449, true, "Help - Leafmere"); }
bool AboutUp(const Session& s) { return PanelTitleShows(s, 181, 203, 449, false, "About Orvane's Leafmere    v1.50"); }

TEST(ChapterList, TwentyChaptersNeedNoArrows) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Twenty", 20));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  EXPECT_FALSE(ArrowsShown(*s));
  // Without arrows the strip that would hold them and their track must be plain background, not
  // just lack the three frame pixels.
  EXPECT_TRUE(AllOf(*s, 610, 40, 627, 471, 7));
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 1"));
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 20"));
  ClickHeading(*s, 20);
  EXPECT_TRUE(PageLineShows(*s, 1, "Text of chapter 20."));
}

// With 21 chapters and 20 rows the list has just two positions, starting at chapter 1 or at
// chapter 2, so a second click on either arrow must change nothing.
TEST(ChapterList, TwentyOneChaptersScrollByOne) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Twenty-one", 21));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  s->SavePng(ScreenPath("chapter-list-arrows"));
  EXPECT_TRUE(ArrowsShown(*s));
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 20"));
  ClickArrow(*s, kDownX, kDownY);
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 2"));
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 21"));
  ClickArrow(*s, kDownX, kDownY);
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 2"));
  // A heading button now shows the chapter it is labelled with.
  ClickHeading(*s, 20);
  // Row 20 of a list that starts at chapter 2 stands for chapter 2 + 20 - 1 = 21. A button that
  // kept its old number would show chapter 20 here.
  EXPECT_TRUE(PageLineShows(*s, 1, "Text of chapter 21."));
  ClickArrow(*s, kUpX, kUpY);
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 1"));
  ClickArrow(*s, kUpX, kUpY);
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 1"));
}

TEST(ChapterList, HoldingAnArrowScrollsUntilLetGoOrLeft) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Long", 60));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  // Move, press and release are sent separately here because Click lets go at once, and the
  // scrolling under test happens while the button is down.
  s->MoveTo(kDownX + 7, kDownY + 7);
  s->Press();
  s->RunFor(3);
  s->WaitIdle(200);
  EXPECT_EQ(s->Pixel(kDownX, kDownY), 8);  // drawn pressed while held
  // The list started at 1, so a larger value shows that it has moved while the button was still
  // held.
  int moved = bookreader::S().FirstListed;
  EXPECT_GT(moved, 1);
  // Off the arrow, still holding: raised again, and the list stops.
  s->MoveTo(kDownX + 7, kDownY - 30);
  // The first wait gives the program time to notice that the pointer has left. Only then is the
  // position noted, and the longer second wait must leave it unchanged.
  s->RunFor(200);
  int stopped = bookreader::S().FirstListed;
  s->RunFor(500);
  EXPECT_EQ(bookreader::S().FirstListed, stopped);
  // Entry 15 is the light edge of a raised arrow, where the held one showed 8. The button is still
  // down at this point, so leaving the arrow is enough to raise it.
  EXPECT_EQ(s->Pixel(kDownX, kDownY), 15);
  s->Release();
  s->WaitIdle();
  // Held long enough, it stops with the last chapter at the bottom.
  s->MoveTo(kDownX + 7, kDownY + 7);
  s->Press();
  s->RunFor(10000);
  s->Release();
  s->WaitIdle();
  // The last position is 60 - 20 + 1 = 41, which puts chapter 60 in row 20 and leaves no empty
  // rows below it.
  EXPECT_EQ(bookreader::S().FirstListed, 41);
  EXPECT_TRUE(HeadingShows(*s, 20, "Chapter 60"));
  EXPECT_TRUE(HeadingShows(*s, 1, "Chapter 41"));
}

TEST(ChapterList, APressLetGoOutsideShowsNoChapter) {
  BookDir dir;
  dir.Book("BOOK.001", Chapters("Three", 3));
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  // The press lands on the second heading and the release comes far outside it, so the choice has
  // to depend on where the button is let go.
  s->MoveTo(500, HeadingY(2) + 8);
  s->Press();
  s->WaitIdle();
  // Drawn down: the dark band at the top of the face.
  EXPECT_EQ(s->Pixel(440, HeadingY(2)), 8);
  s->MoveTo(200, 200);
  s->WaitIdle();
  s->Release();
  s->WaitIdle();
  EXPECT_TRUE(PageLineShows(*s, 1, "Text of chapter 1."));
  // The face is back to its plain colour and chapter 1 is still the current one, so the abandoned
  // press left neither a drawn nor a stored trace.
  EXPECT_EQ(s->Pixel(440, HeadingY(2)), 7);
  EXPECT_EQ(bookreader::S().CurrentChapter, 1);
}

TEST(ChapterList, HighlightedLinesShowInLightRedWithoutTheMark) {
  BookDir dir;
  // The blank line keeps its place, so the last line is number 4 on the page. Only the first "~"
  // is a mark; the second of "~~Two marks." is printed as text.
  dir.Book("BOOK.001", {"Marked", "@Notes", "An ordinary line.", "~A line to notice.", "", "~~Two marks."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  s->SavePng(ScreenPath("highlighted"));
  EXPECT_TRUE(PageLineShows(*s, 1, "An ordinary line."));
  EXPECT_TRUE(PageLineShows(*s, 2, "A line to notice.", 3));
  EXPECT_TRUE(PageLineShows(*s, 4, "~Two marks.", 3));
  // What the reader sees: black and light red text on white.
  platform::Frame frame;
  platform::RenderFrame(s->machine().video, frame);
  // Collects the final RGB colours found at the pixels of the text on page line k, using the same
  // origin as PageLineShows (35, 34 + 9 * k). A set with one member means that all the ink has
  // that colour. PageLineShows compares palette entries only, so this also checks what the palette
  // turns entries 13 and 3 into.
  auto inkOf = [&](int k, const std::string& text) {
    std::set<uint32_t> colours;
    for (auto [dx, dy] : gr::TextPixels(gr::SmallFont, 4, text))
      colours.insert(frame.pixels[static_cast<size_t>(34 + 9 * k + dy) * frame.width + 35 + dx]);
    return colours;
  };
  EXPECT_EQ(inkOf(1, "An ordinary line."), std::set<uint32_t>{0x000000u});
  EXPECT_EQ(inkOf(2, "A line to notice."), std::set<uint32_t>{0xFF5555u});
}

TEST(HelpWindow, ClosesWithOkItsHotkeyTheCloseBoxOrEsc) {
  BookDir dir;
  dir.Book("BOOK.001", {"Helpful", "@One", "Line one."});
  struct Case {
    const char* name;
    std::function<void(Session&)> close;
  };
  const std::vector<Case> cases = {
      {"Ok", [](Session& s) { Click(s, 306, 332); }},
      {"o", [](Session& s) { Type(s, "o"); }},
      {"close box", [](Session& s) { Click(s, 185, 136); }},
      {"Esc", [](Session& s) { Tap(s, platform::keys::Esc); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each way of closing gets a session of its own, so one that fails cannot leave a window open
    // for the next.
    auto s = Start(dir, {"001"});
    DumpScreenOnFailure dump(*s, c.name);
    TapExtended(*s, platform::keys::F1);
    ASSERT_TRUE(HelpUp(*s));
    EXPECT_TRUE(s->TextAt(185, 160, "Orvane's Leafmere is designed to used with", gr::SmallFont, 4, 8));
    EXPECT_TRUE(s->TextAt(185, 300, "of the display.", gr::SmallFont, 4, 8));
    if (std::string(c.name) == "Ok") s->SavePng(ScreenPath("help"));
    c.close(*s);
    s->WaitIdle();
    EXPECT_FALSE(HelpUp(*s));
    // The page and the heading list must both be intact once the window is gone.
    EXPECT_TRUE(PageLineShows(*s, 1, "Line one."));
    EXPECT_TRUE(HeadingShows(*s, 1, "One"));
  }
}

TEST(HelpWindow, F1WhileItIsOpenOpensNoSecond) {
  BookDir dir;
  dir.Book("BOOK.001", {"Helpful", "@One", "Line one."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  TapExtended(*s, platform::keys::F1);
  ASSERT_TRUE(HelpUp(*s));
  TapExtended(*s, platform::keys::F1);
  // One "o" closes one window. Had the second F1 opened another, the first would still be up after
  // this and HelpUp would stay true.
  Type(*s, "o");
  EXPECT_FALSE(HelpUp(*s));
  EXPECT_TRUE(PageLineShows(*s, 1, "Line one."));
}

TEST(AboutBox, ClosesOnlyWithOkOrO) {
  BookDir dir;
  dir.Book("BOOK.001", {"About", "@One", "Line one."});
  for (const char* closer : {"button", "o", "O"}) {
    SCOPED_TRACE(closer);
    auto s = Start(dir, {"001"});
    DumpScreenOnFailure dump(*s, closer);
    // The About button lies below the page, to the right of the icon tiles, and has no constant of
    // its own.
    Click(*s, 300, 451);
    ASSERT_TRUE(AboutUp(*s));
    EXPECT_TRUE(s->TextAt(184, 220, "Leafmere is a text presentation", gr::DefaultFont, 1, 15));
    EXPECT_TRUE(s->TextAt(184, 250, "For more details, contact:", gr::DefaultFont, 1, 15));
    // Neither Esc, nor where a close box would be, nor a click outside.
    Tap(*s, platform::keys::Esc);
    Click(*s, 185, 186);
    Click(*s, 100, 100);
    // Checked once after all three attempts: if any of them had closed the box, it would be gone
    // by now.
    EXPECT_TRUE(AboutUp(*s));
    if (std::string(closer) == "button") {
      s->SavePng(ScreenPath("about"));
      Click(*s, 400, 298);
    } else {
      Type(*s, closer);
    }
    EXPECT_FALSE(AboutUp(*s));
    EXPECT_TRUE(PageLineShows(*s, 1, "Line one."));
  }
}

}  // namespace
}  // namespace leaftest
