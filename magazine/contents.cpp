// The contents screen: section tabs, letter buttons, the ten-row list, the
// scroll arrows (shared with the viewer), View, Exit and About.
#include <algorithm>
#include <cstring>

#include "images/images.h"
#include "magazine/magazine.h"
#include "music/music.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace magazine {

namespace gr = platform::graph;
namespace dos = platform::dos;
using toolkit::HidePointer;
using toolkit::ShowPointer;

namespace {

// Window.
constexpr int kWinX1 = 182, kWinY1 = 118, kWinX2 = 460, kWinY2 = 353;

// Section tabs.
struct Tab {
  const char* label;
  const char* file;
  // Set by hand rather than derived from TabX: the labels differ in length, so the inset from the
  // tab's face is 7 pixels for Articles, 11 for Cheats and 2 for Game Tips.
  int labelX;
};
// The order is the tab number less one: SelectSection finds the index file by it, and TabX places
// the faces in the same order.
constexpr Tab kTabs[4] = {
    {"Articles", "ARTICLES.VMX", 200},
    {"Reviews", "REVIEWS.VMX", 268},
    {"Cheats", "CHEATS.VMX", 336},
    {"Game Tips", "H&T.VMX", 393},
};
constexpr int kTabX = 193, kTabPitch = 66, kTabY = 125, kTabLabelY = 127;
// i runs from 1 to 4, giving 193, 259, 325 and 391.
constexpr int TabX(int i) { return kTabX + kTabPitch * (i - 1); }

// Letter buttons: A-M on the first row, N-Z on the second.
constexpr int kLetterX = 172, kLetterPitch = 20, kLetterY1 = 151, kLetterY2 = 171;
constexpr int LetterX(int i) { return kLetterX + kLetterPitch * i; }  // i = 1..13

// List.
constexpr int kListLeft = 192, kListTop = 196, kListRight = 432, kListBottom = 302;
constexpr int kRowTextX = 195, kRowTextY = 201, kRowPitch = 10, kRows = 10;
// The default font is 8 pixels wide, so 29 characters from x 195 end at 427, inside the list's
// right edge at 432; a thirtieth would cross it.
constexpr int kRowChars = 29;
constexpr int RowTextY(int r) { return kRowTextY + kRowPitch * (r - 1); }
constexpr int RowBarTop(int r) { return 199 + kRowPitch * (r - 1); }
// Neighbouring bars share one line: row 1 covers 199 to 209, and row 2 starts at 209.
constexpr int RowBarBottom(int r) { return 209 + kRowPitch * (r - 1); }

// Arrows and buttons.
constexpr int kUpX = 434, kUpY = 197, kDownX = 434, kDownY = 287;
constexpr int kViewX = 290, kViewY = 309;
constexpr int kExitX = 195, kExitY = 400;
constexpr int kAboutX = 386, kAboutY = 400;

// SCRLWIN.VGA: four 15x15 images of 126 bytes, in this order.
constexpr int kArrowUpPressed = 0, kArrowUpNormal = 1, kArrowDownPressed = 2, kArrowDownNormal = 3;
constexpr uint32_t kArrowImageBytes = 126;
constexpr int kArrowSide = 15;

// Row r shows entry TopEntry + r - 1: with TopEntry 14, row 3 shows entry 16. Rows past the index
// draw nothing, so callers may ask for all ten. The pointer must already be hidden.
void DrawRow(int r) {
  const auto& s = S();
  int k = s.TopEntry + r - 1;
  if (k < 1 || k > s.IndexCount) return;
  std::string_view text = ListedText(Entry(k).View());
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(0);
  gr::OutTextXY(kRowTextX, RowTextY(r), text);
}

// The bar covers the row's text, so the text is drawn again on top. The fill colour goes back to
// 7, as the other list painters leave it.
void PaintRowBar(int r, int colour) {
  HidePointer();
  gr::SetFillColour(colour);
  gr::Bar(kListLeft, RowBarTop(r), kListRight, RowBarBottom(r));
  gr::SetFillColour(7);
  DrawRow(r);
  ShowPointer();
}

// Repaints the row from TopEntry as it stands, so call it before TopEntry changes; otherwise the
// old row would get another entry's text.
void RemoveHighlight() {
  if (S().SelectedRow != 0) PaintRowBar(S().SelectedRow, 15);
  S().SelectedRow = 0;
}

void DrawTab(int i) {
  int x = TabX(i), y = kTabY;
  gr::SetFillColour(7);
  gr::Bar(x, y, x + 56, y + 16);
  gr::SetColour(0);
  gr::Rectangle(x - 2, y - 2, x + 58, y + 17);
  toolkit::RaisedBevel(x - 1, y - 1, x + 57, y + 17);
}

// Makes tab s stand in front of the section frame.
void DrawTabLook(int s) {
  // The whole top edge is drawn first, which closes the gap under the tab that was in front; then
  // the edge is opened in the face colour under tab s. For tab 2 the gap runs from x 259 to 316.
  HidePointer();
  gr::SetSolidLines();
  gr::SetColour(15);
  gr::Line(188, 142, 454, 142);
  gr::SetColour(0);
  gr::Line(182, 141, 460, 141);
  int a = kTabPitch * (s - 1);
  gr::SetColour(7);
  gr::Line(a + 193, 141, a + 250, 141);
  gr::Line(a + 193, 142, a + 250, 142);
  gr::PutPixel(a + 192, 141, 15);
  gr::PutPixel(a + 250, 141, 8);
  ShowPointer();
}

// Leaves the small font set; DrawRow and DrawLetter pick the default font themselves before they
// write.
void DrawTabLabels() {
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
  for (const auto& tab : kTabs) gr::OutTextXY(tab.labelX, kTabLabelY, tab.label);
}

// The pressed look shifts the letter by 2 pixels right and down and darkens the top and left
// edges. The normal look repaints frame, face and bevel, so it wipes out the pressed one.
void DrawLetter(int x, int y, char letter, bool pressed) {
  HidePointer();
  char text[2] = {letter, 0};
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  if (!pressed) {
    gr::SetColour(0);
    gr::Rectangle(x - 2, y - 2, x + 18, y + 18);
    gr::SetFillColour(7);
    gr::Bar(x, y, x + 16, y + 16);
    toolkit::RaisedBevel(x - 1, y - 1, x + 17, y + 17);
    gr::SetColour(8);
    gr::OutTextXY(x + 4, y + 5, text);
  } else {
    gr::SetFillColour(7);
    gr::Bar(x - 1, y - 1, x + 16, y + 16);
    gr::SetColour(8);
    gr::Line(x - 1, y - 1, x + 16, y - 1);
    gr::Line(x - 1, y - 1, x - 1, y + 16);
    gr::OutTextXY(x + 6, y + 7, text);
  }
  ShowPointer();
}

// The letter buttons' press: pressed look while held inside, counts when
// released inside.
bool PressLetter(int x, int y, char letter) {
  toolkit::PollInput();
  return toolkit::Press(toolkit::PressArea{x, y, x + 16, y + 16, true}, toolkit::kPressButton,
                        [&](bool down) { DrawLetter(x, y, letter, down); });
}

// The tab faces do not move; a press counts when released inside.
bool PressTab(int i) {
  int x = TabX(i);
  toolkit::PollInput();
  // The callback is empty because the look changes later, in SelectSection. The areas do not
  // overlap: tab 1 takes x 190 to 250, and tab 2 starts at 256.
  return toolkit::Press(toolkit::PressArea{x - 3, 122, x + 57, 142, false}, toolkit::kPressTab, [](bool) {});
}

void DrawLetterButtons() {
  for (int i = 1; i <= 13; ++i) {
    DrawLetter(LetterX(i), kLetterY1, static_cast<char>('A' + i - 1), false);
    DrawLetter(LetterX(i), kLetterY2, static_cast<char>('N' + i - 1), false);
  }
}

// Clears the whole list ground first, so a shorter section leaves no old rows behind. That also
// wipes the highlight, which is why SelectedRow can simply be zeroed. TopEntry must be set before
// the call.
void ListRedraw() {
  auto& s = S();
  s.ViewRequest = s.ExitRequest = false;
  HidePointer();
  gr::SetFillColour(15);
  gr::Bar(kListLeft, kListTop, kListRight, kListBottom);
  gr::SetFillColour(7);
  for (int r = 1; r <= kRows; ++r) DrawRow(r);
  s.SelectedRow = 0;
  ShowPointer();
}

void FullDraw() {
  auto& s = S();
  HidePointer();
  // The flag is raised for this one panel and lowered at once, so that panels drawn later do not
  // get a close box from it.
  toolkit::S().WithCloseBox = true;
  toolkit::DrawPanel(kWinX1, kWinY1, kWinX2, kWinY2, s.IdentityLine);
  toolkit::S().WithCloseBox = false;
  s.TopEntry = 1;
  s.ViewRequest = s.ExitRequest = false;

  HidePointer();
  gr::SetSolidLines();
  for (int i = 1; i <= 4; ++i) DrawTab(i);
  gr::PutImage(kViewX, kViewY, images::ViewIcon(), gr::PutMode::Copy);
  gr::SetColour(0);
  gr::Rectangle(182, 141, 460, 354);
  toolkit::RaisedBevel(183, 142, 459, 353);
  // Sets the look alone: no index is loaded here, and the rows below come from the table as it
  // stands.
  DrawTabLook(1);
  // DrawTabLook showed the pointer again on its way out, so it is hidden anew before more is
  // drawn; the same holds after the letter buttons.
  HidePointer();
  DrawTabLabels();
  toolkit::SunkenBevel(190, 194, 451, 304);
  gr::SetFillColour(15);
  gr::Bar(kListLeft, kListTop, kListRight, kListBottom);
  gr::SetColour(0);
  gr::Rectangle(433, 212, 449, 286);
  gr::SetFillColour(7);
  gr::Bar(434, 213, 448, 285);
  toolkit::RaisedBevel(434, 213, 448, 285);
  DrawArrowButton(kUpX, kUpY, Arrow::Up, false);
  DrawArrowButton(kDownX, kDownY, Arrow::Down, false);
  DrawLetterButtons();
  HidePointer();
  for (int r = 1; r <= std::min<int>(kRows, s.IndexCount); ++r) DrawRow(r);
  s.SelectedRow = 0;
  s.ListUpPressed = s.ListDownPressed = false;
  ShowPointer();
}

// The index is loaded before the redraw, which reads it, and TopEntry returns to 1 because the new
// section may be shorter than the old position.
void SelectSection(int i) {
  DrawTabLook(i);
  LoadIndex(kTabs[i - 1].file);
  S().TopEntry = 1;
  ListRedraw();
}

// Selection follows the pointer while the button is held.
void SelectRow() {
  auto& s = S();
  const auto& tk = toolkit::S();
  int rows = std::min<int>(kRows, s.IndexCount);
  if (rows <= 0 || !(195 < tk.PointerX && tk.PointerX < 429)) return;
  int r = 0;
  // Both comparisons are strict, so the line shared by two bars selects neither: y 214 gives row
  // 2, y 209 gives none.
  for (int k = 1; k <= rows; ++k)
    if (RowBarTop(k) < tk.PointerY && tk.PointerY < RowBarBottom(k)) r = k;
  if (r == 0) return;
  // tk is a reference, so the test below sees the button state just read. A row that is already
  // selected is left alone, which spares a repaint on each pass while the button is held.
  toolkit::ReadButtons();
  if (!tk.LeftButton || r == s.SelectedRow) return;
  // The old row is repainted while SelectedRow still names it; only then does the new number go
  // in.
  RemoveHighlight();
  s.SelectedRow = static_cast<int16_t>(r);
  PaintRowBar(r, 14);
}

void ScrollListUp() {
  auto& s = S();
  RemoveHighlight();
  --s.TopEntry;
  HidePointer();
  gr::Image moved = gr::CaptureImage(kListLeft, 201, kListRight, 290);
  gr::PutImage(kListLeft, 211, moved, gr::PutMode::Copy);
  gr::SetFillColour(15);
  gr::Bar(kListLeft, 201, kListRight, 210);
  gr::SetFillColour(7);
  DrawRow(1);
  ShowPointer();
}

void ScrollListDown() {
  auto& s = S();
  RemoveHighlight();
  ++s.TopEntry;
  HidePointer();
  gr::Image moved = gr::CaptureImage(kListLeft, 211, kListRight, 300);
  gr::PutImage(kListLeft, 201, moved, gr::PutMode::Copy);
  gr::SetFillColour(15);
  gr::Bar(kListLeft, 291, kListRight, 301);
  gr::SetFillColour(7);
  DrawRow(kRows);
  ShowPointer();
}

}  // namespace

