// The screen shots: 256-colour 320x200 scenes (a plasma, a moorland at
// sunset, a racing game's title card) and 16-colour 640x480 ones (a dungeon
// map, a star map, the readers' chart).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/artgen/canvas.h"
#include "tools/demoissue/issue.h"
#include "tools/pcx/pcx_writer.h"

namespace demoissue {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 255 but are doubles, so that Ramp rounds only once, at the end.
struct Rgb {
  double r, g, b;
};

// Fills palette entries first..last with a blend from a to b (0-255 units).
void Ramp(std::array<uint8_t, 768>& pal, int first, int last, Rgb a, Rgb b) {
  for (int i = first; i <= last; ++i) {
    // t runs from 0 at first to 1 at last, both included; a band of one entry takes colour a
    // instead of dividing by zero. In a band 0 to 63 with red going from 20 to 250, entry 21 has t
    // = 1/3 and red 97.
    double t = last == first ? 0.0 : static_cast<double>(i - first) / (last - first);
    pal[i * 3 + 0] = static_cast<uint8_t>(std::lround(a.r + (b.r - a.r) * t));
    pal[i * 3 + 1] = static_cast<uint8_t>(std::lround(a.g + (b.g - a.g) * t));
    pal[i * 3 + 2] = static_cast<uint8_t>(std::lround(a.b + (b.b - a.b) * t));
  }
}

// A fixed generator, so that every run draws the same scenes.
struct Random {
  // The whole state. The multiplication is meant to wrap at 32 bits, so the type must stay
  // unsigned and 32 bits wide.
  uint32_t s;
  uint32_t Next() {
    s = s * 1103515245u + 12345u;
    // Uses bits 16 to 30, giving 0 to 32767, because the low bits of such a generator repeat after
    // short periods.
    return (s >> 16) & 0x7FFF;
  }
  double Unit() { return Next() / 32767.0; }
};

// A ridge line of `width` points by midpoint displacement.
std::vector<double> Ridge(int width, double base, double rough, uint32_t seed) {
  // The smallest power of two not below width, so that each step halves evenly down to 1. A width
  // of 320 gives 512, and h gets 513 points to hold both ends.
  int size = 1;
  while (size < width) size *= 2;
  std::vector<double> h(size + 1, base);
  Random rnd{seed};
  // Each pass sets the points midway between those already set and shifts them by up to amp / 2.
  // With rough 40 the first pass moves point 256 by up to 20 rows, the next moves 128 and 384 by
  // up to 11. The shifts add up to less than 45 rows, so a base of 96 stays well inside the
  // picture.
  double amp = rough;
  for (int step = size; step > 1; step /= 2, amp *= 0.55)
    for (int i = step / 2; i < size; i += step)
      h[i] = (h[i - step / 2] + h[i + step / 2]) / 2 + (rnd.Unit() - 0.5) * amp;
  // Drops the points beyond the picture. The first point is still exactly base; the last one kept
  // usually is not.
  h.resize(width);
  return h;
}

// Draws 8x8 font letters, each font pixel as a block of scale by scale, into a 320x200 picture.
// The colour runs down the letter from colourTop and stops short of colourTop + colourSpan.
void Text256(std::vector<uint8_t>& px, int x, int y, const std::string& text, int scale, int colourTop, int colourSpan,
             uint8_t outline) {
  // Clips each pixel, since outlines and long texts may reach over the edge.
  auto set = [&px](int xx, int yy, uint8_t c) {
    if (xx >= 0 && yy >= 0 && xx < 320 && yy < 200) px[yy * 320 + xx] = c;
  };
  // The outlines of the whole text come first and the letters second; in one pass, the outline of
  // a letter would cut into the one before it.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < 8; ++row) {
        // The highest bit is the leftmost column. The cast keeps characters above 127 from turning
        // negative.
        uint8_t bits = artgen::FontRow(static_cast<unsigned char>(text[i]), row);
        for (int col = 0; col < 8; ++col) {
          if (!(bits & (0x80 >> col))) continue;
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              int xx = x + static_cast<int>(i) * 8 * scale + col * scale + dx, yy = y + row * scale + dy;
              if (pass == 0) {
                // One pixel to the left and above but two to the right and below, which makes the
                // outline look like a shadow.
                for (int oy = -1; oy <= 2; ++oy)
                  for (int ox = -1; ox <= 2; ++ox) set(xx + ox, yy + oy, outline);
              } else {
                set(xx, yy, static_cast<uint8_t>(colourTop + (row * scale + dy) * colourSpan / (8 * scale)));
              }
            }
        }
      }
}

