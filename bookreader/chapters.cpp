// The chapter list, the page, the scroll arrows, help and about.
#include <array>

#include "bookreader/bookreader.h"
#include "images/images.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/hints.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace gr = platform::graph;

namespace {

// Draws the reader's chapter list, the page beside it and the modal help and about boxes.
// SetUpChapterList paints the list for a loaded book and opens chapter 1; after that, each call of
// PollChapterList makes one pass over the visible headings and the two arrows. A click leads to
// ShowChapter or moves the window FirstListed..LastListed by one. That window lives in the shared
// State and has to be set before anything here draws. Clicks come back through the toolkit's
// shared ButtonClicked, so it is read right after each check.
constexpr int kListX1 = 421, kListY1 = 36, kListX2 = 627, kListY2 = 471;
constexpr int kHeadingX = 431;
// The row depends on the place in the window, not on the chapter number: with FirstListed 5,
// chapter 5 is at y 47 and chapter 24 at y 446. FirstListed must therefore be changed before a
// repaint.
int HeadingY(int n) { return 47 + 21 * (n - S().FirstListed); }
constexpr int kShown = 20;  // headings listed at once
constexpr int kUpX = 611, kUpY = 47, kDownX = 611, kDownY = 448;

constexpr int kPageX1 = 23, kPageY1 = 38, kPageX2 = 402, kPageY2 = 414;
constexpr int kPageTextX = 35;
constexpr int PageLineY(int k) { return 34 + 9 * k; }
// Hidden while a page is drawn, then shown as black and light red.
constexpr int kNormalInk = 13, kHighlightInk = 3;

constexpr std::array<const char*, 15> kHelpLines = {
    "Orvane's Leafmere is designed to used with",
    "a mouse, but if you do not have one you can",
    "move the cursor using the cursor keys and",
    "select icons and buttons with the space bar.",
    "",
    "How to:",
    "",
    "Read a chapter: Click on the chapter heading",
    "at the right of the display.",
    "Print a chapter: Click on the Print icon.",
    "Use the calculator: Click on the Calc icon.",
    "Read a different book: Click on the Book icon.",
    "Quit the program: Click on the Quit icon,",
    "or use the CLOSE box in the top right corner",
    "of the display.",
};

struct AboutLine {
  int y;
  const char* text;
};
constexpr std::array<AboutLine, 7> kAboutLines = {{
    {205, "(c) 1995 Orvane Reading Systems"},
    {220, "Leafmere is a text presentation"},
    {230, "tool by Orvane Reading Systems."},
    {250, "For more details, contact:"},
    {265, "Unit 4, Fenwick Yard, Tollwick"},
    {275, "Marrowdale  MW7 2QN"},
    {295, "ors@orvane.example"},
}};

}  // namespace

void SetUpChapterList() {
  State& s = S();
  Book& book = s.Book;

  toolkit::HidePointer();
  gr::SetFillColour(7);
  gr::Bar(kListX1, kListY1, kListX2, kListY2);
  if (book.ChapterCount > kShown) {
    DrawScrollArrow(kUpX, kUpY, true, true);
    DrawScrollArrow(kDownX, kDownY, false, true);
    // DrawScrollArrow ends by showing the pointer, so it is hidden again before the track is
    // drawn.
    toolkit::HidePointer();
    gr::SetColour(0);
    gr::Rectangle(610, 62, 626, 447);
    toolkit::RaisedBevel(611, 63, 625, 446);
  }
  for (int n = 1; n <= book.ChapterCount; ++n) {
    Text& heading = book.At(n).Heading;
    // Padding or cutting the heading in the book itself gives every button the same width, so
    // after a scroll the new text covers the old one completely.
    heading.resize(kHeadingLength, ' ');
  }
  for (int n = s.FirstListed; n <= s.LastListed; ++n)
    toolkit::DrawFlatButton(kHeadingX, HeadingY(n), toolkit::Up, book.At(n).Heading);
  ShowChapter(1);
  ReportLoadWarnings();
}

void PollChapterList() {
  State& s = S();
  auto& tk = toolkit::S();
  const Book& book = s.Book;

  for (int n = s.FirstListed; n <= s.LastListed; ++n) {
    CheckHeadingButton(kHeadingX, HeadingY(n), book.At(n).Heading);
    if (tk.ButtonClicked) ShowChapter(n);
  }
  if (book.ChapterCount <= kShown) return;

  CheckScrollArrow(kDownX, kDownY, false, s.ListDownHeld);
  // The window stops at the last chapter: with 25 chapters, FirstListed 5 gives 24 < 25 and moves
  // to 6, where 25 < 25 fails. Both ends move together, which keeps 20 headings listed.
  if (tk.ButtonClicked && s.FirstListed + 19 < book.ChapterCount) {
    ++s.FirstListed;
    ++s.LastListed;
    RepaintHeadingFaces();
  }
  CheckScrollArrow(kUpX, kUpY, true, s.ListUpHeld);
  if (tk.ButtonClicked && s.FirstListed != 1) {
    --s.FirstListed;
    --s.LastListed;
    RepaintHeadingFaces();
  }
}

// Fills and letters only the inside of each button and draws no frame, so the frames from
// SetUpChapterList stay. This works because a scroll changes neither the number of rows nor their
// width.
void RepaintHeadingFaces() {
  const State& s = S();
  toolkit::HidePointer();
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(8);
  gr::SetFillColour(7);
  for (int n = s.FirstListed; n <= s.LastListed; ++n) {
    const Text& heading = s.Book.At(n).Heading;
    int y = HeadingY(n);
    // Each character is 8 pixels wide, with a margin of 8 on either side.
    gr::Bar(kHeadingX, y, kHeadingX + 8 * static_cast<int>(heading.size()) + 16, y + 16);
    gr::OutTextXY(kHeadingX + 8, y + 5, heading);
  }
  toolkit::ShowPointer();
}