// --- Scroll arrows -----------------------------------------------------------------

void LoadArrowImages() {
  auto& images = S().ArrowImages;
  // Zeroed buffers of full size mean that a missing or short file leaves defined bytes for the
  // check below.
  for (auto& image : images) image.assign(kArrowImageBytes, 0);
  {
    dos::IoCheckOff off;
    dos::IoResult();
    dos::RecordFile f;
    f.Assign("SCRLWIN.VGA");
    // A record size of 1 makes the BlockRead counts plain bytes.
    f.ResetReadOnly(1);
    for (auto& image : images) f.BlockRead(image.data(), kArrowImageBytes);
    if (f.IsOpen()) f.Close();
    dos::IoResult();
  }
  // The images are drawn by their own size fields: one that does not say
  // 15x15 would be drawn from past its buffer, so it is blanked instead.
  for (auto& image : images) {
    // The size fields hold the side less one, low byte first: 14, 0, 14, 0. A zeroed image fails
    // this too and gets its size bytes set, so it is drawn as a 15x15 square of colour 0.
    bool fits = image[0] == kArrowSide - 1 && image[1] == 0 && image[2] == kArrowSide - 1 && image[3] == 0;
    if (!fits) {
      std::fill(image.begin(), image.end(), 0);
      image[0] = image[2] = kArrowSide - 1;
    }
  }
}

