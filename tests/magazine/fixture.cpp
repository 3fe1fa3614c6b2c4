/*
 * Writes small magazine issues to disk, runs a program on them in a headless session, works it by
 * pointer and keys, and reads the screen back. A test changes an issue's files first and then
 * starts the session; the directory goes away with the Issue, so the Issue should outlive the
 * session. The input helpers return only when the program is idle, so a check that follows sees a
 * settled screen. Saved images are encoded and decoded in one planar layout, which lets file bytes
 * be compared with drawn pixels. The row and box checks rest on fixed screen positions and must
 * change with the layout.
 */
#include "fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "magazine/magazine.h"

namespace magtest {

// Takes capitals A to Z only. Buttons are 20 apart and the 8s move the point inside: A gives 172 +
// 20 + 8 = 200 at y 159, and Z, the thirteenth of its row, gives 440 at y 179.
Point LetterPoint(char letter) {
  int i = letter <= 'M' ? letter - 'A' + 1 : letter - 'N' + 1;
  int y = letter <= 'M' ? 151 : 171;
  return {172 + 20 * i + 8, y + 8};
}

std::string IndexLine(const std::string& title, const std::string& file) {
  std::string line = title;
  // Pads a short title and cuts a long one, so the file name always starts in column 31.
  line.resize(29, ' ');
  line += ' ';
  return line + file;
}

std::string SavedImage15(const std::vector<std::string>& art) {
  // Width and height less one, low byte first: 14 stands for 15.
  std::string out = {14, 0, 14, 0};
  for (int y = 0; y < 15; ++y) {
    // Each row is stored plane by plane, plane 3 first, two bytes to a plane. Pixel 0 is the top
    // bit of the first byte, and the lowest bit of the second stays 0, as there are only 15
    // pixels.
    for (int plane = 3; plane >= 0; --plane) {
      uint16_t bits = 0;
      for (int x = 0; x < 15; ++x) {
        char c = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
        int colour = c == '#' ? 15 : c == '.' ? 0 : std::stoi(std::string(1, c), nullptr, 16);
        if (colour & (1 << plane)) bits |= static_cast<uint16_t>(0x8000 >> x);
      }
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits & 0xFF);
    }
  }
  // Two closing bytes bring the image to 4 + 15 * 8 + 2 = 126 bytes.
  out += std::string(2, '\0');
  return out;
}

const std::vector<std::vector<std::string>>& ArrowArt() {
  // Up pressed, up normal, down pressed, down normal: a triangle on grey,
  // the pressed ones darker so a test can tell them apart.
  static const std::vector<std::vector<std::string>> art = [] {
    std::vector<std::vector<std::string>> all;
    for (int k = 0; k < 4; ++k) {
      bool up = k < 2, pressed = k % 2 == 0;
      std::vector<std::string> rows;
      for (int y = 0; y < 15; ++y) {
        std::string row;
        for (int x = 0; x < 15; ++x) {
          // Rows from the tip: the triangle is 2 * depth + 1 wide. The up arrow has its tip at y 3
          // and its full 15 pixels at y 10; the down arrow has them at y 11 and y 4.
          int depth = up ? y - 3 : 11 - y;
          bool inside = depth >= 0 && depth <= 7 && x >= 7 - depth && x <= 7 + depth;
          row += inside ? '.' : pressed ? '8' : '7';
        }
        rows.push_back(row);
      }
      all.push_back(rows);
    }
    return all;
  }();
  return art;
}

int ImagePixel(const platform::graph::Image& image, int x, int y) {
  // Reads SavedImage15's layout for other widths too. For pixel (9, 1) of a 15-wide image the
  // stride is 2 and the row starts at byte 12; plane 3's bit is in byte 13 under the mask 0x40.
  // Nothing is checked against the buffer, so the point must lie in the image.
  int w = image[0] + image[1] * 256 + 1;
  int stride = (w + 7) / 8;
  size_t row = 4 + static_cast<size_t>(y) * 4 * stride;
  int colour = 0;
  for (int plane = 3; plane >= 0; --plane) {
    uint8_t byte = image[row + static_cast<size_t>(3 - plane) * stride + x / 8];
    if (byte & (0x80 >> (x % 8))) colour |= 1 << plane;
  }
  return colour;
}

namespace {

// A valid 4-channel module with one empty pattern.
std::string TinyModule() {
  // All zero apart from the fields set below, so the order list names pattern 0, the one pattern
  // stored.
  std::string mod(1084 + 1024, '\0');
  mod.replace(0, 8, "tinytune");
  mod[950] = 1;  // song length
  mod[951] = 127;
  mod.replace(1080, 4, "M.K.");
  return mod;
}

fs::path MakeTemp() {
  std::string templ = (fs::temp_directory_path() / "veltmoor-test-XXXXXX").string();
  // mkdtemp writes the final name into its argument, so it gets a writable copy with its own
  // terminator.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return fs::path(buf.data());
}

}  // namespace

