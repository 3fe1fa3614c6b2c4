// Starting leafmere: parameters, the pointer, the start screen, the main loop's ways out.
#include "platform/input.h"
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Starts the reader on small books written for each test and checks what the screen shows after
// keys and clicks. A test fills a BookDir, Start runs the reader on it with DOS parameters and
// host arguments, and the input helpers then drive that session. The checks mostly read text and
// pixels back from the session; a few look at the programs' own state through toolkit::S() and
// bookreader::S(), or at the result after the end. The books must be written before Start, since
// their number decides whether the selection opens.
void TwoBooks(const BookDir& dir) {
  dir.Book("BOOK.001", {"First", "@Opening", "It begins here."});
  dir.Book("BOOK.002", {"Second", "@Other", "Elsewhere."});
}

// Walks a table of command lines. A book extension in first place opens that book, otherwise the
// selection comes up; the driver's pointer is expected where there is a mouse and no /M in effect.
TEST(Startup, ParametersChooseTheBookAndThePointer) {
  struct Case {
    std::vector<std::string> params;
    bool mouse;
    bool selection;     // the book selection opens
    const char* title;  // else this book is shown
    bool driverPointer;
  };
  const std::vector<Case> cases = {
      {{}, true, true, nullptr, true},
      {{"/XT", "/M"}, true, true, nullptr, true},  // /XT wins over /M
      {{"/xt"}, true, true, nullptr, true},
      {{"001", "/M"}, true, false, "First", false},
      {{"001", "/M", "/XT"}, true, false, "First", false},  // only the first two count
      {{"001", "/XT"}, true, false, "First", true},
      {{"002", "/m"}, true, false, "Second", false},
      {{"001", "/XT"}, false, false, "First", false},  // no mouse: no driver pointer
      {{"/XT"}, false, true, nullptr, false},
  };
  BookDir dir;
  TwoBooks(dir);
  for (const auto& c : cases) {
    std::string label;
    for (const auto& p : c.params) label += p + " ";
    SCOPED_TRACE(label + (c.mouse ? "(mouse)" : "(no mouse)"));
    // The missing mouse is a host argument, so c.params stays exactly the DOS command line under
    // test.
    auto s = Start(dir, c.params, c.mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"});
    // Declared after the session and so destroyed before it: the screen still exists when a
    // failure is dumped.
    DumpScreenOnFailure dump(*s, "params");
    EXPECT_EQ(SelectionUp(*s), c.selection);
    // The title is null in the rows where the selection opens, as no book has been chosen yet.
    if (c.title) {
      EXPECT_TRUE(TitleBarShows(*s, std::string("Leafmere - ") + c.title));
    }
    EXPECT_EQ(toolkit::S().DriverPointer, c.driverPointer);
  }
}

// In first place /M is not read as the pointer switch but joined to the file name, giving BOOK./M,
// which is not there. The error box names that file.
TEST(Startup, SlashMFirstIsTakenAsABookExtension) {
  BookDir dir;
  TwoBooks(dir);
  auto s = Start(dir, {"/M"});
  DumpScreenOnFailure dump(*s);
  EXPECT_TRUE(MessageBoxUp(*s, "Error"));
  EXPECT_TRUE(BoxLineShows(*s, 220, "Unknown Error"));
  EXPECT_TRUE(BoxLineShows(*s, 235, "Reading file"));
  EXPECT_TRUE(BoxLineShows(*s, 250, "BOOK./M"));
  // Once the box is answered the reader runs on without a book: the title bar has nothing after
  // the dash, and the program has not ended.
  Type(*s, "o");
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - "));
  EXPECT_FALSE(s->Ended());
}

TEST(Startup, TheNoMouseNoteStaysUntilTheFirstChapterIsShown) {
  BookDir dir;
  TwoBooks(dir);
  auto s = Start(dir, {}, {"--no-mouse"});
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(s->TextAt(40, 50, "As you do not have a mouse, move the", gr::SmallFont, 4, 0));
  EXPECT_TRUE(s->TextAt(40, 80, "use the mouse button.", gr::SmallFont, 4, 0));
  s->SavePng(ScreenPath("no-mouse-selection"));

  // The keyboard pointer starts at (320, 240); four steps up reach row 1.
  for (int i = 0; i < 4; ++i) {
    TapExtended(*s, platform::keys::Up);
  }
  // Space stands in for the mouse button, so this presses on the row the pointer has reached.
  Tap(*s, ' ');
  EXPECT_FALSE(SelectionUp(*s));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - First"));
  // The note lies where the page is drawn, so the same text is looked for at the same place and
  // must be gone.
  EXPECT_FALSE(s->TextAt(40, 50, "As you do not have a mouse, move the", gr::SmallFont, 4, 0));
  EXPECT_TRUE(PageLineShows(*s, 1, "It begins here."));
}

// 404 names neither of the two books, so no chapter is ever shown and the note must still be there
// with the error box up.
TEST(Startup, TheNoMouseNoteShowsBehindTheReadError) {
  BookDir dir;
  TwoBooks(dir);
  auto s = Start(dir, {"404"}, {"--no-mouse"});
  DumpScreenOnFailure dump(*s);
  EXPECT_TRUE(MessageBoxUp(*s, "Error"));
  EXPECT_TRUE(s->TextAt(40, 60, "cursor using the cursor keys and press", gr::SmallFont, 4, 0));
}

TEST(Startup, TheStartScreen) {
  BookDir dir;
  dir.Book("BOOK.001", {"Garden Notes", "@Spring", "The first shoots.", "~Mind the frost.", "@Summer", "Long days."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  s->SavePng(ScreenPath("start"));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Garden Notes"));
  // The icon captions and the About button.
  const std::vector<std::pair<int, std::string>> captions = {
      {kPrintX, "Print"}, {kCalcX, "Calc"}, {kBookX, "Book"}, {kHelpX, "Help"}, {kQuitX, "Quit"}};
  for (const auto& [x, caption] : captions) {
    SCOPED_TRACE(caption);
    // Captions are centred on x + 16. One 40 pixels wide would start at x + 16 - 20 = x - 4.
    int w = gr::TextWidthIn(gr::SmallFont, 4, caption);
    EXPECT_TRUE(s->TextAt(x + 16 - w / 2, kTileY + 36, caption, gr::SmallFont, 4, 8));
  }
  EXPECT_TRUE(s->TextAt(275, 448, "About Leafmere", gr::DefaultFont, 1, 8));
  // The divider, white beside dark grey.
  EXPECT_EQ(s->Pixel(415, 200), 15);
  EXPECT_EQ(s->Pixel(414, 200), 8);
  EXPECT_TRUE(HeadingShows(*s, 1, "Spring"));
  EXPECT_TRUE(HeadingShows(*s, 2, "Summer"));
  EXPECT_TRUE(PageLineShows(*s, 1, "The first shoots."));
  // The line is written with a leading ~ in the book, which must not reach the page.
  EXPECT_TRUE(PageLineShows(*s, 2, "Mind the frost.", 3));
  // The clock is not shown: its place in the title bar stays blue.
  EXPECT_TRUE(AllOf(*s, 541, 10, 573, 20, 1));
  // The page's inks as they are left: black and light red.
  auto palette = s->machine().video.attribute;
  // A pixel's colour number does not tell which ink lies behind it, so the palette registers are
  // checked themselves.
  EXPECT_EQ(palette[13], 0);
  EXPECT_EQ(palette[3], 60);
}

// Two books are needed here: with a single one the reader goes straight to its page, as the tests
// below rely on.
TEST(Startup, TheNoticeOfTheMakerIsGoneOnceAChapterShows) {
  BookDir dir;
  dir.Book("BOOK.001", {"Notes", "@One", "Line."});
  dir.Book("BOOK.002", {"Other", "@Two", "Line."});
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ASSERT_TRUE(SelectionUp(*s));
  // The notice panel's frame inside the text area.
  EXPECT_EQ(s->Pixel(34, 380), 0);
  EXPECT_EQ(s->Pixel(35, 380), 15);
  Click(*s, 300, SelectionRowY(1));
  EXPECT_TRUE(PageLineShows(*s, 1, "Line."));
  // The same point that was the frame's black is now the page's white, so the panel was cleared
  // and not just written over.
  EXPECT_EQ(s->Pixel(34, 380), 15);
}

// Each way out gets a session of its own, since the one before has ended.
TEST(Startup, QuitCloseBoxAndCtrlF10EndAtOnce) {
  BookDir dir;
  dir.Book("BOOK.001", {"Only", "@One", "Line."});
  struct Case {
    const char* name;
    std::function<void(Session&)> act;
  };
  const std::vector<Case> cases = {
      {"Quit tile", [](Session& s) { ClickTile(s, kQuitX); }},
      {"close box", [](Session& s) { Click(s, 18, 16); }},
      {"Ctrl+F10", [](Session& s) { TapExtended(s, platform::keys::CtrlF10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Start(dir);
    c.act(*s);
    s->WaitIdle();
    // The result describes a finished run, so the test stops here if the program is still going.
    ASSERT_TRUE(s->Ended());
    EXPECT_EQ(s->Result().status, 0);
    EXPECT_FALSE(s->Result().runtimeError);
    // The program must leave graphics mode behind it, whichever way it was ended.
    EXPECT_EQ(s->machine().video.mode, platform::VideoMode::Text);
  }
}

TEST(Startup, EscInTheMainLoopDoesNothing) {
  BookDir dir;
  dir.Book("BOOK.001", {"Only", "@One", "Line."});
  auto s = Start(dir);
  Tap(*s, platform::keys::Esc);
  EXPECT_FALSE(s->Ended());
  EXPECT_TRUE(PageLineShows(*s, 1, "Line."));
}

TEST(Startup, F1AndTheHelpTileOpenHelpAndAOpensAbout) {
  BookDir dir;
  dir.Book("BOOK.001", {"Only", "@One", "Line."});
  struct Case {
    const char* name;
    std::function<void(Session&)> act;
    // False means the About panel is expected. Both panels are checked in each case, so opening
    // the wrong one, or neither, fails.
    bool help;
  };
  const std::vector<Case> cases = {
      {"F1", [](Session& s) { TapExtended(s, platform::keys::F1); }, true},
      {"Help tile", [](Session& s) { ClickTile(s, kHelpX); }, true},
      {"a", [](Session& s) { Tap(s, 'a'); }, false},
      {"A", [](Session& s) { Tap(s, 'A'); }, false},
      {"About button", [](Session& s) { Click(s, 300, 451); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Start(dir);
    DumpScreenOnFailure dump(*s, c.name);
    c.act(*s);
    s->WaitIdle();
    EXPECT_EQ(PanelTitleShows(*s, 181, 153, 449, true, "Help - Leafmere"), c.help);
    EXPECT_EQ(PanelTitleShows(*s, 181, 203, 449, false, "About Orvane's Leafmere    v1.50"), !c.help);
  }
}

// A key pressed under the calculator must neither open help on top of it nor get lost: it takes
// effect once the calculator closes.
TEST(Startup, F1PressedWhileTheCalculatorIsOpenOpensHelpAfterIt) {
  BookDir dir;
  dir.Book("BOOK.001", {"Only", "@One", "Line."});
  auto s = Start(dir);
  DumpScreenOnFailure dump(*s);
  ClickTile(*s, kCalcX);
  ASSERT_TRUE(MessageBoxUp(*s, "Calculator"));
  TapExtended(*s, platform::keys::F1);
  EXPECT_TRUE(MessageBoxUp(*s, "Calculator"));
  Tap(*s, platform::keys::Esc);
  EXPECT_TRUE(PanelTitleShows(*s, 181, 153, 449, true, "Help - Leafmere"));
}

TEST(Startup, ChoosingAnotherBookReplacesTheScreen) {
  BookDir dir;
  dir.Book("BOOK.001", {"First", "@Opening", "It begins here.", "@Middle", "Then this."});
  dir.Book("BOOK.002", {"Second", "@Other", "Elsewhere."});
  auto s = Start(dir, {"001"});
  DumpScreenOnFailure dump(*s);
  // Leaving chapter 1 first gives the last check its meaning: CurrentChapter has to go back from 2
  // to 1 with the new book.
  ClickHeading(*s, 2);
  ASSERT_TRUE(PageLineShows(*s, 1, "Then this."));
  ClickTile(*s, kBookX);
  ASSERT_TRUE(SelectionUp(*s));
  EXPECT_TRUE(SelectionRowShows(*s, 1, "First"));
  EXPECT_TRUE(SelectionRowShows(*s, 2, "Second"));
  Click(*s, 300, SelectionRowY(2));
  EXPECT_FALSE(SelectionUp(*s));
  EXPECT_TRUE(TitleBarShows(*s, "Leafmere - Second"));
  EXPECT_TRUE(HeadingShows(*s, 1, "Other"));
  // The first book had two headings and this one has one, so row 2 must be plain grey with nothing
  // left of "Middle".
  EXPECT_TRUE(AllOf(*s, 431, HeadingY(2) - 1, 627, HeadingY(2) + 17, 7));
  EXPECT_TRUE(PageLineShows(*s, 1, "Elsewhere."));
  EXPECT_EQ(bookreader::S().CurrentChapter, 1);
}

}  // namespace
}  // namespace leaftest
