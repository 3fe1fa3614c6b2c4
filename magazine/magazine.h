// veltmoor's own logic: start-up and exit, the contents screen, the article
// viewer, printing, the scroll test and the about box.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graph.h"

namespace magazine {

using Text = std::string;  // code page 437 bytes, at most 255

// A length byte and up to N characters in one block, as the tables store them.
// Longer values are cut when stored, so nothing lands past the slot.
template <size_t N>
struct ShortText {
  uint8_t length = 0;
  std::array<char, N> chars{};

  void Assign(std::string_view text) {
    length = static_cast<uint8_t>(text.size() < N ? text.size() : N);
    for (size_t i = 0; i < length; ++i) chars[i] = text[i];
  }
  void Clear() { length = 0; }
  std::string_view View() const { return {chars.data(), length}; }
  Text Str() const { return Text(View()); }
};

using IndexEntry = ShortText<38>;  // one index line, columns 1-38
using LineSlot = ShortText<70>;    // one article line
static_assert(sizeof(IndexEntry) == 39);
static_assert(sizeof(LineSlot) == 71);

constexpr int kIndexCapacity = 150;
constexpr int kLineCapacity = 2000;
constexpr int kShotCapacity = 15;

// The swap files on drive C: behind the boxes over the contents and the
// viewer (about, help), and behind the screen-shot viewer.
constexpr const char* kSwapFile = "C:\\VMCDTMP.TMP";
constexpr const char* kPictureSwapFile = "C:\\VMCDTMP2.TMP";

enum class ContentsResult { View, Exit };

// Everything the magazine keeps for a run; ResetState gives a clean slate.
struct State {
  Text IdentityLine;  // first line of VELTMOOR.CFG
  bool PageScrollOnly = false;

  // Allocated once at start (150 x 39 bytes in one block; 2000 slots of 71
  // bytes, each its own block) and kept for the whole run.
  std::unique_ptr<std::array<IndexEntry, kIndexCapacity>> IndexTable;
  int16_t IndexCount = 0;
  std::vector<std::unique_ptr<LineSlot>> LineStore;

  // Contents screen.
  int16_t TopEntry = 1;
  int16_t SelectedRow = 0;
  int16_t RememberedRow = 0;
  int16_t RememberedTop = 1;
  int16_t ChosenEntry = 0;
  bool ListUpPressed = false, ListDownPressed = false;
  bool ViewRequest = false, ExitRequest = false;

  // Article viewer.
  int16_t LineCount = 0;
  int16_t BottomLine = 0;
  std::array<Text, kShotCapacity> ShotNames;
  bool HasShots = false;
  int16_t LastThumb = -1;
  bool ViewUpPressed = false, ViewDownPressed = false;

  // Scroll-arrow images of SCRLWIN.VGA, in file order.
  std::array<platform::graph::Image, 4> ArrowImages;

  // What the quit handler may clean up.
  bool MarkerCreated = false;
  bool MusicStarted = false;
};
State& S();
void ResetState();

// 1-based access to the tables, as the program numbers them.
IndexEntry& Entry(int k);
LineSlot& Line(int k);

// --- Start-up and exit ---------------------------------------------------------
// The program entry.
void Main();
void PaintWelcomeScreen(const std::function<void()>& afterEachStep = {});
void ShowClosingText();
void AllocateTables();

// --- The issue's files, read apart from the screens ------------------------------
// The first line of VELTMOOR.CFG (the contents window's title).
Text ReadIdentityLine();
// The closing screen's rows: the first 25 lines of NEXT.TXT, each cut to the
// 77 columns the screen shows, and the first DOS error of the reading (0: none).
constexpr int kClosingRows = 25;
constexpr size_t kClosingColumns = 77;
struct ClosingText {
  std::vector<Text> Rows;
  int Error = 0;
};
ClosingText ReadClosingText();

// --- Contents screen -------------------------------------------------------------
enum class Arrow { Up, Down };
void LoadArrowImages();
void DrawArrowButton(int x, int y, Arrow direction, bool pressed);
// The held arrow (toolkit::HeldArrow); a wheel notch makes wheelSteps steps.
bool TrackArrowButton(int x, int y, Arrow direction, bool& shownPressed, int wheelSteps = 1);
void LoadIndex(std::string_view fileName);
// An index file's entries as the table stores them: at most 150 lines of at
// most 38 characters.
std::vector<Text> ReadIndex(std::string_view fileName);
// The section tabs in their order: label and index file.
struct Section {
  const char* Label;
  const char* File;
};
std::vector<Section> Sections();
// What the list shows of an index entry (its first 29 columns).
std::string_view ListedText(std::string_view entry);
ContentsResult RunContentsScreen();
void JumpToLetter(char letter);

// --- Article viewer ----------------------------------------------------------------
void OpenArticle();
// The article an index entry names: columns 31-38 and ".TXT".
Text ArticleFileName(std::string_view entry);
void RunViewer(std::string_view fileName, std::string_view title);
void LoadArticle(std::string_view fileName);
// An article as the viewer loads it, apart from the screen: at most
// mostLines lines (the viewer keeps 2000) of at most 70 characters (line 2
// emptied when it counts screen shots), the screen-shot names, whether lines
// were left over, and the first DOS error of the reading (0: none).
struct ArticleText {
  std::vector<Text> Lines;
  std::array<Text, kShotCapacity> ShotNames;
  bool HasShots = false;
  bool Truncated = false;
  int Error = 0;
};
ArticleText ReadArticle(std::string_view fileName, size_t mostLines = kLineCapacity,
                        const std::function<void()>& afterEachLine = {});
// An article's caption: its first line without the leading markers.
Text ReadCaption(std::string_view fileName);
// How the viewer draws a stored line: a leading "~" asks for the highlight
// colour, a "`" after it for one character every 6 pixels; the rest is the
// text, which printing sends as it is.
struct LineLook {
  bool Highlight = false;
  bool Fixed = false;
  std::string_view Content;
};
LineLook LookOf(std::string_view stored);
void DrawArticleLine(int x, int y, std::string_view text);
// Line 2 of an article names screen shots when it is a whole number.
bool ParseWholeNumber(std::string_view text, int& value);
// An article's first line without its leading markers and blanks.
Text CaptionOf(std::string_view firstLine);

// --- Printing, scroll test, about box -------------------------------------------------
void PrintArticle();
// A line as printed: one leading tilde, then one leading grave accent removed.
Text PrintedLine(std::string_view line);
bool TestBiosScroll();
void ShowAboutBox();

// --- What the host is told ------------------------------------------------------------
// The issue's name from the identity line ("Veltmoor Issue 7 - Winter 1995": "Issue 7").
Text IssueName(std::string_view identity);
// The window title hint: the issue, and the article when one is open.
void HintTitle(std::string_view article = {});
// The --open entry of an article: its file's name without ".TXT".
Text ArticleEntry(std::string_view fileName);
// The open article as printing sends it; the contents list as shown.
std::vector<Text> ArticleCopyLines();
std::vector<Text> ContentsText();

}  // namespace magazine
