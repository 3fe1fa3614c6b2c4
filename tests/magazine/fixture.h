// Small magazine issues written by the tests, and a session on one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/headless/harness.h"

namespace magtest {

namespace fs = std::filesystem;
using platform::headless::Session;

// Screen places the tests press.
struct Point {
  int x, y;
};
constexpr Point kViewIcon{320, 328};
constexpr Point kExitIcon{225, 418};
constexpr Point kAboutIcon{416, 418};
constexpr Point kContentsClose{186, 101};
constexpr Point kListUp{441, 204};
constexpr Point kListDown{441, 294};
constexpr Point kConfirmOk{270, 288};
constexpr Point kConfirmCancel{330, 288};
constexpr Point kMessageOk{300, 288};
constexpr Point kYes{245, 288};
constexpr Point kNo{295, 288};
constexpr Point kViewerClose{85, 53};
constexpr Point kGoBack{115, 380};
constexpr Point kPrintIcon{185, 380};
constexpr Point kPlayIcon{255, 380};
constexpr Point kViewerUp{544, 85};
constexpr Point kViewerDown{544, 339};
constexpr Point kAboutGoBack{437, 344};
inline Point ListRow(int r) { return {300, 204 + 10 * (r - 1)}; }
inline Point TabPoint(int i) { return {220 + 66 * (i - 1), 133}; }
// Letter buttons: A-M on the first row, N-Z on the second.
Point LetterPoint(char letter);

// One index line: the title in columns 1-29, a blank, the file name in 31-38.
std::string IndexLine(const std::string& title, const std::string& file);

// A 15x15 arrow picture in the saved-image form; art rows use '#' for
// colour 15, '.' for colour 0 and the hex digits for other colours.
std::string SavedImage15(const std::vector<std::string>& art);
// Art of the four arrows, in SCRLWIN.VGA's order.
const std::vector<std::vector<std::string>>& ArrowArt();
// Colour of (x, y) in a saved image.
int ImagePixel(const platform::graph::Image& image, int x, int y);

// A magazine issue in a fresh temporary directory with every essential file.
class Issue {
 public:
  Issue();
  ~Issue();
  Issue(const Issue&) = delete;
  Issue& operator=(const Issue&) = delete;

  const fs::path& dir() const { return dir_; }
  void Write(const std::string& name, const std::string& bytes) const;
  // Lines ended by CR LF.
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) const;
  void Remove(const std::string& name) const;
  bool Has(const std::string& name) const;
  std::string Read(const std::string& name) const;
  // An index file of count entries titled by the function.
  void Index(const std::string& name, int count, const std::function<std::string(int)>& title) const;
  // An article with the given lines, listed as entry 1 of ARTICLES.VMX.
  void Article(const std::string& file, const std::vector<std::string>& lines) const;

 private:
  fs::path dir_;
};

// Starts veltmoor on the issue and waits until it settles.
std::unique_ptr<Session> Start(const Issue& issue, std::vector<std::string> hostArgs = {});
// Starts a custom entry (a test's own program) on the issue.
std::unique_ptr<Session> StartEntry(const Issue& issue, std::function<void()> entry,
                                    std::vector<std::string> hostArgs = {});

void Click(Session& s, Point p);
// Holds the button down at p for ms of emulated time (an arrow held).
void Hold(Session& s, Point p, uint64_t ms = 1000);
void Key(Session& s, uint8_t character);
void ExtendedKey(Session& s, uint8_t scan);
void Type(Session& s, const std::string& text);
// Every palette index of the 640x480 screen.
std::vector<uint8_t> Screen(Session& s);
// Saves a PNG for people to look at when ORS_SCREEN_DIR is set.
void Snapshot(Session& s, const std::string& name);

// The list row r holds exactly this text (8x8 font, colour 0).
bool RowShows(Session& s, int r, const std::string& text);
// Some pixel of the list area is yellow (a highlighted row).
bool AnyHighlight(Session& s);
// Text of a box line centred on x 315 (drawn white over its shadow).
bool BoxLine(Session& s, int y, const std::string& text);

}  // namespace magtest
