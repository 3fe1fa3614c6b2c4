// The modal boxes. Each saves the screen it covers in SavedArea, draws its
// panel, runs its own loop until answered and puts the screen back.
#include <string_view>

#include "platform/graph.h"
#include "toolkit/press.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;

namespace {

struct Rect {
  int x1, y1, x2, y2;
};
struct BoxButton {
  int x, y;
  const char* label;
};
struct BoxLayout {
  Rect saved;   // the screen kept in SavedArea while the box is open
  Rect client;  // panel client area (window client area for ErrorBox)
  int lineY[5];
  BoxButton buttons[3];
};

// Labels keep their blanks: they widen the buttons.
constexpr BoxLayout kMessageBox{{200, 170, 440, 330}, {213, 203, 417, 307}, {220, 235, 250}, {{290, 280, " Ok "}}};
constexpr BoxLayout kConfirmBox{
    {200, 170, 440, 330}, {213, 203, 417, 307}, {220, 235, 250}, {{260, 280, "Ok"}, {310, 280, "Cancel"}}};
constexpr BoxLayout kYesNoCancelBox{{168, 160, 472, 330},
                                    {181, 203, 449, 307},
                                    {210, 220, 230, 240, 260},
                                    {{230, 280, "Yes"}, {280, 280, "No "}, {330, 280, "Cancel"}}};
constexpr BoxLayout kProgressBox{{200, 170, 440, 330}, {213, 203, 417, 307}, {220, 235, 250}, {}};
constexpr BoxLayout kInfoBox{{168, 170, 472, 330}, {181, 203, 449, 307}, {}, {}};
constexpr BoxLayout kErrorBox{{200, 170, 440, 330}, {213, 193, 417, 307}, {220, 235, 250}, {{290, 280, " Ok "}}};

// Lines are centred on x 315 in the 8x8 font, and not cut when wider than the box.
int CentredX(std::string_view line) { return 315 - 4 * static_cast<int>(line.size()); }

void SaveBoxArea(const BoxLayout& box) {
  State& s = S();
  const Rect& r = box.saved;
  s.SavedAreaSize = static_cast<uint16_t>(gr::ImageSize(r.x1, r.y1, r.x2, r.y2));
  s.SavedArea = gr::CaptureImage(r.x1, r.y1, r.x2, r.y2);
}

void PutBackSavedArea(int x, int y) {
  State& s = S();
  HidePointer();
  // Nothing saved (no box open): nothing to put back.
  if (detail::ValidImage(s.SavedArea)) gr::PutImage(x, y, s.SavedArea, gr::PutMode::Copy);
  gr::Image().swap(s.SavedArea);
  ShowPointer();
}

void DrawBoxPanel(const BoxLayout& box, std::string_view title) {
  const Rect& c = box.client;
  DrawPanel(c.x1, c.y1, c.x2, c.y2, title);
}

// Saves the area, draws the panel with its close box and the lines.
template <size_t N>
void OpenBox(const BoxLayout& box, std::string_view title, const std::string_view (&lines)[N]) {
  State& s = S();
  s.WithCloseBox = true;
  HidePointer();
  SaveBoxArea(box);
  DrawBoxPanel(box, title);
  s.WithCloseBox = false;
  HidePointer();
  for (size_t i = 0; i < N; ++i) ShadowText(CentredX(lines[i]), box.lineY[i], lines[i]);
}

void DrawButtons(const BoxLayout& box, int count) {
  for (int i = 0; i < count; ++i) DrawTextButton(box.buttons[i].x, box.buttons[i].y, Up, box.buttons[i].label);
}

bool Clicked(const BoxButton& b) {
  CheckTextButton(b.x, b.y, b.label);
  return S().ButtonClicked;
}

bool CloseBoxClicked(const BoxLayout& box) {
  CheckCloseBox(box.client.x1, box.client.y1);
  return S().ButtonClicked;
}

}  // namespace