std::vector<uint8_t> Plasma() {
  // The three channels are sine waves a third of a turn apart, each between 0 and 254. One full
  // turn covers the 256 entries, so entry 255 leads smoothly back to entry 0.
  std::array<uint8_t, 768> pal{};
  for (int i = 0; i < 256; ++i) {
    double t = i / 256.0 * 2 * kPi;
    pal[i * 3 + 0] = static_cast<uint8_t>(127 + 127 * std::sin(t));
    pal[i * 3 + 1] = static_cast<uint8_t>(127 + 127 * std::sin(t + 2 * kPi / 3));
    pal[i * 3 + 2] = static_cast<uint8_t>(127 + 127 * std::sin(t + 4 * kPi / 3));
  }
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      double v = std::sin(x / 16.0) + std::sin(y / 11.0) + std::sin((x + y) / 23.0) +
                 std::sin(std::hypot(x - 160.0, y - 100.0) / 9.0);
      // Four sines add up to between -4 and 4, which becomes 0 to 256; a sum of 0 gives 128. The
      // mask turns 256 into 0, which does not show because the palette is a closed circle.
      px[y * 320 + x] = static_cast<uint8_t>(static_cast<int>((v + 4.0) * 32.0) & 0xFF);
    }
  return pcx::Write256(px, pal);
}

std::vector<uint8_t> Moors() {
  std::array<uint8_t, 768> pal{};
  // Each part of the scene has its own band of entries. The lake code below tells sun from sky by
  // these numbers, so a band that moves has to be changed there too.
  Ramp(pal, 0, 63, {20, 24, 90}, {250, 150, 90});        // sky, top to horizon
  Ramp(pal, 64, 95, {70, 50, 110}, {130, 90, 140});      // far hills
  Ramp(pal, 96, 127, {30, 60, 40}, {90, 130, 60});       // moor
  Ramp(pal, 128, 159, {40, 50, 100}, {200, 140, 120});   // lake
  Ramp(pal, 160, 175, {255, 200, 80}, {255, 250, 210});  // sun
  Ramp(pal, 176, 191, {60, 40, 30}, {140, 100, 60});     // heather and path
  std::vector<uint8_t> px(320 * 200);
  const int horizon = 120;
  // Row 0 gets colour 0, row 60 gets 31 and the horizon 63; the rows below stay at 63 until the
  // ground covers them.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[y * 320 + x] = static_cast<uint8_t>(std::min(63, y * 63 / horizon));
  for (int y = 0; y < horizon; ++y)  // the sun low over the hills
    for (int x = 0; x < 320; ++x) {
      double d = std::hypot(x - 210.0, y - 98.0);
      // Colour 175 in the centre falls to 160 at the rim, just inside the sun's band.
      if (d < 18) px[y * 320 + x] = static_cast<uint8_t>(175 - std::min(15.0, d * 15 / 18));
    }
  // The order of drawing gives the depth: the far hills cover the sun, and the near ridge covers
  // both.
  std::vector<double> far = Ridge(320, 96, 40, 99), near = Ridge(320, 116, 24, 7);
  for (int x = 0; x < 320; ++x) {
    // The hills lighten by two entries a row until they reach 95. Where the ridge dips below the
    // horizon, nothing is drawn in that column.
    for (int y = static_cast<int>(far[x]); y < horizon; ++y)
      px[y * 320 + x] = static_cast<uint8_t>(64 + std::clamp((y - static_cast<int>(far[x])) * 2, 0, 31));
    for (int y = static_cast<int>(near[x]); y < 200; ++y) {
      // Brightest at the crest and one entry darker every three rows: 30 rows down, the shade is
      // 21 and the colour 117.
      int shade = std::clamp(31 - (y - static_cast<int>(near[x])) / 3, 0, 31);
      px[y * 320 + x] = static_cast<uint8_t>(96 + shade);
    }
  }
  // A lake that mirrors the sky, and a path winding down to it.
  for (int y = 150; y < 185; ++y) {
    // Half the width of an ellipse around row 167: 90 there, 0 at rows 150 and 184. The max keeps
    // a rounding error from giving sqrt a negative number.
    double half = 90 * std::sqrt(std::max(0.0, 1 - std::pow((y - 167.0) / 17.0, 2)));
    for (int x = static_cast<int>(140 - half); x < 140 + half; ++x) {
      if (x < 0 || x >= 320) continue;
      // This is 270 - y, so lower lake rows show higher parts of the scene: row 184 reads row 86.
      // Rows read are at most 119, so the loop does not pick up lake pixels it has just drawn.
      int mirrored = std::clamp(2 * 150 - y - 30, 0, horizon - 1);
      int c = px[mirrored * 320 + x];
      // Sky colours 0 to 63 are halved into the lake's band, so 40 becomes 148. The sun gives the
      // brightest entry, 159, and the clamp holds the hills, whose numbers are higher, to the
      // same.
      px[y * 320 + x] = static_cast<uint8_t>(c >= 160 && c < 176 ? 159 : 128 + std::clamp(c / 2, 0, 31));
    }
  }
  for (int y = 186; y < 200; ++y) {
    // Each row moves three pixels to the left and grows by one on either side, from 7 pixels wide
    // at row 186 to 33 at row 199.
    int cx = 250 - (y - 186) * 3, w = 3 + (y - 186);
    for (int x = cx - w; x <= cx + w; ++x)
      if (x >= 0 && x < 320) px[y * 320 + x] = static_cast<uint8_t>(176 + std::min(15, (y - 186) + 2));
  }
  return pcx::Write256(px, pal, {true, 63});  // one stream: runs go on across lines
}

