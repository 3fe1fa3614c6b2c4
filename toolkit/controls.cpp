// The 3-D look: bevels, shadowed text, panels with their close box, text
// buttons with shortcuts, picture buttons and the book reader's icon tiles.
#include <string>

#include "platform/graph.h"
#include "toolkit/internal.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;

namespace detail {
// The size test comes first because width and height are read from the four bytes at the front of
// the buffer. A buffer longer than its picture needs is accepted; an empty or cut one is not, and
// the callers then skip PutImage.
bool ValidImage(const gr::Image& image) {
  if (image.size() < 4) return false;
  int w = gr::ImageWidth(image.data()), h = gr::ImageHeight(image.data());
  return gr::ImageSize(0, 0, w - 1, h - 1) <= image.size();
}
}  // namespace detail

namespace {

// Selected again before labels and titles because DrawIconTile leaves the small font set.
void Select8x8() { gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1); }

// The main window of a program has its client area at (14, 33). Esc never
// closes it, nor a panel lined up with it on either axis (so a program can
// keep a panel open under Esc by placing it there); Ctrl+F10 closes only it.
constexpr int kMainX = 14, kMainY = 33;
constexpr bool IsMainPanel(int x1, int y1) { return x1 == kMainX && y1 == kMainY; }
// For example, a box at (213, 203) closes under Esc and a panel at (14, 100) does not; Ctrl+F10
// closes neither.
constexpr bool EscClosesPanel(int x1, int y1) { return x1 != kMainX && y1 != kMainY; }

}  // namespace

// --- Primitives ----------------------------------------------------------------

void RaisedBevel(int x1, int y1, int x2, int y2) {
  gr::SetColour(15);
  // The light lines stop one pixel short and the dark ones start one pixel late, so the corners
  // (x2, y1) and (x1, y2) keep the colour that was there.
  gr::Line(x1, y1, x2 - 1, y1);
  gr::Line(x1, y1, x1, y2 - 1);
  gr::SetColour(8);
  gr::Line(x1 + 1, y2, x2, y2);
  gr::Line(x2, y1 + 1, x2, y2);
}

void SunkenBevel(int x1, int y1, int x2, int y2) {
  gr::SetColour(8);
  gr::Line(x1, y1, x2 - 1, y1);
  gr::Line(x1, y1, x1, y2 - 1);
  gr::SetColour(15);
  gr::Line(x1 + 1, y2, x2, y2);
  gr::Line(x2, y1 + 1, x2, y2);
}

