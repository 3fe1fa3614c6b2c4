// Start-up, the main screen and the main loop.
#include <algorithm>
#include <array>

#include "bookreader/bookreader.h"
#include "fatal/fatal.h"
#include "images/images.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hints.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace gr = platform::graph;

namespace {

// Draws the start screen and then polls its controls for the rest of the run. Main resets the one
// State reached through S(), allocates the chapters, and goes through ShowStartScreen, which loads
// the first book, into RunMainLoop. The toolkit has a shared state of its own, through which
// drawing options are passed in and clicks come back. Tiles, button and close box are drawn and
// polled from the same constants, so the two places stay in step.
State state;

constexpr int kMainX1 = 14, kMainY1 = 33, kMainX2 = 625, kMainY2 = 468;

struct IconTile {
  int x, y;
  const char* caption;
  const gr::Image& (*picture)();
};
// Print, Calc, Book, Help, Quit, left to right.
constexpr std::array<IconTile, 5> kTiles = {{
    {25, 425, "Print", images::PrintIcon},
    {73, 425, "Calc", images::CalcIcon},
    {121, 425, "Book", images::BookIcon},
    {169, 425, "Help", images::HelpIcon},
    {217, 425, "Quit", images::QuitIcon},
}};
// Indexes into kTiles, so the order must match the table.
enum TileIndex { kPrint, kCalc, kBook, kHelp, kQuit };

constexpr int kAboutX = 267, kAboutY = 443;
constexpr const char* kAboutLabel = "About Leafmere";

constexpr std::array<const char*, 4> kNoMouseNote = {
    "As you do not have a mouse, move the",
    "cursor using the cursor keys and press",
    "the space bar where you would normally",
    "use the mouse button.",
};

constexpr std::array<const char*, 2> kNotice = {
    "Leafmere v1.50  (c) 1995 Orvane Reading Systems.",
    "Books may be shared; the program may not be sold.",
};

// IconImage must stay writable: a pressed tile saves its pixels into it.
void LoadIconImage(const gr::Image& picture) {
  auto& image = toolkit::S().IconImage;
  // The buffer never shrinks: a 400-byte picture loaded over 600 bytes leaves 600, the last 200
  // zero.
  size_t size = std::max(image.size(), picture.size());
  image.assign(picture.begin(), picture.end());
  image.resize(size);
}

// Matches in either case but only as the whole parameter.
bool IsXtSwitch(int param) { return toolkit::UpperCase(platform::dos::ParamStr(param)) == "/XT"; }

}  // namespace

State& S() { return state; }

// Also frees the chapter records, so AllocateChapters must run before a chapter is touched again.
void ResetState() { state = State{}; }

// The order matters: the handler is in place before the chapters are allocated, as a failure there
// ends the program, and BookParameter is set before ShowStartScreen makes the first load.
// RunMainLoop does not return.
void Main() {
  ResetState();
  fatal::InstallHandler();
  toolkit::StartDesktop();
  AllocateChapters(S().Book);
  S().BookParameter = platform::dos::ParamStr(1);
  ShowStartScreen();
  RunMainLoop();
}