std::vector<uint8_t> Moonfall() {
  std::array<uint8_t, 768> pal{};
  Ramp(pal, 0, 31, {0, 0, 20}, {60, 0, 90});         // night sky
  Ramp(pal, 32, 47, {80, 80, 80}, {255, 255, 255});  // stars
  Ramp(pal, 48, 79, {255, 255, 120}, {255, 80, 0});  // title letters
  Ramp(pal, 80, 95, {30, 30, 40}, {90, 90, 110});    // road
  Ramp(pal, 96, 111, {200, 0, 0}, {255, 255, 255});  // kerbs
  Ramp(pal, 112, 127, {0, 60, 0}, {20, 160, 40});    // verges
  // The black that the Text256 calls below use for the outline.
  pal[255 * 3] = pal[255 * 3 + 1] = pal[255 * 3 + 2] = 0;
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 320; ++x) px[y * 320 + x] = static_cast<uint8_t>(y * 31 / 99);
  Random rnd{4242};
  for (int i = 0; i < 90; ++i)
    px[(rnd.Next() % 95) * 320 + rnd.Next() % 320] = static_cast<uint8_t>(32 + rnd.Next() % 16);
  // The road runs to a vanishing point on the horizon.
  for (int y = 100; y < 200; ++y) {
    // Distance as seen in perspective: 100 at row 100 and 1 at the bottom. Starting at row 100
    // keeps the divisor above zero.
    double z = 1.0 / ((y - 99) / 100.0);
    int half = (y - 99) * 3 / 2 + 4;
    // Because z changes slowly near the viewer, the bands grow towards the bottom: the lowest is
    // 20 rows high, the next ones 14 and 9.
    bool stripe = static_cast<int>(z * 4) % 2 == 0;
    for (int x = 0; x < 320; ++x) {
      int dx = std::abs(x - 160);
      uint8_t c;
      if (dx < half)
        c = static_cast<uint8_t>(80 + std::min(15, (y - 100) / 7));
      else if (dx < half + half / 8 + 1)
        c = static_cast<uint8_t>(stripe ? 96 : 111);
      else
        c = static_cast<uint8_t>(112 + (stripe ? 4 : 0) + std::min(11, (y - 100) / 9));
      // The centre line comes after the road colour and replaces it only in striped rows, which
      // makes the dashes. It borrows the white end of the kerb band.
      if (dx < 2 + (y - 100) / 30 && stripe) c = 111;
      px[y * 320 + x] = c;
    }
  }
  // A full moon behind the title.
  for (int y = 10; y < 80; ++y)
    for (int x = 200; x < 300; ++x)
      if (std::hypot(x - 250.0, y - 45.0) < 30) px[y * 320 + x] = static_cast<uint8_t>(40 + (x + y) % 3);
  // Drawn after the moon so that the letters lie on top. At scale 4 a letter is 32 rows high and
  // its colours run from 48 to 78, inside the title band.
  Text256(px, 32, 24, "MOONFALL", 4, 48, 31, 255);
  Text256(px, 112, 70, "RACER", 3, 48, 31, 255);
  Text256(px, 84, 180, "PRESS FIRE", 2, 32, 15, 255);
  return pcx::Write256(px, pal);
}

