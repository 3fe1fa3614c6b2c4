// The article viewer: loading an article with its screen-shot list, drawing
// lines with their markers, line and page scrolling, the thumb, the keys and
// the noise-suppression mode.
#include <algorithm>
#include <cmath>

#include "images/images.h"
#include "magazine/magazine.h"
#include "magazine/pictures.h"
#include "music/music.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/hints.h"
#include "platform/input.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace gr = platform::graph;
namespace dos = platform::dos;
using toolkit::HidePointer;
using toolkit::ShowPointer;

namespace {

// Layout.
constexpr int kSaveX1 = 23, kSaveY1 = 39, kSaveX2 = 612, kSaveY2 = 419;
constexpr int kWinX1 = 81, kWinY1 = 70, kWinX2 = 554, kWinY2 = 400;
constexpr int kPageX1 = 90, kPageY1 = 77, kPageX2 = 535, kPageY2 = 346;
// The 33rd row is drawn at 78 + 8 * 32 = 334, the number LineDown uses for a new bottom line.
constexpr int kTextX = 96, kTextY = 78, kRowPitch = 8, kPageRows = 33;
constexpr int kUpX = 537, kUpY = 78, kDownX = 537, kDownY = 332;
constexpr int kShotsX = 373, kShotsY = 382;
constexpr const char* kShotsLabel = "View Screen Shots...";
constexpr int kMaxWidth = 440, kFixedPitch = 6;
// PageDown never moves BottomLine beyond this, while LineDown is bounded by LineCount instead.
constexpr int kLastPageBottom = 1999;
// A notch of the mouse wheel scrolls three lines, as three steps of the arrows.
constexpr int kWheelLines = 3;

struct PictureButton {
  int x, y;
  const gr::Image& (*picture)();
};
constexpr int kGoBack = 0, kPrint = 1, kPlay = 2;
// The order must match kGoBack, kPrint and kPlay, since RunViewer finds the place to test for a
// click through those indexes.
constexpr PictureButton kButtons[3] = {
    {84, 362, images::GoBackButton},
    {154, 362, images::PrintButton},
    {224, 362, images::PlayButton},
};

// The BIOS text window that holds the article rows, in 8x8 cells.
constexpr int kCellLeft = 12, kCellRight = 66, kCellTop = 10, kCellBottomDown = 43, kCellBottomUp = 42;
constexpr uint8_t kRomRows = 0x2B, kWhiteFill = 0x0F;

namespace keys = platform::keys;
// What `LastKey` holds once a key has been taken.
constexpr uint8_t kConsumed = '*';
// The keys that scroll without a mouse driver; the poll keeps them for the
// pass (toolkit::KeepKeys), since any check of the pass may have read them.
constexpr char kScrollKeys[] = {static_cast<char>(keys::CtrlPgDn), static_cast<char>(keys::PgUp),
                                static_cast<char>(keys::PgDn), static_cast<char>(keys::CtrlPgUp)};

// DrawArticleLine sets a colour but no font, so the routines that draw rows call this first.
void SmallFont() {
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
}

// Leaves the pointer hidden, so that the rows can be drawn next; showing it again is up to the
// caller.
void ClearPage() {
  HidePointer();
  gr::SetFillColour(15);
  gr::Bar(kPageX1, kPageY1, kPageX2, kPageY2);
  gr::SetFillColour(7);
}

void ThumbUpdate() {
  auto& s = S();
  if (s.LineCount <= 0) return;
  // Paging can leave BottomLine beyond the last line; without this limit the thumb would run past
  // the end of its track.
  int shown = std::min(s.BottomLine, s.LineCount);
  int p = static_cast<int>(std::floor(225.0 * shown / s.LineCount));
  if (p < 16) p = 16;
  if (p == s.LastThumb) return;
  HidePointer();
  gr::SetFillColour(7);
  gr::Bar(538, 95, 550, 329);
  toolkit::SunkenBevel(539, p + 79, 549, p + 89);
  s.LastThumb = static_cast<int16_t>(p);
}

// BottomLine is the 1-based number of the line in the lowest row. It counts up with the drawing
// and ends at 33, or at LineCount for a shorter article.
void FirstPage() {
  auto& s = S();
  s.BottomLine = 0;
  ClearPage();
  SmallFont();
  while (s.BottomLine < kPageRows && s.BottomLine < s.LineCount) {
    ++s.BottomLine;
    DrawArticleLine(kTextX, kTextY + kRowPitch * (s.BottomLine - 1), Line(s.BottomLine).View());
  }
}

void PageRedraw() {
  auto& s = S();
  ClearPage();
  SmallFont();
  int row = 0;
  for (int k = s.BottomLine - (kPageRows - 1); k <= s.BottomLine; ++k, ++row)
    if (k >= 1 && k <= s.LineCount) DrawArticleLine(kTextX, kTextY + kRowPitch * row, Line(k).View());
}

void PageDown() {
  auto& s = S();
  if (s.BottomLine < kLastPageBottom && s.BottomLine < s.LineCount) {
    // The sum is held to 1999 but not to LineCount, so the last page may be partly blank. From
    // 1980 the step gives 1999, not 2013.
    s.BottomLine = static_cast<int16_t>(std::min(s.BottomLine + kPageRows, kLastPageBottom));
    PageRedraw();
  }
  ThumbUpdate();
  ShowPointer();
}

void PageUp() {
  auto& s = S();
  s.BottomLine = static_cast<int16_t>(std::max(s.BottomLine - kPageRows, kPageRows));
  PageRedraw();
  ThumbUpdate();
  ShowPointer();
}

void LineDown() {
  auto& s = S();
  if (s.BottomLine >= s.LineCount) return;
  // Set at start-up when the BIOS scroll failed its test; a line step then becomes a whole page,
  // drawn without that scroll.
  if (s.PageScrollOnly) return PageDown();
  ++s.BottomLine;
  HidePointer();
  platform::BiosSelectRom8x8(kRomRows);
  // Columns 12 to 66 and rows 10 to 43 are pixels 96 to 535 across and 80 to 351 down. One cell is
  // as high as kRowPitch, so the lines already drawn stay in step with the rows.
  platform::BiosScrollUp(1, kWhiteFill, kCellTop, kCellLeft, kCellBottomDown, kCellRight);
  gr::SetFillColour(15);
  gr::Bar(96, 340, 535, 348);
  gr::SetFillColour(7);
  SmallFont();
  DrawArticleLine(kTextX, 334, Line(s.BottomLine).View());
  ThumbUpdate();
  ShowPointer();
}

void LineUp() {
  auto& s = S();
  if (s.BottomLine <= kPageRows) return;
  if (s.PageScrollOnly) return PageUp();
  --s.BottomLine;
  HidePointer();
  gr::SetFillColour(15);
  // The outgoing bottom row is whited before the scroll. The scroll window ends at cell row 42,
  // pixel 343, so this bar alone clears pixels 344 to 348.
  gr::Bar(96, 336, 535, 348);
  gr::SetFillColour(7);
  platform::BiosSelectRom8x8(kRomRows);
  platform::BiosScrollDown(1, kWhiteFill, kCellTop, kCellLeft, kCellBottomUp, kCellRight);
  SmallFont();
  DrawArticleLine(kTextX, kTextY, Line(s.BottomLine - (kPageRows - 1)).View());
  ThumbUpdate();
  ShowPointer();
}

void EmptyKeyboard() {
  while (platform::KeyPressed()) platform::ReadKey();
}

// The reader scrolls with PgUp and PgDn only, with the pointer off the
// screen and neither the mouse nor the music polled.
void NoiseSuppression() {
  auto& tk = toolkit::S();
  HidePointer();
  tk.SavedAreaSize = static_cast<uint16_t>(gr::ImageSize(81, 355, 554, 408));
  // The page area ends at y 346, above this strip, so the article can scroll during the mode and
  // the strip can still be put back unchanged.
  tk.SavedArea = gr::CaptureImage(81, 355, 554, 408);
  tk.WithCloseBox = false;
  toolkit::DrawPanel(91, 387, 544, 395, "Press any key to resume magazine");
  HidePointer();
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  toolkit::ShadowText(91, 385, "Noise Suppression active.  Use Page-Up and Page-Down to scroll!");
  // Keys typed earlier would otherwise end the mode at once.
  EmptyKeyboard();
  HidePointer();
  for (;;) {
    // The keyboard is looked at twice a second and one key is taken each time, so a held page key
    // moves at most one page per half second.
    platform::con::Delay(500);
    if (!platform::KeyPressed()) continue;
    uint8_t key = platform::ReadKey();
    // An extended key arrives as a zero followed by its code, and the code is what gets compared.
    if (key == 0) key = platform::ReadKey();
    if (key == keys::PgUp) {
      PageUp();
      // PageUp and PageDown end by showing the pointer, which must stay off in this mode.
      HidePointer();
    } else if (key == keys::PgDn) {
      PageDown();
      HidePointer();
    } else {
      break;
    }
  }
  gr::PutImage(81, 355, tk.SavedArea, gr::PutMode::Copy);
  tk.SavedArea.clear();
  tk.SavedArea.shrink_to_fit();
  tk.SavedAreaSize = 0;
  // Drops what was typed after the resuming key, so that it does not act on the article.
  EmptyKeyboard();
  ShowPointer();
}

// Takes a key of the table; the arrow keys move the keyboard pointer
// without a mouse driver, so they scroll only with one.
bool TakeKey(uint8_t key, bool needsMouse = false) {
  if (needsMouse && !toolkit::S().MousePresent) return false;
  return toolkit::TakeKey(key);
}

void DrawViewerWindow(std::string_view title) {
  auto& tk = toolkit::S();
  HidePointer();
  tk.WithCloseBox = true;
  // Must come before the panel is drawn and with the pointer hidden, because RunViewer puts this
  // rectangle back when the article closes.
  toolkit::SaveScreenToFile(kSaveX1, kSaveY1, kSaveX2, kSaveY2, kSwapFile);
  toolkit::DrawPanel(kWinX1, kWinY1, kWinX2, kWinY2, title);
  HidePointer();
  toolkit::SunkenBevel(79, 70, 556, 356);
  gr::SetFillColour(15);
  gr::Bar(81, 72, 554, 354);
  tk.WithCloseBox = false;

  gr::SetColour(0);
  gr::Rectangle(536, 93, 552, 331);
  gr::SetFillColour(7);
  gr::Bar(537, 94, 551, 330);
  toolkit::RaisedBevel(537, 94, 551, 330);
  DrawArrowButton(kUpX, kUpY, Arrow::Up, false);
  DrawArrowButton(kDownX, kDownY, Arrow::Down, false);
  HidePointer();
  for (const auto& button : kButtons) gr::PutImage(button.x, button.y, button.picture(), gr::PutMode::Copy);
  ShowPointer();
}

}  // namespace

