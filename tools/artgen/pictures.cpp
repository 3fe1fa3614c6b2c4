#include "tools/artgen/pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace artgen {
namespace {

// A 63x39 picture button: black outline, the toolkit's raised edge, two grey
// rings (the press animation repaints them) and the face inside x 4-58, y 4-34.
void ButtonFace(Canvas& c, int x, int y) {
  c.Fill(x, y, x + 62, y + 38, Grey);
  c.Frame(x, y, x + 62, y + 38, Black);
  c.Raised(x + 1, y + 1, x + 61, y + 37);
}

void ButtonWord(Canvas& c, int x, int y, const std::string& word) {
  int advance = Canvas::TextWidth(word) <= 54 ? 8 : 7;
  int w = Canvas::TextWidth(word, 1, advance) - 1;
  c.Text(x + 4 + (55 - w) / 2, y + 25, word, DarkGrey, 1, advance);
}

// A triangle pointing left (dir -1) or right (dir +1) with its flat side at x.
void Triangle(Canvas& c, int x, int cy, int half, int dir, uint8_t col) {
  for (int k = 0; k <= half; ++k) {
    int xx = x + dir * k;
    c.Line(xx, cy - (half - k), xx, cy + (half - k), col);
  }
}

void Printer(Canvas& c, int x, int y) {  // about 24x17
  c.Fill(x + 6, y, x + 17, y + 6, White);
  c.Frame(x + 6, y, x + 17, y + 6, Black);
  c.Line(x + 8, y + 2, x + 15, y + 2, DarkGrey);
  c.Line(x + 8, y + 4, x + 13, y + 4, DarkGrey);
  c.Fill(x, y + 6, x + 23, y + 13, Grey);
  c.Frame(x, y + 6, x + 23, y + 13, Black);
  c.Line(x + 1, y + 7, x + 22, y + 7, White);
  c.Line(x + 1, y + 12, x + 22, y + 12, DarkGrey);
  c.Line(x + 4, y + 10, x + 19, y + 10, Black);
  c.Set(x + 20, y + 8, LightGreen);
  c.Fill(x + 5, y + 11, x + 18, y + 16, White);
  c.Frame(x + 5, y + 11, x + 18, y + 16, Black);
  c.Line(x + 7, y + 14, x + 14, y + 14, DarkGrey);
}

}  // namespace

Canvas BackgroundTile() {
  Canvas c(32, 32, Grey);
  c.Raised(0, 0, 31, 31);
  // An embossed diamond: light on the upper-left edges, shadow lower right.
  const int cx = 15, cy = 15, r = 9;
  for (int k = 0; k <= r; ++k) {
    c.Set(cx - r + k, cy - k, White);     // upper-left edge
    c.Set(cx + k, cy - r + k, White);     // upper-right edge
    c.Set(cx - r + k, cy + k, DarkGrey);  // lower-left edge
    c.Set(cx + r - k, cy + k, DarkGrey);  // lower-right edge
  }
  for (int k = 0; k <= 4; ++k) {
    c.Set(cx - 4 + k, cy - k, DarkGrey);
    c.Set(cx + k, cy - 4 + k, DarkGrey);
    c.Set(cx - 4 + k, cy + k, White);
    c.Set(cx + 4 - k, cy + k, White);
  }
  c.Set(cx, cy, DarkGrey);
  return c;
}