// 16-colour scenes are drawn with the standard palette.
std::vector<uint8_t> Dungeon() {
  artgen::Canvas c(640, 480, artgen::Black);
  // The map: 20x15 cells of 24 pixels.
  const char* map[15] = {"####################", "#....#.......#.....#", "#.##.#.#####.#.###.#", "#.#..#.#...#...#...#",
                         "#.#.##.#.#.#####.#.#", "#.#....#.#.......#.#", "#.######.#######.#.#", "#........#.....#...#",
                         "####.####.###.#.####", "#....#....#...#....#", "#.##.#.####.#####..#", "#.#..#......#...#..#",
                         "#.#.######.##.#.#.##", "#...........#.#....#", "####################"};
  for (int j = 0; j < 15; ++j)
    for (int i = 0; i < 20; ++i) {
      // The map fills x 16 to 495 and y 16 to 375, which leaves a gap before the side panel at
      // 512.
      int x = 16 + i * 24, y = 16 + j * 24;
      if (map[j][i] == '#') {
        c.Fill(x, y, x + 23, y + 23, artgen::DarkGrey);
        c.Line(x, y, x + 22, y, artgen::Grey);
        c.Line(x, y, x, y + 22, artgen::Grey);
        // The joints of the bricks: one across the middle, then upright ones at different places
        // in the upper and lower half.
        c.Line(x + 1, y + 11, x + 23, y + 11, artgen::Black);
        c.Line(x + 12, y, x + 12, y + 11, artgen::Black);
        c.Line(x + 5, y + 12, x + 5, y + 23, artgen::Black);
      } else {
        c.Fill(x, y, x + 23, y + 23, artgen::Olive);
        if ((i * 7 + j * 3) % 5 == 0) c.Set(x + 8, y + 9, artgen::Black);
      }
    }
  // The party, a chest, a door and a monster.
  c.Disc(16 + 1 * 24 + 11, 16 + 1 * 24 + 11, 7, artgen::LightCyan);
  // Positions are written as 16 + column * 24 and 16 + row * 24 plus an offset in the cell. These
  // figures all stand on "." cells, so a change to the map may mean moving them.
  c.Fill(16 + 18 * 24 + 5, 16 + 13 * 24 + 8, 16 + 18 * 24 + 18, 16 + 13 * 24 + 18, artgen::Yellow);
  c.Fill(16 + 9 * 24 + 3, 16 + 8 * 24 + 2, 16 + 9 * 24 + 20, 16 + 8 * 24 + 22, artgen::Rose);
  c.Disc(16 + 11 * 24 + 11, 16 + 9 * 24 + 11, 8, artgen::LightRed);
  c.Set(16 + 11 * 24 + 8, 16 + 9 * 24 + 9, artgen::Black);
  c.Set(16 + 11 * 24 + 14, 16 + 9 * 24 + 9, artgen::Black);
  // The side panel.
  c.Fill(512, 16, 623, 463, artgen::Blue);
  c.Frame(512, 16, 623, 463, artgen::LightBlue);
  c.Text(524, 28, "DEEPHOLD", artgen::Yellow);
  c.Text(524, 44, "Level 3", artgen::White);
  const char* party[4] = {"Brannoc", "Ysolde", "Fenn", "Agathe"};
  for (int k = 0; k < 4; ++k) {
    int y = 72 + k * 56;
    c.Text(524, y, party[k], artgen::White);
    // The two bars change in opposite ways: the upper grows from 60 to 81 pixels down the party,
    // the lower shrinks from 80 to 53.
    c.Fill(524, y + 14, 524 + 60 + k * 7, y + 19, artgen::LightGreen);
    c.Fill(524, y + 24, 524 + 80 - k * 9, y + 29, artgen::LightBlue);
  }
  c.Text(524, 320, "Gold 412", artgen::Yellow);
  c.Text(524, 336, "Food  17", artgen::White);
  c.Text(524, 440, "F1 Help", artgen::LightCyan);
  return pcx::Write16(c.pixels().index, pcx::StandardPalette16());
}