// Accepts leading blanks, one sign and a $ for hexadecimal, and sets value only on success. "$1F"
// gives 31; an empty text, a lone sign or "12 " with a trailing blank fails.
bool ParseWholeNumber(std::string_view text, int& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return false;
  long n = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
    if (digit < 0) return false;
    n = n * (hex ? 16 : 10) + digit;
    // Testing at each digit keeps n from overflowing on a long row of digits. 32768 passes here
    // because "-32768" is valid; the test after the sign is applied rejects it when positive.
    if (n > 32768) return false;  // a 16-bit integer
  }
  if (negative) n = -n;
  if (n > 32767) return false;
  value = static_cast<int>(n);
  return true;
}

// Strips blanks and both markers in any order and number, whereas LookOf takes at most one of
// each.
Text CaptionOf(std::string_view firstLine) {
  size_t i = 0;
  while (i < firstLine.size() && (firstLine[i] == ' ' || firstLine[i] == '`' || firstLine[i] == '~')) ++i;
  return toolkit::TrimRight(firstLine.substr(i));
}

// The markers count only at the very start and in this order: "~`Text" is highlighted and fixed,
// while "`~Text" is fixed and keeps the ~ as text. PrintedLine uses the same split, so printed
// lines lose their markers too.
LineLook LookOf(std::string_view stored) {
  LineLook look;
  if (!stored.empty() && stored[0] == '~') {
    look.Highlight = true;
    stored.remove_prefix(1);
  }
  if (!stored.empty() && stored[0] == '`') {
    look.Fixed = true;
    stored.remove_prefix(1);
  }
  look.Content = stored;
  return look;
}