void DrawArrowButton(int x, int y, Arrow direction, bool pressed) {
  int which = direction == Arrow::Up ? (pressed ? kArrowUpPressed : kArrowUpNormal)
                                     : (pressed ? kArrowDownPressed : kArrowDownNormal);
  const auto& image = S().ArrowImages[static_cast<size_t>(which)];
  HidePointer();
  gr::SetColour(0);
  gr::Rectangle(x - 1, y - 1, x + 15, y + 15);
  // Before LoadArrowImages has run the images are empty, and then just the frame is drawn.
  if (image.size() >= kArrowImageBytes) gr::PutImage(x, y, image, gr::PutMode::Copy);
  ShowPointer();
}

// shownPressed belongs to the caller and lasts from pass to pass; it records which look is on the
// screen, so each arrow needs a flag of its own.
bool TrackArrowButton(int x, int y, Arrow direction, bool& shownPressed, int wheelSteps) {
  auto scroll = direction == Arrow::Up ? toolkit::Scroll::Up : toolkit::Scroll::Down;
  return toolkit::HeldArrow(toolkit::PressArea{x, y, x + 15, y + 15, false}, scroll, wheelSteps, shownPressed,
                            [&](bool pressed) { DrawArrowButton(x, y, direction, pressed); });
}

// --- Index files ------------------------------------------------------------------------