void CheckHeadingButton(int x, int y, std::string_view label) {
  auto& tk = toolkit::S();
  // Despite their names, w and h are the right and bottom edges: a label of 20 characters at x 431
  // gives 431 + 160 + 16 = 607. The press area reaches a little beyond the button on every side.
  const int w = x + 8 * static_cast<int>(label.size()) + 16;
  const int h = y + 16;
  tk.ButtonClicked = false;
  toolkit::PollInput();
  tk.ButtonClicked =
      toolkit::Press(toolkit::PressArea{x - 3, y - 3, w + 1, h + 1, false}, toolkit::kPressButton,
                     [&](bool down) { toolkit::DrawFlatButton(x, y, down ? toolkit::Down : toolkit::Up, label); });
}

void DrawScrollArrow(int x, int y, bool up, bool raised) {
  // The pointer is shown again on return, whatever its state before, so a caller that goes on
  // drawing has to hide it once more.
  toolkit::HidePointer();
  gr::SetColour(0);
  gr::Rectangle(x - 1, y - 1, x + 15, y + 15);
  const gr::Image& picture = up ? (raised ? images::ArrowUpRaised() : images::ArrowUpPressed())
                                : (raised ? images::ArrowDownRaised() : images::ArrowDownPressed());
  gr::PutImage(x, y, picture, gr::PutMode::Copy);
  toolkit::ShowPointer();
}

// The caller keeps held between passes, one flag for each arrow, since a press can last over many
// calls.
void CheckScrollArrow(int x, int y, bool up, bool& held) {
  toolkit::HeldArrow(toolkit::PressArea{x, y, x + 15, y + 15, false}, up ? toolkit::Scroll::Up : toolkit::Scroll::Down,
                     1, held, [&](bool pressed) { DrawScrollArrow(x, y, up, !pressed); });
}

void ShowChapter(int n) {
  State& s = S();
  // ChapterText copies the chapter noted here, so this has to follow every change of page.
  s.CurrentChapter = static_cast<int16_t>(n);
  platform::host::SetEntryHint(ChapterEntry(n));
  toolkit::HidePointer();
  gr::SetFillColour(15);
  gr::Bar(kPageX1, kPageY1, kPageX2, kPageY2);
  // Value 63 is the white of the page's fill, so the lines stay invisible until the entries are
  // set back below. Anything else on screen in these two colours vanishes for that time too.
  gr::SetPaletteEntry(kHighlightInk, 63);
  gr::SetPaletteEntry(kNormalInk, 63);

  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  const Chapter& chapter = s.Book.At(n);
  for (int k = 1; k <= kChapterLines; ++k) {
    const LineLook look = LookOf(chapter.Line(k));
    gr::SetColour(look.Highlight ? kHighlightInk : kNormalInk);
    gr::OutTextXY(kPageTextX, PageLineY(k), look.Content);
  }
  toolkit::ShowPointer();
  gr::SetPaletteEntry(kNormalInk, 0);
  gr::SetPaletteEntry(kHighlightInk, 60);
}

void ShowHelp() {
  auto& tk = toolkit::S();
  toolkit::FlushKeys();
  tk.HelpPressed = false;

  toolkit::HidePointer();
  // The saved rectangle is larger than the panel. The same corner has to be used when it is put
  // back, and anything drawn outside it would stay on the screen.
  tk.SavedAreaSize = static_cast<uint16_t>(gr::ImageSize(168, 120, 472, 370));
  tk.SavedArea = gr::CaptureImage(168, 120, 472, 370);
  tk.WithCloseBox = true;
  toolkit::DrawPanel(181, 153, 449, 347, "Help - Leafmere");
  tk.WithCloseBox = false;
  toolkit::DrawTextButton(290, 324, toolkit::Up, " Ok ");
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
  toolkit::HidePointer();
  for (size_t k = 1; k <= kHelpLines.size(); ++k) gr::OutTextXY(185, 150 + 10 * static_cast<int>(k), kHelpLines[k - 1]);
  toolkit::ShowPointer();

  do {
    toolkit::CheckTextButton(290, 324, " Ok ");
    // Both checks report through ButtonClicked, so the close box is tested only when Ok was not
    // clicked; otherwise it could overwrite that click.
    if (!tk.ButtonClicked) toolkit::CheckCloseBox(181, 153);
  } while (!tk.ButtonClicked);

  toolkit::HidePointer();
  gr::PutImage(168, 120, tk.SavedArea, gr::PutMode::Copy);
  tk.SavedArea.clear();
  tk.SavedArea.shrink_to_fit();
  toolkit::ShowPointer();
  // Cleared a second time, so that a request made while the box was open is not still set on
  // return.
  tk.HelpPressed = false;
}

void ShowAbout() {
  auto& tk = toolkit::S();
  toolkit::InfoBoxFrame("About Orvane's Leafmere    v1.50");
  toolkit::HidePointer();
  for (const AboutLine& line : kAboutLines) toolkit::ShadowTextShown(184, line.y, line.text);
  toolkit::DrawTextButton(371, 290, toolkit::Up, " Ok... ");
  do {
    toolkit::CheckTextButton(371, 290, " Ok... ");
  } while (!tk.ButtonClicked);
  toolkit::RestoreInfoBoxArea();
}

}  // namespace bookreader