// Expects the font to be set already. Proportional text loses characters from its right end until
// it fits 440 pixels, which from x 96 reaches the page edge at 535.
void DrawArticleLine(int x, int y, std::string_view text) {
  const LineLook look = LookOf(text);
  gr::SetColour(look.Highlight ? 12 : 8);
  std::string_view shown = look.Content;
  if (look.Fixed) {
    // No width test is needed for article lines: they are read with a limit of 70 characters, one
    // of them the marker, and 69 * 6 is 414 pixels.
    for (size_t i = 0; i < shown.size(); ++i)
      gr::OutTextXY(x + kFixedPitch * static_cast<int>(i), y, shown.substr(i, 1));
  } else {
    while (!shown.empty() && gr::TextWidth(shown) > kMaxWidth) shown.remove_suffix(1);
    gr::OutTextXY(x, y, shown);
  }
  gr::SetColour(8);
}

ArticleText ReadArticle(std::string_view fileName, size_t mostLines, const std::function<void()>& afterEachLine) {
  ArticleText a;
  dos::IoCheckOff off;
  // Clears an error left from earlier, so that a.Error speaks of this file only.
  dos::IoResult();
  dos::TextFile f;
  f.Assign(fileName);
  f.Reset();
  // Both lines are stored even if the file is empty or did not open, so Lines has at least two
  // entries and Lines[1] can be read below.
  a.Lines.push_back(f.ReadLine(70));
  a.Lines.push_back(f.ReadLine(70));

  int shots = 0;
  if (ParseWholeNumber(a.Lines[1], shots)) {
    // Only 15 names are kept; further ones are skipped, never taken as text.
    for (int i = 1; i <= shots; ++i) {
      Text name = f.ReadLine(255);
      if (i <= kShotCapacity) a.ShotNames[static_cast<size_t>(i - 1)] = name;
    }
    a.HasShots = true;
    a.Lines[1].clear();
  }

  // Eof is true while a read error is pending, which ends the load.
  while (!f.Eof() && a.Lines.size() < mostLines) {
    a.Lines.push_back(f.ReadLine(70));
    if (afterEachLine) afterEachLine();
  }
  // Asked before the file is closed. An article of exactly mostLines lines is not truncated,
  // because nothing is left to read.
  a.Truncated = a.Lines.size() >= mostLines && !f.Eof();
  if (f.IsOpen()) f.Close();
  a.Error = dos::IoResult();
  return a;
}