std::string_view ListedText(std::string_view entry) {
  // The result points into the entry and is no copy, so use it before the table is loaded again.
  return entry.substr(0, std::min<size_t>(entry.size(), kRowChars));
}

std::vector<Section> Sections() {
  std::vector<Section> sections;
  for (const auto& tab : kTabs) sections.push_back({tab.label, tab.file});
  return sections;
}

std::vector<Text> ReadIndex(std::string_view fileName) {
  std::vector<Text> entries;
  dos::TextFile f;
  f.Assign(fileName);
  f.Reset();
  // The table holds 150 entries; further lines are ignored.
  while (entries.size() < static_cast<size_t>(kIndexCapacity) && !f.Eof()) entries.push_back(f.ReadLine(38));
  f.Close();
  return entries;
}

// Entries of a longer, earlier index stay in the table past the new end; IndexCount is what keeps
// them out of sight. ReadIndex limits the number, so the copy cannot run past the table.
void LoadIndex(std::string_view fileName) {
  const std::vector<Text> entries = ReadIndex(fileName);
  for (size_t k = 0; k < entries.size(); ++k) Entry(static_cast<int>(k + 1)).Assign(entries[k]);
  S().IndexCount = static_cast<int16_t>(entries.size());
}

// Finds the first title that begins with the capital letter and scrolls to it, without relying on
// the index being sorted. Other characters, or a letter with no title, leave list and selection
// untouched.
void JumpToLetter(char letter) {
  auto& s = S();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return;
  int found = 0;
  for (int k = 1; k <= s.IndexCount && !found; ++k) {
    auto title = Entry(k).View();
    if (!title.empty() && title[0] == letter) found = k;
  }
  if (!found) return;
  // Moves the top back until the ten rows are filled: with 23 entries and a match at 20, the top
  // becomes 14 and rows show 14 to 23. An index of fewer than ten entries would go below 1, hence
  // the clamp.
  int top = found;
  while (top + 9 > s.IndexCount) --top;
  if (top < 1) top = 1;
  s.TopEntry = static_cast<int16_t>(top);
  ListRedraw();
}

