// Stroke data of the small font. Each glyph is written as polylines: points
// are two characters, x then y ('a' is row 10), strokes are separated by
// blanks. Accented letters are composed from a base and an accent, the box
// drawing and block characters are generated.
#include "platform/font_stroke.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace platform::fonts {

namespace {

// The table is indexed by code when it is built, so entries may stand in any order, but a repeated
// code would overwrite the earlier glyph. A lone point is a dot: 'i' with "03 0508" is a dot at
// (0,3) over a stem from (0,5) to (0,8).
struct Def {
  uint8_t code;
  uint8_t advance;
  const char* strokes;
};

// clang-format off
constexpr Def kGlyphs[] = {
    // Symbols of the control range.
    {1, 8, "135364675818070413 25 45 263646"},
    {2, 8, "1353 0464 0515 35 5565 0666 0717 5767 1858"},
    {3, 6, "13 33 0444 0545 1636 27"},
    {4, 6, "23 1434 0545 1636 27"},
    {5, 6, "1333 0444 0545 26 1737"},
    {6, 6, "23 1434 0545 0646 27 1838"},
    {7, 4, "1525 1626"},
    {8, 5, "0333 0434 05 35 06 36 0737 0838"},
    {9, 5, "142435362717060514"},
    {10, 6, "0343480803 2526"},
    {11, 6, "15262718070615 2543 334344"},
    {12, 4, "13242516050413 1619 0828"},
    {13, 5, "2327 0727 0818 233435"},
    {14, 6, "1317 4347 1343 0717 08 3747 38"},
    {15, 8, "3445362534 32 38 05 65 13 53 17 57"},
    {16, 5, "02 0313 0424 0535 0626 0717 08"},
    {17, 5, "32 2333 1434 0535 1636 2737 38"},
    {18, 5, "2328 142334 172837"},
    {19, 4, "0306 08 2326 28"},
    {20, 5, "3313041525 2329 3339"},
    {21, 4, "2212031425160514 16271808"},
    {22, 6, "0646 0747 0848"},
    {23, 5, "2327 142334 162736 1939"},
    {24, 6, "2328 052345"},
    {25, 6, "2328 062846"},
    {26, 7, "0656 345638"},
    {27, 7, "0656 240628"},
    {28, 5, "050838"},
    {29, 8, "0666 240628 446648"},
    {30, 6, "24 1535 0646"},
    {31, 6, "0444 1535 26"},

    // ASCII.
    {' ', 3, ""},
    {'!', 3, "0306 08"},
    {'"', 4, "0304 2324"},
    {'#', 6, "1418 3438 0545 0747"},
    {'$', 5, "3423130415253637281807 1229"},
    {'%', 6, "4308 03131404 37474838"},
    {'&', 6, "481514233407182846"},
    {'\'', 3, "0304"},
    {'(', 3, "12030819"},
    {')', 3, "02131809"},
    {'*', 4, "0325 2305 1315"},
    {'+', 6, "2428 0646"},
    {',', 3, "0809"},
    {'-', 4, "0626"},
    {'.', 3, "08"},
    {'/', 5, "3308"},
    {'0', 6, "132334372818070413 2615"},
    {'1', 5, "041318 0828"},
    {'2', 6, "04132334350838"},
    {'3', 6, "041323342515 253637281807"},
    {'4', 6, "28230636"},
    {'5', 6, "330305253637281807"},
    {'6', 6, "33130407182837362505"},
    {'7', 6, "03333418"},
    {'8', 6, "13233425150413 1506071828373625"},
    {'9', 6, "08283734231304051636"},
    {':', 3, "05 08"},
    {';', 3, "05 0809"},
    {'<', 4, "240628"},
    {'=', 5, "0535 0737"},
    {'>', 4, "042608"},
    {'?', 5, "0413233425 1516 18"},
    {'@', 7, "463525274744331304071848"},
    {'A', 6, "080413233438 0636"},
    {'B', 6, "032334253637280803 0525"},
    {'C', 6, "331304071838"},
    {'D', 6, "03233437280803"},
    {'E', 6, "33030838 0525"},
    {'F', 6, "330308 0525"},
    {'G', 6, "3313040718383626"},
    {'H', 6, "0308 3338 0535"},
    {'I', 5, "0323 1318 0828"},
    {'J', 6, "3337281807"},
    {'K', 6, "0308 3306 1538"},
    {'L', 6, "030838"},
    {'M', 7, "0803254348"},
    {'N', 7, "08034843"},
    {'O', 6, "132334372818070413"},
    {'P', 6, "08032334352606"},
    {'Q', 6, "132334372818070413 2739"},
    {'R', 6, "08032334352606 2638"},
    {'S', 6, "3423130415253637281807"},
    {'T', 7, "0343 2328"},
    {'U', 6, "030718283733"},
    {'V', 7, "0305284543"},
    {'W', 7, "0307182725 27384743"},
    {'X', 7, "0348 4308"},
    {'Y', 7, "032543 2528"},
    {'Z', 6, "03330838"},
    {'[', 3, "12020919"},
    {'\\', 5, "0338"},
    {']', 3, "02121909"},
    {'^', 4, "041324"},
    {'_', 5, "0939"},
    {'`', 3, "0314"},
    {'a', 6, "351506071838 3538"},
    {'b', 6, "0308 052536372808"},
    {'c', 5, "251506071828"},
    {'d', 6, "3338 351506071838"},
    {'e', 6, "0636251506071838"},
    {'f', 5, "18142333 0525"},
    {'g', 6, "351506071838 35392a1a09"},
    {'h', 6, "0308 05253638"},
    {'i', 3, "03 0508"},
    {'j', 4, "13 15190a"},
    {'k', 6, "0308 25162738"},
    {'l', 3, "0308"},
    {'m', 7, "0805354648 2528"},
    {'n', 6, "0805253638"},
    {'o', 6, "152536372818070615"},
    {'p', 6, "050a 052536372808"},
    {'q', 6, "353a 351506071838"},
    {'r', 5, "0805 1625"},
    {'s', 6, "351506372808"},
    {'t', 5, "141728 0525"},
    {'u', 6, "05071838 3538"},
    {'v', 7, "05061728374645"},
    {'w', 7, "05071827384745 2627"},
    {'x', 6, "0538 3508"},
    {'y', 6, "05071838 35392a0a"},
    {'z', 6, "05350838"},
    {'{', 4, "22131506171829"},
    {'|', 2, "0209"},
    {'}', 4, "02131526171809"},
    {'~', 5, "06152635"},
    {127, 6, "0805234548 08 48"},

    // Letters and signs above 127 that are not composed.
    {145, 7, "05252818071626 2656453526 273858"},                // ae
    {146, 7, "08041353 232858 0545"},                            // AE
    {155, 5, "351506071838 2429"},                               // cent
    {156, 5, "34231418 0525 0838"},                              // pound
    {157, 6, "032543 2528 1636"},                                // yen
    {158, 8, "080323342505 545768 4565"},                        // peseta
    {159, 5, "0a19142333 0626"},                                 // florin
    {166, 4, "2212031424 2224 0626"},                            // feminine ordinal
    {167, 4, "1223140312 0626"},                                 // masculine ordinal
    {168, 5, "23 251607182837"},                                 // inverted question
    {169, 5, "070535"},                                          // reversed not
    {170, 5, "053537"},                                          // not
    {171, 7, "0305 4218 3656 5747 3858"},                        // one half
    {172, 7, "0305 4218 363747 5658"},                           // one quarter
    {173, 2, "05 070a"},                                         // inverted exclamation
    {174, 5, "150617 352637"},                                   // guillemets
    {175, 5, "051607 253627"},
    {224, 6, "251506071828373645 3748"},                         // alpha
    {225, 5, "09041323342536372818"},                            // sharp s
    {226, 5, "08033334"},                                        // Gamma
    {227, 6, "0545 1518 3538"},                                  // pi
    {228, 5, "330325260838"},                                    // Sigma
    {229, 6, "451506071828373625"},                              // sigma
    {230, 5, "050a 071838 3538"},                                // mu
    {231, 5, "0535 252738"},                                     // tau
    {232, 6, "143445463717060514 2328"},                         // Phi
    {233, 5, "132334372818070413 1525"},                         // Theta
    {234, 6, "081817060413334446373848"},                        // Omega
    {235, 5, "332314253637281807061525"},                        // delta
    {236, 8, "36455566574736251506172736"},                      // infinity
    {237, 6, "153546473818070615 242a"},                         // phi
    {238, 5, "351506071838 1626"},                               // epsilon
    {239, 5, "080514243538"},                                    // intersection
    {240, 5, "0434 0636 0838"},                                  // identical
    {241, 4, "1416 0525 0828"},                                  // plus-minus
    {242, 4, "022406 0828"},                                     // greater or equal
    {243, 4, "220426 0828"},                                     // less or equal
    {244, 4, "1a132233"},                                        // integral top
    {245, 4, "20271807"},                                        // integral bottom
    {246, 6, "24 28 0646"},                                      // division
    {247, 5, "05142534 07162736"},                               // almost equal
    {248, 4, "1324150413"},                                      // degree
    {249, 3, "05151606"},                                        // bullet operator
    {250, 2, "06"},                                              // middle dot
    {251, 6, "0616283343"},                                      // square root
    {252, 4, "0503132425"},                                      // superscript n
    {253, 4, "0312230525"},                                      // superscript two
    {254, 5, "0434 0535 0636 0737"},                             // small square
    {255, 3, ""},                                                // non-breaking space
};
// clang-format on

enum Accent : uint8_t { Acute, Grave, Circumflex, Diaeresis, Ring, Tilde, Cedilla };

// The base must be a code from kGlyphs with ink in it, because Compose measures that ink. Base 1
// is a marker and does not mean the symbol that kGlyphs has under code 1.
struct Composed {
  uint8_t code;
  uint8_t base;  // 1: the dotless i
  Accent accent;
};

constexpr Composed kComposed[] = {
    {128, 'C', Cedilla},    {129, 'u', Diaeresis},  {130, 'e', Acute},     {131, 'a', Circumflex},
    {132, 'a', Diaeresis},  {133, 'a', Grave},      {134, 'a', Ring},      {135, 'c', Cedilla},
    {136, 'e', Circumflex}, {137, 'e', Diaeresis},  {138, 'e', Grave},     {139, 1, Diaeresis},
    {140, 1, Circumflex},   {141, 1, Grave},        {142, 'A', Diaeresis}, {143, 'A', Ring},
    {144, 'E', Acute},      {147, 'o', Circumflex}, {148, 'o', Diaeresis}, {149, 'o', Grave},
    {150, 'u', Circumflex}, {151, 'u', Grave},      {152, 'y', Diaeresis}, {153, 'O', Diaeresis},
    {154, 'U', Diaeresis},  {160, 'a', Acute},      {161, 1, Acute},       {162, 'o', Acute},
    {163, 'u', Acute},      {164, 'n', Tilde},      {165, 'N', Tilde},
};

using Stroke = std::vector<std::pair<int, int>>;

// Returns one stroke for each run of characters between blanks; an empty string, as for the space,
// gives no strokes. "03 0508" becomes {(0,3)} and {(0,5),(0,8)}.
std::vector<Stroke> Parse(std::string_view text) {
  std::vector<Stroke> strokes;
  Stroke current;
  // Row 10 is the largest coordinate, so 'a' is the only letter understood; another letter would
  // turn into a far too large number.
  auto digit = [](char c) { return c == 'a' ? 10 : c - '0'; };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      // Repeated or leading blanks add no empty strokes. The clear() that follows is needed
      // because a moved-from vector has no guaranteed content.
      if (!current.empty()) strokes.push_back(std::move(current));
      current.clear();
      ++i;
      continue;
    }
    // Both halves of a point must lie in the same stroke, so a pair never reaches across a blank.
    if (i + 1 < text.size() && text[i + 1] != ' ') {
      current.emplace_back(digit(text[i]), digit(text[i + 1]));
      i += 2;
    } else {
      ++i;  // a stray half point: ignored
    }
  }
  // The last stroke has no blank after it and has to be stored here.
  if (!current.empty()) strokes.push_back(std::move(current));
  return strokes;
}