// I/O checking stays on here, unlike in ReadArticle, so the file should exist; OpenArticle tests
// that first.
Text ReadCaption(std::string_view fileName) {
  dos::TextFile f;
  f.Assign(fileName);
  f.Reset();
  Text first = f.ReadLine(255);
  f.Close();
  return CaptionOf(first);
}

void LoadArticle(std::string_view fileName) {
  auto& s = S();
  // A shorter article would otherwise leave lines of the previous one in the slots after its end.
  for (auto& slot : s.LineStore) slot->Clear();
  ArticleText a = ReadArticle(fileName, kLineCapacity, [] { toolkit::PollInput(); });
  s.ShotNames = a.ShotNames;
  s.HasShots = a.HasShots;
  s.LineCount = static_cast<int16_t>(a.Lines.size());
  // Lines count from 1 in the store. ReadArticle was limited to kLineCapacity, the number of slots
  // AllocateTables makes, so each line has a slot.
  for (size_t k = 0; k < a.Lines.size(); ++k) Line(static_cast<int>(k + 1)).Assign(a.Lines[k]);
  if (a.Truncated) {
    toolkit::ArrowPointer();
    toolkit::MessageBox("File Viewer", fileName, "exceeds 2000 lines.", "TRUNCATING!");
  }
}

Text ArticleFileName(std::string_view entry) {
  // The limit on the start position keeps substr from throwing on an entry shorter than 30
  // characters, which yields just ".TXT". "REVIEW1 " in those columns yields "REVIEW1.TXT".
  return toolkit::TrimRight(entry.substr(std::min<size_t>(30, entry.size()))) + ".TXT";
}