// Only ART1 to ART3 have a text file. A test that lists more entries gets names without an article
// behind them.
Issue::Issue() : dir_(MakeTemp()) {
  Write("TINY.MOD", TinyModule());
  Index("ARTICLES.VMX", 3, [](int k) { return "Article " + std::to_string(k); });
  Index("REVIEWS.VMX", 2, [](int k) { return "Review " + std::to_string(k); });
  Index("CHEATS.VMX", 1, [](int k) { return "Cheat " + std::to_string(k); });
  Index("H&T.VMX", 1, [](int k) { return "Tip " + std::to_string(k); });
  WriteLines("NEXT.TXT", {"See you next issue."});
  std::string arrows;
  for (const auto& art : ArrowArt()) arrows += SavedImage15(art);
  Write("SCRLWIN.VGA", arrows);
  WriteLines("VELTMOOR.CFG", {"Veltmoor Issue 7"});
  for (int k = 1; k <= 3; ++k)
    WriteLines("ART" + std::to_string(k) + ".TXT", {"Article " + std::to_string(k), "Text of article."});
}

Issue::~Issue() {
  // With an error code the removal does not throw, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Issue::Write(const std::string& name, const std::string& bytes) const {
  // Replaces a file of that name, which is how tests alter the defaults. Binary mode keeps the CR
  // LF pairs as given.
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

void Issue::WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  Write(name, bytes);
}

void Issue::Remove(const std::string& name) const {
  std::error_code ec;
  fs::remove(dir_ / name, ec);
}

bool Issue::Has(const std::string& name) const { return fs::exists(dir_ / name); }

// A missing file also reads as an empty string; Has tells the two apart.
std::string Issue::Read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Issue::Index(const std::string& name, int count, const std::function<std::string(int)>& title) const {
  std::vector<std::string> lines;
  // Entry k names file ARTk whatever the section, so the reviews and tips point to the article
  // files too.
  for (int k = 1; k <= count; ++k) lines.push_back(IndexLine(title(k), "ART" + std::to_string(k)));
  WriteLines(name, lines);
}

void Issue::Article(const std::string& file, const std::vector<std::string>& lines) const {
  WriteLines(file + ".TXT", lines);
  // Replaces the whole index, so this article is its only entry.
  WriteLines("ARTICLES.VMX", {IndexLine("The article", file)});
}

std::unique_ptr<Session> StartEntry(const Issue& issue, std::function<void()> entry,
                                    std::vector<std::string> hostArgs) {
  platform::headless::Options o;
  o.dir = issue.dir();
  o.programName = "veltmoor";
  // Put in front, so a test's own arguments come after it.
  hostArgs.insert(hostArgs.begin(), "--audio=none");
  o.hostArgs = std::move(hostArgs);
  auto s = std::make_unique<Session>(std::move(o), std::move(entry));
  return s;
}

std::unique_ptr<Session> Start(const Issue& issue, std::vector<std::string> hostArgs) {
  auto s = StartEntry(issue, magazine::Main, std::move(hostArgs));
  s->WaitIdle();
  return s;
}

// The program settles after each step, so it meets the move, the press and the release as three
// separate states.
void Click(Session& s, Point p) {
  s.MoveTo(p.x, p.y);
  s.WaitIdle();
  s.Press();
  s.WaitIdle();
  s.Release();
  s.WaitIdle();
}

void Hold(Session& s, Point p, uint64_t ms) {
  s.MoveTo(p.x, p.y);
  s.WaitIdle();
  s.Press();
  s.RunFor(ms);
  s.WaitIdle();
  s.Release();
  s.WaitIdle();
}

void Key(Session& s, uint8_t character) {
  s.Key(character);
  s.WaitIdle();
}

void ExtendedKey(Session& s, uint8_t scan) {
  s.ExtendedKey(scan);
  s.WaitIdle();
}

void Type(Session& s, const std::string& text) {
  for (char c : text) Key(s, static_cast<uint8_t>(c));
}

std::vector<uint8_t> Screen(Session& s) {
  // Row by row, so pixel (x, y) is at y * 640 + x.
  std::vector<uint8_t> out;
  out.reserve(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) out.push_back(static_cast<uint8_t>(s.Pixel(x, y)));
  return out;
}

void Snapshot(Session& s, const std::string& name) {
  const char* dir = std::getenv("ORS_SCREEN_DIR");
  if (dir && *dir) s.SavePng(fs::path(dir) / (name + ".png"));
}

bool RowShows(Session& s, int r, const std::string& text) { return s.TextAt(195, 201 + 10 * (r - 1), text, 0, 1, 0); }

bool AnyHighlight(Session& s) {
  // The columns end at 432, short of the arrow pictures that start at 434.
  for (int y = 196; y <= 302; ++y)
    for (int x = 192; x <= 432; ++x)
      if (s.Pixel(x, y) == 14) return true;
  return false;
}

bool BoxLine(Session& s, int y, const std::string& text) {
  // A character is 8 wide, so 4 for each is half the text: the 14 of "Quit Veltmoor?" start at 315
  // - 56 = 259.
  return s.TextAt(315 - 4 * static_cast<int>(text.size()), y, text, 0, 1, 15);
}

}  // namespace magtest