// Accent strokes over lowercase letters, from x = 0, leaving row 4 free
// above the x-height; width in columns.
struct AccentShape {
  const char* strokes;
  int width;
};
// The width must equal the largest x of the strokes plus one, since Compose centres the mark by
// it. The ring's points zigzag over columns 0-1 and rows 2-3 and fill a 2 by 2 square.
AccentShape AccentOf(Accent a) {
  switch (a) {
    case Acute: return {"0312", 2};
    case Grave: return {"0213", 2};
    case Circumflex: return {"031223", 3};
    case Diaeresis: return {"03 23", 3};
    case Ring: return {"02120313", 2};
    case Tilde: return {"03122332", 4};
    default: return {"1909 1a", 2};  // cedilla, below the baseline
  }
}

// Moves the strokes in place; y grows downwards, so a negative dy raises them.
void Shift(std::vector<Stroke>& strokes, int dx, int dy) {
  for (auto& s : strokes)
    for (auto& p : s) p.first += dx, p.second += dy;
}

// Works on a copy, as the same base serves several accents. The wider of letter and mark decides
// which one moves: a narrow letter is shifted under its mark and gets a larger advance, otherwise
// the mark is centred over the letter.
StrokeGlyph Compose(const StrokeGlyph& base, bool capital, Accent accent) {
  StrokeGlyph g = base;
  int minX = 99, maxX = -99;
  for (const auto& s : g.strokes)
    for (const auto& p : s) minX = std::min(minX, p.first), maxX = std::max(maxX, p.first);
  // Both end columns count: ink in columns 0 to 3 is 4 wide.
  const int inkW = maxX - minX + 1;
  AccentShape shape = AccentOf(accent);
  auto marks = Parse(shape.strokes);
  // The replacement dots already use the letter's own columns, so this branch needs no shift. For
  // 'a' with ink in columns 0-3 they land at x 0 and 3.
  if (accent == Diaeresis && inkW >= 4) {
    // Two dots over the outer columns read better than a narrow pair.
    marks = {{{minX, 3}}, {{maxX, 3}}};
  } else if (shape.width > inkW) {
    // Here the marks stay at x = 0 and the letter moves. The dotless i is 1 wide and the diaeresis
    // 3, so grow is 2, the stem goes to x = 1 between dots at 0 and 2, and the advance rises from
    // 2 to 4.
    const int grow = shape.width - inkW;
    // Subtracting minX first brings the ink to column 0. Adding 1 before halving puts an odd spare
    // column on the left, so a grave accent over the dotless i has its lower end above the stem.
    Shift(g.strokes, (grow + 1) / 2 - minX, 0);
    g.advance += grow;
  } else {
    // An odd remainder leaves the mark left of centre. An acute on 'a' moves by (4 - 2) / 2 = 1, a
    // circumflex by (4 - 3) / 2 = 0.
    Shift(marks, minX + (inkW - shape.width) / 2, 0);
  }
  // Over capitals the accents sit on rows 1-2, right above the cap height.
  if (capital && accent != Cedilla) Shift(marks, 0, accent == Diaeresis ? -2 : -1);
  // The marks are complete and in place by now; they are moved out of the local list, which is not
  // used again.
  for (auto& m : marks) g.strokes.push_back(std::move(m));
  return g;
}

