// The text screen as the run-time's screen unit offered it: the whole page is
// the window, light grey on black, scrolling at the bottom.
#include <algorithm>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace platform::con {

namespace {

constexpr uint8_t kAttribute = 0x07;

int Rows(const VideoState& v) { return std::clamp(v.textRows, 1, 50); }

void ScrollUp(VideoState& v) { vga::ScrollWindow(v, 1, kAttribute, 0, 0, Rows(v) - 1, 79); }

void NewLine(VideoState& v) {
  if (++v.cursorRow >= Rows(v)) {
    v.cursorRow = Rows(v) - 1;
    ScrollUp(v);
  }
}

void Put(VideoState& v, uint8_t ch) {
  switch (ch) {
    case 7: return;  // bell
    case 8:
      if (v.cursorCol > 0) --v.cursorCol;
      return;
    case 10: NewLine(v); return;
    case 13: v.cursorCol = 0; return;
    default: break;
  }
  v.text[v.cursorRow * 80 + v.cursorCol] = uint16_t(ch | kAttribute << 8);
  vga::MarkTextRows(v, v.cursorRow, v.cursorRow);
  if (++v.cursorCol >= 80) {
    v.cursorCol = 0;
    NewLine(v);
  }
}

}  // namespace

void TextMode25() { BiosSetMode(3); }
void TextMode8x8() { BiosSetText8x8(); }

void ClearScreen() {
  VideoState& v = M().video;
  std::fill(v.text.begin(), v.text.end(), uint16_t(0x20 | kAttribute << 8));
  vga::MarkAll(v);
  v.cursorCol = v.cursorRow = 0;
  ++v.generation;
}

void GotoXY(int column, int row) {
  VideoState& v = M().video;
  // Positions off the screen are ignored, as the screen unit did.
  if (column < 1 || column > 80 || row < 1 || row > Rows(v)) return;
  v.cursorCol = column - 1;
  v.cursorRow = row - 1;
}

int WhereX() { return M().video.cursorCol + 1; }
int WhereY() { return M().video.cursorRow + 1; }

void Write(std::string_view text) {
  Machine& m = M();
  VideoState& v = m.video;
  v.cursorRow = std::clamp(v.cursorRow, 0, Rows(v) - 1);
  v.cursorCol = std::clamp(v.cursorCol, 0, 79);
  for (char c : text) Put(v, uint8_t(c));
  ++v.generation;
  m.ChargeFraction(static_cast<double>(text.size()) * cost::kTextCell);
}

void WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void PutDirect(int column, int row, std::string_view text, uint8_t attribute) {
  Machine& m = M();
  VideoState& v = m.video;
  if (column < 1 || column > 80 || row < 1 || row > Rows(v)) return;
  // Like a write into video memory: a long text runs on into the next row
  // and stops at the end of the page.
  size_t cell = size_t(row - 1) * 80 + size_t(column - 1);
  const size_t end = size_t(Rows(v)) * 80;
  const size_t firstCell = cell;
  for (char c : text) {
    if (cell >= end) break;
    v.text[cell++] = uint16_t(uint8_t(c) | attribute << 8);
  }
  if (cell > firstCell) vga::MarkTextRows(v, int(firstCell / 80), int((cell - 1) / 80));
  ++v.generation;
  m.ChargeFraction(static_cast<double>(text.size()) * cost::kTextCell);
}

}  // namespace platform::con