void OpenArticle() {
  auto& s = S();
  // Entries count from 1; with no valid choice the main loop simply returns to the contents
  // screen.
  if (s.ChosenEntry < 1 || s.ChosenEntry > s.IndexCount) return;
  // Columns 31-38 of the entry name the article.
  Text fileName = ArticleFileName(Entry(s.ChosenEntry).View());
  if (!toolkit::FileExists(fileName)) {
    toolkit::MessageBox("Missing", "", fileName, "");
    return;
  }
  RunViewer(fileName, ReadCaption(fileName));
}

void RunViewer(std::string_view fileName, std::string_view title) {
  auto& s = S();
  auto& tk = toolkit::S();
  if (!toolkit::FileExists(fileName)) {
    toolkit::ArrowPointer();
    toolkit::MessageBox("File Viewer", "Cannot find file:", fileName, "");
    return;
  }
  toolkit::WaitPointer();
  s.ViewUpPressed = s.ViewDownPressed = true;
  // ThumbUpdate skips drawing when the position is unchanged, and no position is below 16, so -1
  // forces the first drawing.
  s.LastThumb = -1;
  // A key left from the contents screen is not meant for this article.
  tk.LastKey = kConsumed;
  // From the window's first line on, a box over it included.
  platform::host::EntryScope entry(ArticleEntry(fileName));

  DrawViewerWindow(title);
  // Sets LineCount, HasShots and the line slots, which the button, the first page and the thumb
  // below depend on.
  LoadArticle(fileName);
  platform::host::CopyScope copy("the article \"" + Text(title) + "\"", ArticleCopyLines);
  HintTitle(title);
  if (s.HasShots) toolkit::DrawTextButton(kShotsX, kShotsY, toolkit::Up, kShotsLabel);
  FirstPage();
  HidePointer();
  ThumbUpdate();
  toolkit::ArrowPointer();

  // The length is given explicitly because the array has no terminating zero.
  toolkit::KeepKeys(std::string_view(kScrollKeys, sizeof kScrollKeys));
  for (;;) {
    music::PollMusic();
    toolkit::CheckIconButton(kButtons[kPlay].x, kButtons[kPlay].y);
    // ButtonClicked is shared by the Check calls, so each result is used before the next check.
    if (tk.ButtonClicked) NoiseSuppression();
    toolkit::CheckIconButton(kButtons[kPrint].x, kButtons[kPrint].y);
    if (tk.ButtonClicked) PrintArticle();
    if (s.HasShots) {
      toolkit::CheckTextButton(kShotsX, kShotsY, kShotsLabel);
      // The viewer's own backup in kSwapFile has to last until the article closes; the pictures
      // save the screen under kPictureSwapFile.
      if (tk.ButtonClicked) ShowScreenShots(s.ShotNames);
    }

    if (TrackArrowButton(kDownX, kDownY, Arrow::Down, s.ViewDownPressed, kWheelLines)) LineDown();
    if (TakeKey(keys::Down, true) || TakeKey(keys::CtrlPgDn)) LineDown();
    if (TakeKey(keys::PgUp)) PageUp();
    if (TakeKey(keys::PgDn)) PageDown();

    if (TrackArrowButton(kUpX, kUpY, Arrow::Up, s.ViewUpPressed, kWheelLines)) LineUp();
    if (TakeKey(keys::Up, true) || TakeKey(keys::CtrlPgUp)) LineUp();

    toolkit::CheckCloseBox(kWinX1, kWinY1);
    if (tk.ButtonClicked) break;
    toolkit::CheckIconButton(kButtons[kGoBack].x, kButtons[kGoBack].y);
    if (tk.ButtonClicked) break;
  }

  // Ends the key keeping begun before the loop, as the scroll keys matter only while an article is
  // open.
  toolkit::KeepKeys({});
  HidePointer();
  toolkit::RestoreScreenFromFile(kSaveX1, kSaveY1, kSaveX2, kSaveY2, kSwapFile);
  ShowPointer();
}

}  // namespace magazine