void ShowStartScreen() {
  auto& tk = toolkit::S();

  // Built behind a grey palette, shown at once.
  gr::Palette saved = gr::GetPalette();
  gr::Palette grey;
  // All sixteen colours show as the same grey, so nothing drawn from here on is visible until the
  // saved palette is set back.
  grey.fill(7);
  gr::SetAllPalette(grey);

  tk.ClockOn = false;
  gr::SetFillColour(7);
  gr::Bar(0, 0, 639, 479);

  // A shared toolkit flag that DrawPanel reads; cleared straight after so that later panels do not
  // get a close box too.
  tk.WithCloseBox = true;
  toolkit::DrawPanel(kMainX1, kMainY1, kMainX2, kMainY2, "Leafmere");
  tk.WithCloseBox = false;

  // "/XT" hands the pointer to the mouse driver, over the toolkit's "/M".
  if (tk.MousePresent && (IsXtSwitch(1) || IsXtSwitch(2))) {
    // Hidden under the old setting and shown under the new one, so the switch never happens while
    // the pointer is on screen.
    toolkit::HidePointer();
    tk.DriverPointer = true;
    toolkit::ShowPointer();
  }

  toolkit::HidePointer();
  toolkit::SunkenBevel(21, 36, 404, 416);
  gr::SetFillColour(15);
  gr::Bar(23, 38, 402, 414);
  gr::SetColour(15);
  gr::Line(415, 31, 415, 471);
  gr::SetColour(8);
  gr::Line(414, 31, 414, 471);
  gr::SetColour(0);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);

  if (!tk.MousePresent)
    for (size_t i = 0; i < kNoMouseNote.size(); ++i) gr::OutTextXY(40, 50 + 10 * static_cast<int>(i), kNoMouseNote[i]);

  gr::SetFillColour(7);
  gr::Bar(35, 365, 391, 396);
  gr::SetColour(0);
  gr::Rectangle(34, 364, 392, 397);
  toolkit::RaisedBevel(35, 365, 391, 396);
  gr::SetColour(0);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::OutTextXY(50, 370, kNotice[0]);
  gr::OutTextXY(50, 379, kNotice[1]);

  for (const IconTile& tile : kTiles) {
    // The toolkit has a single IconImage, so each picture must be loaded just before its own tile
    // is drawn.
    LoadIconImage(tile.picture());
    toolkit::DrawIconTile(tile.x, tile.y, tile.caption, "");
  }
  toolkit::DrawTextButton(kAboutX, kAboutY, toolkit::Up, kAboutLabel);

  gr::SetAllPalette(saved);
  // Comes after the palette is restored, so whatever loading puts on the screen can be seen.
  LoadBook();
}

void RunMainLoop() {
  auto& tk = toolkit::S();
  // Gives the host a name and the lines of the shown chapter for as long as the loop runs.
  platform::host::CopyScope copy(
      [] {
        const State& st = S();
        // Chapters count from 1; with an empty book the count is 0 and At would index outside the
        // records.
        if (st.CurrentChapter < 1 || st.CurrentChapter > st.Book.ChapterCount) return std::string("the chapter");
        return "the chapter \"" + toolkit::TrimRight(st.Book.At(st.CurrentChapter).Heading) + "\"";
      },
      ChapterText);
  // Must precede the first poll, and is repeated below after another book is loaded.
  SetUpChapterList();
  for (;;) {
    PollChapterList();

    // Each check reports through the same ButtonClicked, so it has to be read before the next
    // check runs.
    toolkit::CheckIconTile(kTiles[kPrint].x, kTiles[kPrint].y);
    if (tk.ButtonClicked) PrintTopic();

    toolkit::CheckIconTile(kTiles[kCalc].x, kTiles[kCalc].y);
    if (tk.ButtonClicked) RunCalculator();

    toolkit::CheckIconTile(kTiles[kBook].x, kTiles[kBook].y);
    if (tk.ButtonClicked) {
      LoadBook();
      SetUpChapterList();
    }

    // F1 pressed while a box was open is still pending here.
    toolkit::CheckIconTile(kTiles[kHelp].x, kTiles[kHelp].y);
    if (tk.ButtonClicked || tk.HelpPressed) ShowHelp();

    toolkit::CheckIconTile(kTiles[kQuit].x, kTiles[kQuit].y);
    // The loop has no exit of its own; this tile and the close box both leave through
    // ShutdownDesktop.
    if (tk.ButtonClicked) toolkit::ShutdownDesktop();

    toolkit::CheckTextButton(kAboutX, kAboutY, kAboutLabel);
    if (tk.ButtonClicked) ShowAbout();

    // Takes the panel's top left corner, the same one DrawPanel was given.
    toolkit::CheckCloseBox(kMainX1, kMainY1);
    if (tk.ButtonClicked) toolkit::ShutdownDesktop();
  }
}

}  // namespace bookreader