void RestoreBoxArea() { PutBackSavedArea(200, 170); }
void RestoreInfoBoxArea() { PutBackSavedArea(168, 170); }

void MessageBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3) {
  const BoxLayout& box = kMessageBox;
  State& s = S();
  OpenBox(box, title, {l1, l2, l3});
  DrawButtons(box, 1);
  ShowPointer();
  s.DialogResult = false;
  do {
    if (Clicked(box.buttons[0])) s.DialogResult = true;
    if (CloseBoxClicked(box)) s.DialogResult = true;
  } while (!s.DialogResult);
  RestoreBoxArea();
}

void ConfirmBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3) {
  const BoxLayout& box = kConfirmBox;
  State& s = S();
  OpenBox(box, title, {l1, l2, l3});
  DrawButtons(box, 2);
  ShowPointer();
  bool ok = false, cancel = false;
  do {
    if (Clicked(box.buttons[1])) cancel = true;
    if (Clicked(box.buttons[0])) ok = true;
    if (CloseBoxClicked(box)) cancel = true;
  } while (!ok && !cancel);
  s.DialogResult = ok;  // an Ok in the same pass as a pending Esc wins
  RestoreBoxArea();
}

void YesNoCancelBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
                    std::string_view l4, std::string_view question) {
  const BoxLayout& box = kYesNoCancelBox;
  State& s = S();
  OpenBox(box, title, {l1, l2, l3, l4, question});
  DrawButtons(box, 3);
  ShowPointer();
  bool yes = false, no = false, cancel = false;
  s.DialogCancelled = false;
  do {
    if (Clicked(box.buttons[1])) no = true;
    if (Clicked(box.buttons[2])) cancel = true;
    if (Clicked(box.buttons[0])) yes = true;
    if (CloseBoxClicked(box)) cancel = true;
  } while (!yes && !no && !cancel);
  s.DialogResult = yes;
  if (cancel) {  // Cancel wins over a Yes in the same pass
    s.DialogResult = false;
    s.DialogCancelled = true;
  }
  PutBackSavedArea(box.saved.x1, box.saved.y1);
}

void ProgressBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3) {
  const BoxLayout& box = kProgressBox;
  HidePointer();
  SaveBoxArea(box);
  DrawBoxPanel(box, title);  // with a close box only if the caller asked for one
  HidePointer();
  const std::string_view lines[] = {l1, l2, l3};
  for (int i = 0; i < 3; ++i) ShadowText(CentredX(lines[i]), box.lineY[i], lines[i]);
  ShowPointer();
}

void InfoBoxFrame(std::string_view title) {
  const BoxLayout& box = kInfoBox;
  HidePointer();
  SaveBoxArea(box);
  DrawBoxPanel(box, title);
  gr::SetColour(8);
  ShowPointer();
}

void ErrorBox(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3) {
  const BoxLayout& box = kErrorBox;
  State& s = S();
  s.WithCloseBox = true;
  HidePointer();
  SaveBoxArea(box);
  const Rect& c = box.client;
  DrawWindow(c.x1, c.y1, c.x2, c.y2, title);
  s.WithCloseBox = false;
  HidePointer();
  gr::SetColour(15);
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  const std::string_view lines[] = {l1, l2, l3};
  for (int i = 0; i < 3; ++i) gr::OutTextXY(CentredX(lines[i]), box.lineY[i], lines[i]);
  const BoxButton& ok = box.buttons[0];
  DrawFlatButton(ok.x, ok.y, Up, ok.label);
  ShowPointer();
  s.DialogResult = false;
  do {
    CheckFlatButton(ok.x, ok.y, ok.label);
    if (s.ButtonClicked) s.DialogResult = true;
    CheckCloseGadget(c.x2, c.y1);
    if (s.ButtonClicked) s.DialogResult = true;
  } while (!s.DialogResult);
  RestoreBoxArea();
}

}  // namespace toolkit
