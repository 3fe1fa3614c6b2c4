// Helpers for leafmere's scenario tests: a data directory of books, a
// session running the program on it, and what the reader sees where.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bookreader/bookreader.h"
#include "platform/graph.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "toolkit/toolkit.h"

namespace leaftest {

namespace fs = std::filesystem;
namespace gr = platform::graph;
using platform::headless::Options;
using platform::headless::Session;
using Lines = std::vector<std::string>;

class BookDir {
 public:
  BookDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("leafmere-books-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~BookDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  BookDir(const BookDir&) = delete;
  BookDir& operator=(const BookDir&) = delete;

  const fs::path& path() const { return path_; }
  void Bytes(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
  }
  // Lines ended by CR LF, as DOS writes them.
  void Book(const std::string& name, const Lines& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    Bytes(name, text);
  }

 private:
  fs::path path_;
};

// A book with the given title and one short line per chapter.
inline Lines Chapters(const std::string& title, int count) {
  Lines lines{title};
  for (int n = 1; n <= count; ++n) {
    lines.push_back("@Chapter " + std::to_string(n));
    lines.push_back("Text of chapter " + std::to_string(n) + ".");
  }
  return lines;
}

inline std::unique_ptr<Session> Start(const BookDir& dir, std::vector<std::string> params = {},
                                      std::vector<std::string> hostArgs = {}) {
  Options o;
  o.dir = dir.path();
  o.params = std::move(params);
  o.hostArgs = std::move(hostArgs);
  o.programName = "leafmere";
  auto s = std::make_unique<Session>(std::move(o), bookreader::Main);
  EXPECT_TRUE(s->WaitIdle());
  return s;
}

// --- Input ---------------------------------------------------------------------------
// Each input is followed by the harness's wait until idle, which lets every
// control of the main loop see it (platform/headless/harness.h).
inline void Click(Session& s, int x, int y) {
  s.MoveTo(x, y);
  s.Press();
  s.WaitIdle();
  s.Release();
  s.WaitIdle();
}
inline void Tap(Session& s, uint8_t key) {
  s.Key(key);
  s.WaitIdle();
}
inline void TapExtended(Session& s, uint8_t scan) {
  s.ExtendedKey(scan);
  s.WaitIdle();
}
inline void Type(Session& s, const std::string& keys) {
  for (char c : keys) Tap(s, static_cast<uint8_t>(c));
}

// --- Where things are drawn --------------------------------------------------------

inline int Width8(const std::string& text) { return 8 * static_cast<int>(text.size()); }

// The main window's title bar (close box: centred on x 329).
inline bool TitleBarShows(const Session& s, const std::string& title) {
  return s.TextAt(329 - Width8(title) / 2, 14, title, gr::DefaultFont, 1, 15);
}
// A text line of a toolkit box, centred on x 315.
inline bool BoxLineShows(const Session& s, int y, const std::string& text) {
  return s.TextAt(315 - 4 * static_cast<int>(text.size()), y, text, gr::DefaultFont, 1, 15);
}
// The title of a box whose panel client area starts at (x1, y1) and ends at x2.
inline bool PanelTitleShows(const Session& s, int x1, int y1, int x2, bool closeBox, const std::string& title) {
  int left = closeBox ? x1 + 15 : x1 - 4;
  int centre = left + ((x2 + 4) - left) / 2;
  return s.TextAt(centre - Width8(title) / 2, y1 - 19, title, gr::DefaultFont, 1, 15);
}
inline bool MessageBoxUp(const Session& s, const std::string& title) {
  return PanelTitleShows(s, 213, 203, 417, true, title);
}
inline bool QuestionUp(const Session& s, const std::string& title) {
  return PanelTitleShows(s, 181, 203, 449, true, title);
}
inline bool SelectionUp(const Session& s) { return PanelTitleShows(s, 213, 193, 417, false, "Select book..."); }
// Row r (1..9) of the book selection.
inline bool SelectionRowShows(const Session& s, int r, const std::string& title, int colour = 8) {
  return s.TextAt(225, 195 + 10 * r, title, gr::DefaultFont, 1, colour);
}
inline int SelectionRowY(int r) { return 195 + 10 * r + 4; }

// Chapter page line k (1..40); normal lines are drawn in entry 13, highlighted in 3.
inline bool PageLineShows(const Session& s, int k, const std::string& text, int colour = 13) {
  return s.TextAt(35, 34 + 9 * k, text, gr::SmallFont, 4, colour);
}
// The heading button at list row r (1..20).
inline int HeadingY(int r) { return 47 + 21 * (r - 1); }
inline std::string Padded(std::string heading) {
  heading.resize(20, ' ');
  return heading;
}
inline bool HeadingShows(const Session& s, int r, const std::string& heading) {
  return s.TextAt(439, HeadingY(r) + 5, Padded(heading), gr::DefaultFont, 1, 8);
}
inline void ClickHeading(Session& s, int r) { Click(s, 500, HeadingY(r) + 8); }

// The pixels of a rectangle are all of one colour.
inline bool AllOf(const Session& s, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (s.Pixel(x, y) != colour) return false;
  return true;
}
inline bool PageBlank(const Session& s) { return AllOf(s, 23, 38, 402, 414, 15); }

// Icon tiles and the About button.
constexpr int kPrintX = 25, kCalcX = 73, kBookX = 121, kHelpX = 169, kQuitX = 217, kTileY = 425;
inline void ClickTile(Session& s, int x) { Click(s, x + 16, kTileY + 16); }

inline fs::path ScreenPath(const std::string& name) {
  return platform::headless::ScreenDumpDir() / ("leafmere-" + name + ".png");
}

}  // namespace leaftest