std::vector<uint8_t> StarMap() {
  artgen::Canvas c(640, 480, artgen::Black);
  Random rnd{2024};
  for (int i = 0; i < 400; ++i) {
    int x = rnd.Next() % 640, y = rnd.Next() % 480;
    // The test for 7 comes first, so star 21 is white although it also divides by 3.
    c.Set(x, y, i % 7 == 0 ? artgen::White : i % 3 == 0 ? artgen::LightBlue : artgen::DarkGrey);
  }
  for (int x = 0; x < 640; x += 80) c.Line(x, 0, x, 479, artgen::Blue);
  for (int y = 0; y < 480; y += 80) c.Line(0, y, 639, y, artgen::Blue);
  struct Planet {
    int x, y, r;
    uint8_t colour;
    const char* name;
  };
  const Planet planets[] = {{130, 110, 22, artgen::LightGreen, "Orsay"},
                            {420, 90, 14, artgen::Yellow, "Kett"},
                            {300, 260, 30, artgen::LightBlue, "Halvar"},
                            {520, 330, 18, artgen::LightRed, "Brume"},
                            {110, 380, 12, artgen::LightMagenta, "Wend"}};
  // The routes repeat the planets' centres by hand and all end at Halvar, so a planet that moves
  // needs its line changed too. They are drawn first so that the discs cover their ends.
  c.Line(130, 110, 300, 260, artgen::DarkGrey);
  c.Line(300, 260, 520, 330, artgen::DarkGrey);
  c.Line(420, 90, 300, 260, artgen::DarkGrey);
  c.Line(110, 380, 300, 260, artgen::DarkGrey);
  for (const Planet& p : planets) {
    c.Disc(p.x, p.y, p.r, p.colour);
    // A darker disc, shifted down and right, is then partly covered by a centred one in the
    // planet's colour; what remains is a crescent of shade. For r = 22 the shift is 7 and both
    // discs have radius 14.
    c.Disc(p.x + p.r / 3, p.y + p.r / 3, p.r * 2 / 3, p.colour == artgen::Yellow ? artgen::Olive : artgen::Blue);
    c.Disc(p.x, p.y, p.r * 2 / 3, p.colour);
    // Letters are 8 pixels wide, so 4 for each one centres the name: "Orsay" starts 20 pixels left
    // of the centre.
    c.Text(p.x - static_cast<int>(std::string(p.name).size()) * 4, p.y + p.r + 6, p.name, artgen::White);
  }
  c.Fill(0, 448, 639, 479, artgen::DarkGrey);
  c.Line(0, 448, 639, 448, artgen::Grey);
  c.Text(12, 460, "STARHOLD  Turn 42   Credits 18,250   Fleets 6", artgen::White);
  pcx::Options cross;
  cross.runsCrossLines = true;  // long black runs go on across plane and line ends
  return pcx::Write16(c.pixels().index, pcx::StandardPalette16(), cross);
}

std::vector<uint8_t> Chart() {
  artgen::Canvas c(640, 480, artgen::White);
  c.Text(200, 24, "READERS' TOP TEN", artgen::Blue, 2);
  const char* names[10] = {"Moonfall Racer", "Deephold",  "Starhold",  "Brickfall", "Harrow Hill",
                           "Quill & Sword",  "Tidewater", "Gearworks", "Ninefold",  "Cobble Kart"};
  // Matched to names by index. The ten add up to 2,545, the number written out in the bottom line,
  // so the two have to change together.
  const int votes[10] = {412, 388, 341, 297, 260, 214, 190, 171, 150, 122};
  for (int i = 0; i < 10; ++i) {
    int y = 80 + i * 38;
    c.Text(24, y + 8, std::to_string(i + 1) + ".", artgen::Black);
    c.Text(56, y + 8, names[i], artgen::Black);
    // Three quarters of a pixel for each vote: 412 gives 309 and 122 gives 91, which leaves room
    // for the number at the right.
    int len = votes[i] * 3 / 4;
    uint8_t colour = i == 0 ? artgen::LightRed : i < 3 ? artgen::Yellow : artgen::LightGreen;
    c.Fill(200, y, 200 + len, y + 24, colour);
    c.Frame(200, y, 200 + len, y + 24, artgen::Black);
    c.Line(201 + len, y + 2, 201 + len, y + 25, artgen::DarkGrey);
    c.Line(202, y + 25, 201 + len, y + 25, artgen::DarkGrey);
    c.Text(208 + len, y + 8, std::to_string(votes[i]), artgen::DarkGrey);
  }
  c.Text(24, 456, "Votes from 2,545 readers' cards, Autumn 1995", artgen::DarkGrey);
  return pcx::Write16(c.pixels().index, pcx::StandardPalette16());
}

}  // namespace

Files MakeScreenShots() {
  Files files;
  files["PLASMA.PCX"] = Plasma();
  files["MOORS.PCX"] = Moors();
  files["MOONFALL.PCX"] = Moonfall();
  // The names with "!" are the 640x480 scenes that go through Write16; the three above go through
  // Write256.
  files["!DUNGEON.PCX"] = Dungeon();
  files["!STARMAP.PCX"] = StarMap();
  files["!CHART.PCX"] = Chart();
  return files;
}

}  // namespace demoissue