Canvas SidePicture() {
  const int W = 98, H = 360;
  Canvas c(W, H, Black);
  // Dusk sky: black at the top through blue and light magenta to a warm horizon (never entry 5: it is the one colour
  // lit while the welcome screen is built).
  struct Band {
    int y1, y2;
    uint8_t a, b;
  };
  const Band bands[] = {{0, 47, Black, Blue},
                        {48, 139, Blue, Blue},
                        {140, 189, Blue, LightMagenta},
                        {190, 224, LightMagenta, LightRed},
                        {225, 244, LightRed, Yellow}};
  for (const Band& b : bands)
    for (int y = b.y1; y <= b.y2; ++y) {
      int level = b.a == b.b ? 0 : (y - b.y1) * 16 / (b.y2 - b.y1 + 1);
      c.Dither(0, y, W - 1, y, b.a, b.b, level);
    }
  // Stars, spread by a fixed little generator so the picture never changes.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 60; ++i) {
    int x = next() % W, y = next() % 150;
    c.Set(x, y, (i % 5 == 0) ? LightCyan : White);
  }
  // A crescent moon.
  c.Disc(80, 22, 9, Yellow);
  c.Disc(84, 19, 8, Black);
  for (int y = 10; y < 34; ++y)
    for (int x = 70; x < 94; ++x)
      if (c.Get(x, y) == Black && std::hypot(x - 80.0, y - 22.0) <= 9.5 && std::hypot(x - 84.0, y - 19.0) <= 8.5) {
        // restore the sky inside the bite
        c.Set(x, y, c.DitherPick(x, y, y < 48 ? y * 16 / 48 : 16) ? Blue : Black);
      }

  // Far hills, a dark moor and a tower on the nearest rise.
  for (int x = 0; x < W; ++x) {
    int far = 222 + static_cast<int>(8 * std::sin(x * 0.09) + 5 * std::sin(x * 0.23 + 1.0));
    for (int y = far; y < H; ++y) c.Set(x, y, c.DitherPick(x, y, 6) ? LightMagenta : Blue);
    int mid = 250 + static_cast<int>(10 * std::sin(x * 0.05 + 2.0) + 3 * std::sin(x * 0.31));
    for (int y = mid; y < H; ++y) c.Set(x, y, c.DitherPick(x, y, (y - mid) < 6 ? 10 : 4) ? Green : Black);
    int near = 290 + static_cast<int>(12 * std::sin(x * 0.04 + 4.0));
    for (int y = near; y < H; ++y) {
      int level = (y - near) < 4 ? 14 : std::max(4, 12 - (y - near) / 6);
      c.Set(x, y, c.DitherPick(x, y, level) ? Green : Black);
    }
    c.Set(x, near, LightGreen);
  }
  // A watchtower standing on the middle ridge, one window lit.
  const int tx = 18;
  int ground = H;
  for (int x = tx; x <= tx + 9; ++x) {
    int mid = 250 + static_cast<int>(10 * std::sin(x * 0.05 + 2.0) + 3 * std::sin(x * 0.31));
    ground = std::min(ground, mid);
  }
  const int ty = ground - 26;
  c.Fill(tx + 1, ty + 4, tx + 8, ground + 3, Black);
  c.Fill(tx, ty, tx + 9, ty + 4, Black);
  for (int k = 0; k < 5; ++k) c.Set(tx + k * 2, ty - 1, Black);
  c.Fill(tx + 4, ty + 8, tx + 5, ty + 10, Yellow);
  c.Set(tx + 4, ty + 18, Olive);
  c.Set(tx + 5, ty + 18, Olive);
  // A lake in the foreground with the moon's glitter.
  for (int y = 322; y < 344; ++y) {
    int half = 40 - (y - 322) * (y - 322) / 12;
    for (int x = 49 - half; x <= 49 + half; ++x) c.Set(x, y, c.DitherPick(x, y, 8) ? Blue : LightBlue);
  }
  for (int y = 324; y < 342; y += 3) c.Line(72 - (y - 324) / 3, y, 78 - (y - 324) / 3, y, White);

  // VELTMOOR down the sky in outlined gold letters.
  const std::string name = "VELTMOOR";
  Canvas mask(W, H, 0);
  for (size_t i = 0; i < name.size(); ++i) mask.Text(37, 10 + static_cast<int>(i) * 27, std::string(1, name[i]), 1, 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (mask.Get(x, y)) continue;
      bool nearLetter = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) nearLetter |= mask.Get(x + dx, y + dy) != 0;
      if (nearLetter || mask.Get(x - 2, y - 2) || mask.Get(x - 3, y - 3)) c.Set(x, y, Black);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!mask.Get(x, y)) continue;
      int row = (y - 10) % 27;  // 0..23 inside a letter
      uint8_t col = row < 6    ? (c.DitherPick(x, y, 10) ? White : Yellow)
                    : row < 15 ? Yellow
                               : (c.DitherPick(x, y, (row - 14) * 2) ? Olive : Yellow);
      c.Set(x, y, col);
    }
  return c;
}

Canvas ViewIcon() {
  Canvas c(63, 39, Grey);
  ButtonFace(c, 0, 0);
  // A page under a magnifying glass.
  c.Fill(18, 5, 33, 22, White);
  c.Frame(18, 5, 33, 22, Black);
  for (int y = 8; y <= 19; y += 3) c.Line(20, y, y % 2 ? 29 : 31, y, DarkGrey);
  c.Disc(36, 12, 6, Black);
  c.Disc(36, 12, 4, LightCyan);
  c.Set(34, 10, White);
  c.Set(35, 10, White);
  c.Set(34, 11, White);
  c.Line(40, 17, 44, 21, Black);
  c.Line(41, 17, 45, 21, Black);
  c.Line(40, 18, 44, 22, DarkGrey);
  ButtonWord(c, 0, 0, "View");
  return c;
}