// --- The screen ------------------------------------------------------------------------------

ContentsResult RunContentsScreen() {
  // Each pass polls the controls in turn: music panel, tabs, letters, list, arrows, then the
  // buttons. The loop ends on a view request with a row selected or on a confirmed exit, and the
  // position is remembered for the next call.
  auto& s = S();
  auto& tk = toolkit::S();
  s.SelectedRow = s.RememberedRow;
  s.TopEntry = s.RememberedTop;
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(0);
  s.ViewRequest = s.ExitRequest = false;
  // A return after View always has a remembered row, because View needs a selection. The window is
  // then taken to be on the screen already, and list and highlight go on from where they were.
  if (s.RememberedRow == 0) FullDraw();

  while (!s.ViewRequest && !s.ExitRequest) {
    music::RunMusicPanel();

    int tab = 0;
    for (int i = 1; i <= 4; ++i)
      if (PressTab(i)) tab = i;
    if (tab) SelectSection(tab);

    // A, N, B, O, ... M, Z: the two rows in turn.
    for (int i = 1; i <= 13; ++i) {
      // Here lower means the second button row, not small letters: for i = 1 the pair is A and N.
      char upper = static_cast<char>('A' + i - 1), lower = static_cast<char>('N' + i - 1);
      if (PressLetter(LetterX(i), kLetterY1, upper)) {
        JumpToLetter(upper);
        break;
      }
      if (PressLetter(LetterX(i), kLetterY2, lower)) {
        JumpToLetter(lower);
        break;
      }
    }

    SelectRow();

    // The arrow is tracked before the limit is tested, so it still shows its pressed look when the
    // list cannot move further.
    if (TrackArrowButton(kUpX, kUpY, Arrow::Up, s.ListUpPressed) && s.TopEntry != 1) ScrollListUp();
    // With 23 entries scrolling stops at top 14, where 14 + 9 is the last entry.
    if (TrackArrowButton(kDownX, kDownY, Arrow::Down, s.ListDownPressed) && s.TopEntry + 9 < s.IndexCount)
      ScrollListDown();

    // ButtonClicked is one flag shared by all these checks, so it has to be read after each check
    // and before the next.
    toolkit::CheckCloseBox(kWinX1, kWinY1);
    if (tk.ButtonClicked) s.ExitRequest = true;
    if (!s.ExitRequest) {
      toolkit::CheckIconButton(kExitX, kExitY);
      if (tk.ButtonClicked) s.ExitRequest = true;
    }
    toolkit::CheckIconButton(kAboutX, kAboutY);
    if (tk.ButtonClicked) ShowAboutBox();
    toolkit::CheckIconButton(kViewX, kViewY);
    if (tk.ButtonClicked) s.ViewRequest = true;

    // Refusing a view without a selection is what makes ChosenEntry a real entry whenever View is
    // returned.
    if (s.ViewRequest && s.SelectedRow == 0) {
      s.ViewRequest = false;
      toolkit::MessageBox("View", "You must select a", "file to view before", "pressing this button!");
    }
    if (s.ExitRequest) {
      toolkit::ConfirmBox("Exit to DOS...", "", "Quit Veltmoor?", "");
      // The answer replaces the request, so declining lets the loop run on.
      s.ExitRequest = tk.DialogResult;
    }
  }

  s.RememberedRow = s.SelectedRow;
  // Top 14 with row 3 selected gives entry 16. On an exit with no row selected the value is
  // TopEntry - 1 and stands for no choice.
  s.ChosenEntry = static_cast<int16_t>(s.TopEntry + s.SelectedRow - 1);
  s.RememberedTop = s.TopEntry;
  return s.ViewRequest ? ContentsResult::View : ContentsResult::Exit;
}

}  // namespace magazine