// Two bevels of opposite sense, one pixel apart, make a carved line two pixels wide.
void Groove(int x1, int y1, int x2, int y2) {
  SunkenBevel(x1, y1, x2, y2);
  RaisedBevel(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

// The shadow goes first so that the light text lies on top where they overlap. Font and pointer
// are left to the caller; ShadowTextShown looks after both.
void ShadowText(int x, int y, std::string_view text) {
  gr::SetColour(8);
  gr::OutTextXY(x + 1, y + 1, text);
  gr::SetColour(15);
  gr::OutTextXY(x, y, text);
}

void ShadowTextShown(int x, int y, std::string_view text) {
  HidePointer();
  Select8x8();
  ShadowText(x, y, text);
  ShowPointer();
}

void DrawImage(int x, int y, const gr::Image& image) {
  HidePointer();
  if (detail::ValidImage(image)) gr::PutImage(x, y, image, gr::PutMode::Copy);
  ShowPointer();
}

// --- Panels --------------------------------------------------------------------

namespace {

// The blue bar with the optional close box and the centred title; the end
// of every panel drawing.
void DrawPanelTitle(int x1, int y1, int x2, std::string_view title) {
  State& s = S();
  gr::SetFillColour(1);
  Select8x8();
  int centre;
  // The close box takes the left end of the bar, and the title is centred in what remains. For x1
  // = 213 and x2 = 417 the centre is 228 + 193 / 2 = 324 with the box and 209 + 212 / 2 = 315
  // without it.
  if (s.WithCloseBox) {
    gr::Bar(x1 + 15, y1 - 24, x2 + 4, y1 - 8);
    gr::SetFillColour(7);
    gr::SetColour(8);
    gr::Rectangle(x1 - 5, y1 - 25, x1 + 14, y1 - 8);
    RaisedBevel(x1 - 4, y1 - 24, x1 + 13, y1 - 9);
    ShadowText(x1, y1 - 20, "\xCD");
    centre = (x1 + 15) + ((x2 + 4) - (x1 + 15)) / 2;
  } else {
    gr::Bar(x1 - 4, y1 - 24, x2 + 4, y1 - 8);
    gr::SetFillColour(7);
    centre = (x1 - 4) + ((x2 + 4) - (x1 - 4)) / 2;
  }
  ShadowText(centre - gr::TextWidth(title) / 2, y1 - 19, title);
  gr::SetColour(8);
  s.ClockMinute = 61;  // the clock is painted again at the next poll

  // Panel drawing ends with the pointer shown, so a caller that goes on drawing, such as OpenBox,
  // has to hide it again first.
  ShowPointer();
  // Waiting input is polled in and then dropped, and the flags are cleared last because the poll
  // may set them. Without this an Esc typed before the panel appeared would close it at once.
  PollInput();
  FlushKeys();
  detail::DiscardWheel();
  s.EscPressed = false;
  s.QuitPressed = false;
}

}  // namespace

// The corners are those of the client area; the frame adds 10 pixels left, right and below and 30
// above. A client area of (213, 203)-(417, 307) paints (203, 173)-(427, 317), and a box must save
// at least that much of the screen beforehand.
void DrawPanel(int x1, int y1, int x2, int y2, std::string_view title) {
  HidePointer();
  gr::SetFillColour(7);
  gr::Bar(x1 - 10, y1 - 30, x2 + 10, y2 + 10);
  gr::SetColour(0);
  gr::Rectangle(x1 - 10, y1 - 30, x2 + 10, y2 + 10);
  RaisedBevel(x1 - 9, y1 - 29, x2 + 9, y2 + 9);
  Groove(x1 - 5, y1 - 3, x2 + 5, y2 + 5);
  SunkenBevel(x1 - 5, y1 - 25, x2 + 5, y1 - 7);
  DrawPanelTitle(x1, y1, x2, title);
}

// Frame and bevels stay as they are, but waiting input is dropped as after a full drawing. For a
// panel with a close box WithCloseBox must be set again, or the bar is painted over the box.
void RedrawPanelTitle(int x1, int y1, int x2, int /*y2*/, std::string_view title) { DrawPanelTitle(x1, y1, x2, title); }

void CheckCloseBox(int x1, int y1) {
  State& s = S();
  // 17 by 15 spans x1 - 4 to x1 + 13 and y1 - 24 to y1 - 9, the bevel that DrawPanelTitle draws;
  // the two must change together.
  s.ButtonClicked = PressImageButton(x1 - 4, y1 - 24, 17, 15, 1);
  // Esc is used up here, so that it closes one panel and not also the one beneath.
  if (s.EscPressed && EscClosesPanel(x1, y1)) {
    s.EscPressed = false;
    s.ButtonClicked = true;
  }
  // Unlike EscPressed, QuitPressed stays set, so the program can still see that it was asked to
  // end.
  if (s.QuitPressed && IsMainPanel(x1, y1)) s.ButtonClicked = true;
}

// --- Text buttons --------------------------------------------------------------

int HotkeyOffset(std::string_view label) {
  size_t i = label.find_first_not_of(' ');
  return i == std::string_view::npos ? 0 : 8 * static_cast<int>(i);
}

void DrawTextButton(int x, int y, int state, std::string_view label) {
  const int r = detail::LabelRight(x, label), b = y + 16;
  const int underline = HotkeyOffset(label);
  HidePointer();
  if (state == Up) {
    gr::SetColour(0);
    gr::Rectangle(x - 2, y - 2, r + 2, b + 2);
    gr::SetFillColour(7);
    gr::Bar(x - 1, y - 1, r + 1, b + 1);
    RaisedBevel(x - 1, y - 1, r + 1, b + 1);
    Select8x8();
    gr::SetColour(8);
    gr::OutTextXY(x + 8, y + 5, label);
    gr::OutTextXY(x + 8 + underline, y + 6, "_");
  } else {
    // The black outline of the raised look stays.
    gr::SetFillColour(7);
    // The fill wipes the raised bevel. The pressed look has dark lines at the top and left only,
    // and label and underline move two pixels right and down.
    gr::Bar(x - 1, y - 1, r + 1, b + 1);
    Select8x8();
    gr::SetColour(8);
    gr::Line(x - 1, y - 1, x - 1, b + 1);
    gr::Line(x - 1, y - 1, r + 1, y - 1);
    gr::OutTextXY(x + 10, y + 7, label);
    gr::OutTextXY(x + 10 + underline, y + 8, "_");
  }
  ShowPointer();
}

void CheckTextButton(int x, int y, std::string_view label) {
  detail::CheckLabelledButton(x, y, label, [&](int state) { DrawTextButton(x, y, state, label); });
}

// --- Picture buttons -----------------------------------------------------------

bool PressImageButton(int x, int y, int width, int height, int depth) {
  // Polled before the size test, so that a caller's loop goes on taking in input even when there
  // is no face.
  PollInput();
  if (width < 3 || height < 3) return false;  // no face to press
  // Captured on the way down and put back on the way up, so it has to live outside the callback.
  gr::Image face;
  return Press(PressArea{x, y, x + width, y + height, true}, kPressPicture, [&](bool down) {
    const int w = width, h = height;
    HidePointer();
    if (down) {
      face = gr::CaptureImage(x + 2, y + 2, x + w - 2, y + h - 2);
      gr::SetColour(7);
      // The grey rings wipe the bevel and the strip the picture moves away from. They cover x to x
      // + 3, enough for the depth of 2 used by CheckIconButton, whose picture then starts at x +
      // 4.
      gr::Rectangle(x, y, x + w, y + h);
      gr::Rectangle(x + 1, y + 1, x + w - 1, y + h - 1);
      gr::Rectangle(x + 2, y + 2, x + w - 1, y + h - 1);
      gr::Rectangle(x + 3, y + 3, x + w - 1, y + h - 1);
      gr::PutImage(x + 2 + depth, y + 2 + depth, face, gr::PutMode::Copy);
      gr::SetColour(8);
      gr::Line(x, y, x + w, y);
      gr::Line(x, y, x, y + h);
    } else {
      gr::PutImage(x + 2, y + 2, face, gr::PutMode::Copy);
      gr::SetColour(7);
      // The pressed picture reached depth pixels further right and down, as far as x + w for a
      // depth of 2, so both outer rings are wiped before the bevel returns.
      gr::Rectangle(x, y, x + w, y + h);
      gr::Rectangle(x + 1, y + 1, x + w - 1, y + h - 1);
      RaisedBevel(x, y, x + w, y + h);
      gr::SetColour(7);
      gr::Rectangle(x + 2, y + 2, x + w - 2, y + h - 2);
      gr::SetColour(15);
      gr::Image().swap(face);
    }
    ShowPointer();
  });
}

void CheckIconButton(int x, int y) { S().ButtonClicked = PressImageButton(x + 1, y + 1, 60, 36, 2); }

// --- Icon tiles ----------------------------------------------------------------

void DrawIconTile(int x, int y, std::string_view caption1, std::string_view caption2) {
  State& s = S();
  HidePointer();
  gr::SetSolidLines();
  gr::SetColour(8);
  gr::Line(x - 3, y + 35, x + 35, y + 35);
  gr::Line(x + 35, y + 35, x + 35, y - 3);
  gr::SetColour(15);
  gr::Line(x - 4, y - 4, x + 34, y - 4);
  gr::Line(x - 4, y - 4, x - 4, y + 34);
  gr::SetFillColour(7);
  gr::Bar(x - 3, y - 3, x + 34, y + 34);
  if (detail::ValidImage(s.IconImage)) gr::PutImage(x, y, s.IconImage, gr::PutMode::Copy);

  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
  // Captions are centred on x + 16, the middle of the 32-pixel picture. An empty one is skipped,
  // which lets CheckIconTile redraw a tile without touching its captions.
  if (!TrimRight(caption1).empty()) gr::OutTextXY(x + 16 - gr::TextWidth(caption1) / 2, y + 36, caption1);
  if (!TrimRight(caption2).empty()) gr::OutTextXY(x + 16 - gr::TextWidth(caption2) / 2, y + 46, caption2);
  ShowPointer();
  gr::SetFillColour(7);
}

void CheckIconTile(int x, int y) {
  State& s = S();
  s.ButtonClicked = false;
  PollInput();
  s.ButtonClicked = Press(PressArea{x - 4, y - 4, x + 35, y + 35, true}, kPressPicture, [&](bool down) {
    if (!down) {
      // Redrawn from what is on the screen; the captions are left alone.
      DrawIconTile(x, y, "", "");
      return;
    }
    HidePointer();
    // This replaces the shared IconImage, from which DrawIconTile restores the tile on release. A
    // program that draws another tile afterwards has to load its picture again.
    s.IconImage = gr::CaptureImage(x, y, x + 31, y + 31);
    // The copy starts two pixels further up and left but is put back at (x, y), which shifts the
    // picture by two pixels and brings some of the grey margin along.
    gr::Image picture = gr::CaptureImage(x - 2, y - 2, x + 31, y + 31);
    gr::SetColour(8);
    gr::Line(x - 4, y - 4, x + 34, y - 4);
    gr::Line(x - 4, y - 4, x - 4, y + 34);
    gr::Line(x - 3, y - 3, x + 34, y - 3);
    gr::Line(x - 3, y - 4, x - 3, y + 34);
    gr::PutImage(x, y, picture, gr::PutMode::Copy);
    ShowPointer();
  });
}

}  // namespace toolkit