Canvas GoBackButton() {
  Canvas c(63, 39, Grey);
  ButtonFace(c, 0, 0);
  // An arrow that turns back on itself, pointing left.
  for (int t = 0; t < 3; ++t) {
    c.Line(24, 7 + t, 36, 7 + t, Blue);    // upper arm
    c.Line(24, 17 + t, 36, 17 + t, Blue);  // lower arm, with the head
  }
  for (int a = -90; a <= 90; a += 3) {  // the bend on the right
    double r = a * 3.14159265 / 180.0;
    for (double rad = 3.0; rad <= 6.0; rad += 0.5)
      c.Set(36 + static_cast<int>(std::lround(rad * std::cos(r))),
            13 + static_cast<int>(std::lround(rad * std::sin(r))), Blue);
  }
  c.Line(24, 7, 36, 7, LightBlue);
  Triangle(c, 23, 18, 5, -1, Blue);
  c.Line(18, 18, 23, 13, LightBlue);
  ButtonWord(c, 0, 0, "Go Back");
  return c;
}

Canvas PrintButton() {
  Canvas c(63, 39, Grey);
  ButtonFace(c, 0, 0);
  Printer(c, 19, 5);
  ButtonWord(c, 0, 0, "Print");
  return c;
}

Canvas PlayButton() {
  Canvas c(63, 39, Grey);
  ButtonFace(c, 0, 0);
  // A joystick: dark base, a stick with a red knob and a fire button.
  c.Fill(20, 17, 42, 21, Black);
  c.Line(21, 17, 41, 17, DarkGrey);
  c.Fill(30, 9, 32, 17, DarkGrey);
  c.Line(30, 9, 30, 17, Black);
  c.Disc(31, 8, 3, LightRed);
  c.Set(30, 7, White);
  c.Fill(36, 15, 38, 16, LightRed);
  ButtonWord(c, 0, 0, "Play");
  return c;
}

Canvas BottomPanel() {
  Canvas c(254, 49, Grey);
  // Exit button (hit area x 1-61, y 11-47 of the picture): a door and an arrow.
  ButtonFace(c, 0, 10);
  c.Fill(22, 15, 33, 32, Olive);
  c.Frame(22, 15, 33, 32, Black);
  c.Set(31, 24, Yellow);
  c.Line(35, 23, 43, 23, LightRed);
  c.Line(35, 24, 43, 24, LightRed);
  Triangle(c, 44, 23, 3, 1, LightRed);
  c.Set(44, 27, LightRed);
  ButtonWord(c, 0, 10, "Exit");
  // About button (x 192-252): an information mark.
  ButtonFace(c, 191, 10);
  c.Disc(222, 23, 8, Blue);
  c.Fill(221, 19, 222, 19, White);
  c.Fill(221, 21, 222, 28, White);
  c.Set(220, 21, White);
  c.Line(220, 28, 223, 28, White);
  ButtonWord(c, 191, 10, "About");

  // The music panel, x 70-183 of the picture (screen x 265-378).
  c.Sunken(66, 0, 187, 48);
  auto button = [&c](int sx, int sy) {  // screen top-left, 22x15 face
    int x = sx - 195, y = sy - 390;
    c.Fill(x, y, x + 21, y + 14, Grey);
    c.Raised(x, y, x + 21, y + 14);
    return std::pair<int, int>{x, y};
  };
  {
    auto [x, y] = button(265, 391);  // back
    Triangle(c, x + 10, y + 7, 4, -1, Black);
    Triangle(c, x + 15, y + 7, 4, -1, Black);
  }
  {
    auto [x, y] = button(288, 391);  // play
    Triangle(c, x + 8, y + 7, 4, 1, Black);
  }
  {
    auto [x, y] = button(311, 391);  // stop
    c.Fill(x + 7, y + 4, x + 14, y + 10, Black);
  }
  {
    auto [x, y] = button(334, 391);  // forward
    Triangle(c, x + 6, y + 7, 4, 1, Black);
    Triangle(c, x + 11, y + 7, 4, 1, Black);
  }
  {
    auto [x, y] = button(357, 391);  // next
    Triangle(c, x + 7, y + 7, 4, 1, Black);
    c.Fill(x + 12, y + 3, x + 13, y + 11, Black);
  }
  // The title strip: the program fills x 71-182, y 18-30 and writes the title.
  c.Raised(70, 17, 183, 31);
  c.Tiny(78, 37, "Quality:", Black);
  const int heights[3] = {2, 5, 8};
  for (int q = 0; q < 3; ++q) {
    auto [x, y] = button(311 + 23 * q, 423);
    int top = y + 10 - heights[q] + 1;
    c.Fill(x + 9, top + 1, x + 13, y + 11, Olive);
    c.Fill(x + 8, top, x + 12, y + 10, Yellow);
  }
  return c;
}