// Box drawing: arms up, down, left, right; 0 none, 1 single, 2 double.
struct Box {
  uint8_t code, up, down, left, right;
};
constexpr Box kBoxes[] = {
    {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0}, {184, 0, 1, 2, 0},
    {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0}, {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0},
    {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1}, {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1},
    {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2}, {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2},
    {203, 0, 2, 2, 2}, {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
    {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2}, {214, 0, 2, 0, 1},
    {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
};

// The cell of box and block characters: x 0-4, rows 0-10, centre (2, 5).
constexpr int kBoxW = 5, kBoxBottom = 10, kCx = 2, kCy = 5;

// Lines run to the cell's outer columns 0 and 4 and the advance is exactly 5, so neighbouring
// characters join without the gap that letters have. Each arm is drawn from the edge inwards, and
// the arms perpendicular to it decide where it stops.
StrokeGlyph MakeBox(const Box& b) {
  StrokeGlyph g;
  g.advance = kBoxW;
  auto line = [&](int x1, int y1, int x2, int y2) { g.strokes.push_back({{x1, y1}, {x2, y2}}); };
  // Where a double line meets a perpendicular arm: its near and far line.
  auto nearH = [](int s) { return s == 2 ? kCy - 1 : kCy; };  // top line of a horizontal arm
  // These four helpers return the centre for a single arm. They must not be asked about a missing
  // arm (0), which would also look like the centre; the callers below test for that first.
  auto farH = [](int s) { return s == 2 ? kCy + 1 : kCy; };
  auto nearV = [](int s) { return s == 2 ? kCx - 1 : kCx; };  // left line of a vertical arm
  auto farV = [](int s) { return s == 2 ? kCx + 1 : kCx; };
  const bool anyDoubleH = b.left == 2 || b.right == 2, anyDoubleV = b.up == 2 || b.down == 2;

  // Vertical arms.
  if (b.up == 1 && b.down == 1) {
    // An unbroken single line goes through the centre whatever crosses it.
    line(kCx, 0, kCx, kBoxBottom);
  } else {
    // In a corner the single line has to reach the farther of the two double lines. Code 190 has a
    // single arm up and a double arm left: the upright runs to row 6, where the lower line ends at
    // (2,6).
    if (b.up == 1) line(kCx, 0, kCx, anyDoubleH ? kCy + 1 : kCy);
    if (b.down == 1) line(kCx, kBoxBottom, kCx, anyDoubleH ? kCy - 1 : kCy);
  }
  // Each of the two lines stops at the near line of an arm on its own side. Without one it runs on
  // to the far line of the opposite arm, which closes the outside of a corner. Code 188 (up and
  // left double) ends at (1,4) and (3,6), exactly where its horizontal lines end. With no
  // horizontal arm both stop at the centre row and meet the lower half.
  if (b.up == 2) {
    line(kCx - 1, 0, kCx - 1, b.left ? nearH(b.left) : b.right ? farH(b.right) : kCy);
    line(kCx + 1, 0, kCx + 1, b.right ? nearH(b.right) : b.left ? farH(b.left) : kCy);
  }
  // The mirror image of the upper arm, so near and far swap. Code 187 (down and left double) has
  // its inner corner at (1,6) and its outer one at (3,4).
  if (b.down == 2) {
    line(kCx - 1, kBoxBottom, kCx - 1, b.left ? farH(b.left) : b.right ? nearH(b.right) : kCy);
    line(kCx + 1, kBoxBottom, kCx + 1, b.right ? farH(b.right) : b.left ? nearH(b.left) : kCy);
  }
  // Horizontal arms.
  if (b.left == 1 && b.right == 1) {
    line(0, kCy, kBoxW - 1, kCy);
  } else {
    // Same rule as for the single uprights: code 189 needs its single left arm to reach x = 3, the
    // farther of the two vertical lines.
    if (b.left == 1) line(0, kCy, anyDoubleV ? kCx + 1 : kCx, kCy);
    if (b.right == 1) line(kBoxW - 1, kCy, anyDoubleV ? kCx - 1 : kCx, kCy);
  }
  // The upper line looks at the arm above first and the lower line at the arm below. In code 206,
  // with four double arms, all lines stop at the near ones and the middle of the crossing stays
  // open.
  if (b.left == 2) {
    line(0, kCy - 1, b.up ? nearV(b.up) : b.down ? farV(b.down) : kCx, kCy - 1);
    line(0, kCy + 1, b.down ? nearV(b.down) : b.up ? farV(b.up) : kCx, kCy + 1);
  }
  // Mirror of the left arm. These end points must agree with those of the vertical arms, or
  // corners show gaps: code 200 meets at (3,4) and (1,6).
  if (b.right == 2) {
    line(kBoxW - 1, kCy - 1, b.up ? farV(b.up) : b.down ? nearV(b.down) : kCx, kCy - 1);
    line(kBoxW - 1, kCy + 1, b.down ? farV(b.down) : b.up ? nearV(b.up) : kCx, kCy + 1);
  }
  return g;
}

// Shades and blocks as dots and rows of the box cell.
StrokeGlyph MakeBlock(uint8_t code) {
  // A code that the switch does not list would give an empty glyph of the box width.
  StrokeGlyph g;
  g.advance = kBoxW;
  for (int y = 0; y <= kBoxBottom; ++y) {
    for (int x = 0; x < kBoxW; ++x) {
      bool on = false;
      switch (code) {
        // The three shades light 18, 28 and 45 of the cell's 55 points.
        case 176: on = x % 2 == 0 && y % 2 == 0; break;
        case 177: on = (x + y) % 2 == 0; break;
        case 178: on = !(x % 2 == 1 && y % 2 == 1); break;
        case 219: on = true; break;
        // The halves complement each other: 220 has rows 6-10 and 223 rows 0-5, 221 has columns
        // 0-2 and 222 columns 3-4. The centre row and column belong to 223 and 221.
        case 220: on = y > kCy; break;
        case 221: on = x <= kCx; break;
        case 222: on = x > kCx; break;
        case 223: on = y <= kCy; break;
      }
      // Every point is a stroke of its own, which SmallGlyphPixels draws as one pixel.
      if (on) g.strokes.push_back({{x, y}});
    }
  }
  return g;
}

// Holds all 256 glyphs, built once. The order in the constructor matters: the composed letters
// copy their bases, so kGlyphs has to be parsed before them.
struct Table {
  std::array<StrokeGlyph, 256> glyphs;
  Table() {
    // Code 0 is in none of the tables and keeps this blank of a space's width.
    for (auto& g : glyphs) g.advance = 3;
    for (const Def& d : kGlyphs) glyphs[d.code] = {d.advance, Parse(d.strokes)};
    // The 'i' without its dot, used only as a base and not stored under a code.
    StrokeGlyph dotlessI{2, Parse("0508")};
    for (const Composed& c : kComposed) {
      // The reference stays valid while another slot is assigned, as the array never moves its
      // elements.
      const StrokeGlyph& base = c.base == 1 ? dotlessI : glyphs[c.base];
      const bool capital = c.base >= 'A' && c.base <= 'Z';
      glyphs[c.code] = Compose(base, capital, c.accent);
    }
    for (const Box& b : kBoxes) glyphs[b.code] = MakeBox(b);
    for (uint8_t code : {176, 177, 178, 219, 220, 221, 222, 223}) glyphs[code] = MakeBlock(code);
  }
};

// Built at the first call and unchanged afterwards, so references to its glyphs stay good until
// the program ends. The language makes this first construction happen once even with several
// threads.
const Table& Glyphs() {
  static const Table table;
  return table;
}

// At size 4 this returns v unchanged. At size 6, v = 3 gives (18 + 2) / 4 = 5, so 4.5 rounds up.
// The rounding relies on v not being negative, because integer division cuts towards zero.
int Scale(int v, int size) {
  // Round to nearest so that sizes above 4 keep the strokes centred.
  return (v * size + kStrokeDesignSize / 2) / kStrokeDesignSize;
}

// Bresenham's line for any direction, both ends included; equal ends give one pixel. dy is kept
// negative so that one error term serves both axes. From (0,0) to (3,1) it yields (0,0), (1,0),
// (2,1), (3,1).
void LinePixels(int x1, int y1, int x2, int y2, std::vector<std::pair<int, int>>& out) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    out.emplace_back(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    // Taken once before both tests: the first one changes err, and a diagonal step needs both
    // decided from the same value.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

}  // namespace

// An 8-bit code cannot leave the 256 entries, so no range check is needed.
const StrokeGlyph& SmallGlyph(uint8_t code) { return Glyphs().glyphs[code]; }

// Only the points are scaled and the lines are then traced between them, so strokes stay one pixel
// thin at every size. A size below 1 is drawn as 1.
void SmallGlyphPixels(uint8_t code, int size, std::vector<std::pair<int, int>>& out) {
  size = std::max(size, 1);
  // The caller may have gathered other pixels in out already; those before this index are left as
  // they are.
  const size_t first = out.size();
  for (const auto& stroke : SmallGlyph(code).strokes) {
    if (stroke.size() == 1) {
      // A dot has no segment, so the loop below would draw nothing for it.
      out.emplace_back(Scale(stroke[0].first, size), Scale(stroke[0].second, size));
      continue;
    }
    for (size_t i = 1; i < stroke.size(); ++i)
      LinePixels(Scale(stroke[i - 1].first, size), Scale(stroke[i - 1].second, size), Scale(stroke[i].first, size),
                 Scale(stroke[i].second, size), out);
  }
  // Joints and crossings produce a pixel twice, and small sizes let several points fall together.
  // unique drops only adjacent equals, hence the sort, which leaves the new pixels ordered by x,
  // then y.
  std::sort(out.begin() + first, out.end());
  out.erase(std::unique(out.begin() + first, out.end()), out.end());
}

}  // namespace platform::fonts