Canvas AboutPicture() {
  const int W = 308, H = 272;
  Canvas c(W, H, Grey);
  // Title banner.
  c.Sunken(4, 4, 303, 86);
  for (int y = 5; y <= 85; ++y) c.Dither(5, y, 302, y, Black, Blue, std::min(16, (y - 5) / 4));
  unsigned seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 70; ++i) {
    // Named in turn: the order of a call's arguments is the compiler's choice.
    const int y = 6 + static_cast<int>(next() % 78);
    const int x = 6 + static_cast<int>(next() % 296);
    c.Set(x, y, i % 4 ? White : LightCyan);
  }
  const std::string title = "Veltmoor";
  const int tw = Canvas::TextWidth(title, 4), tx = (W - tw) / 2, ty = 14;
  Canvas mask(W, H, 0);
  mask.Text(tx, ty, title, 1, 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (mask.Get(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) edge |= mask.Get(x + dx, y + dy) != 0;
      if (edge || mask.Get(x - 3, y - 3) || mask.Get(x - 2, y - 2)) c.Set(x, y, Black);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!mask.Get(x, y)) continue;
      int row = y - ty;
      c.Set(x, y,
            row < 8    ? (c.DitherPick(x, y, 9) ? White : Yellow)
            : row < 20 ? Yellow
                       : (c.DitherPick(x, y, (row - 19) * 2) ? LightRed : Yellow));
    }
  const std::string sub = "The disk magazine for PC gamers";
  c.Text((W - Canvas::TextWidth(sub)) / 2, 68, sub, LightCyan);

  auto centre = [&c](int y, const std::string& text, uint8_t col) {
    c.Text((W - Canvas::TextWidth(text)) / 2, y, text, col);
  };
  int y = 96;
  const char* credits[][2] = {
      {"Editor", "Hanna Quellbrook"}, {"Programming", "Tobias Marrow"}, {"Music", "Ida Fenwick"},
      {"Artwork", "Piers Ashdown"},   {"Reviews", "Corin Halse"},       {"Cheats", "Mo Trask"},
  };
  for (auto& line : credits) {
    std::string left = line[0];
    std::string dots(15 - left.size(), '.');
    c.Text(14, y, left, Blue);
    c.Text(14 + 8 * static_cast<int>(left.size()), y, " " + dots.substr(1) + " ", DarkGrey);
    c.Text(14 + 8 * 16, y, line[1], Black);
    y += 12;
  }
  c.Line(14, y + 2, 293, y + 2, DarkGrey);
  c.Line(14, y + 3, 293, y + 3, White);
  y += 12;
  c.Text(14, y, "Write to us:", Blue);
  c.Text(14, y + 12, "Veltmoor, 14 Mill Lane,", Black);
  c.Text(14, y + 24, "Thornby, North Yorkshire", Black);
  c.Text(14, y + 40, "Mail BBS: 01632 960 445", Black);
  c.Text(14, y + 52, "Fidonet 2:250/714", Black);
  centre(H - 10, "", Black);
  // The Go Back button (hit area x 241-301, y 230-266 of the picture).
  Canvas back = GoBackButton();
  c.Blit(back, 240, 229);
  return c;
}

Canvas ScrollReference() {
  // What (24, 240)-(64, 296) holds after the start-up test's BIOS scroll:
  // the seven words in colour 15, the line freed by the one-line scroll
  // down filled with colour 15, "Five" pushed out of the window.
  Canvas c(41, 57, Black);
  c.Text(0, 0, "One", White);
  c.Text(0, 8, "Two", White);
  c.Fill(0, 16, 39, 23, White);
  c.Text(0, 24, "Three", White);
  c.Text(0, 32, "Four", White);
  c.Text(0, 40, "Six", White);
  c.Text(0, 48, "Seven", White);
  c.Fill(40, 0, 40, 56, Black);
  c.Fill(0, 56, 40, 56, Black);
  return c;
}

}  // namespace artgen
