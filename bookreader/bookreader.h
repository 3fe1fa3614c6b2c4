// leafmere, the book reader: start-up and main loop, loading and choosing
// books, the chapter list and page, help, about, printing, the calculator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bookreader/book.h"
#include "bookreader/calculator.h"

namespace bookreader {

// The program's entry (run by platform::HostMain or the test harness).
void Main();

// --- Program-wide state --------------------------------------------------------
struct State {
  bookreader::Book Book;
  Text BookParameter;  // first command-line parameter, for the first load only
  int16_t CurrentChapter = 1;
  int16_t FirstListed = 1, LastListed = 0;
  bool ListUpHeld = false, ListDownHeld = false;      // the chapter list's arrows
  bool SelectUpHeld = false, SelectDownHeld = false;  // the book selection's arrows
  Calculator Calc;                                    // fresh at every opening of the calculator
};
State& S();
// A clean slate for a new run (the chapter records are allocated again by Main).
void ResetState();

// --- Start-up and main loop ----------------------------------------------------
void ShowStartScreen();
[[noreturn]] void RunMainLoop();

// --- Loading -------------------------------------------------------------------
void LoadBook();
void ReportLoadWarnings();

// --- Book selection ------------------------------------------------------------
struct BookEntry {
  Text Title;     // first line of the file, at most 20 characters
  Text FileName;  // the DOS name as found
};
constexpr size_t kMaxBooks = 50;
// Finds "book.*" (not BAK), at most 50, sorted by title.
std::vector<BookEntry> ScanBooks();
// Stable sort by title, byte by byte; a title that begins another comes first.
void SortBooks(std::vector<BookEntry>& books);
// The title of a book file: its first line cut to 20 characters.
Text ReadBookTitle(LineSource& in);
Text SelectBook();
void ScrollListRows(int x1, int y1, int x2, int y2, int direction, int step);

// --- Chapter list, page, help and about ------------------------------------------
void SetUpChapterList();
void PollChapterList();
void ShowChapter(int n);
void RepaintHeadingFaces();
void CheckHeadingButton(int x, int y, std::string_view label);
void DrawScrollArrow(int x, int y, bool up, bool raised);
void CheckScrollArrow(int x, int y, bool up, bool& held);
void ShowHelp();
void ShowAbout();

// --- Printing ------------------------------------------------------------------
void PrintTopic();
// A chapter line as printed: a leading tilde (the highlight) removed.
Text PrintedLine(std::string_view line);

// --- What the host is told -------------------------------------------------------
// The shown chapter as printing sends it.
std::vector<Text> ChapterText();
// The --open entry of chapter n of the book loaded ("001:3"; the book alone
// when it has no such chapter, none when its name is not BOOK.EXT).
Text ChapterEntry(int n);

// --- Calculator ----------------------------------------------------------------
void RunCalculator();
void ShowCalculatorDisplay();

}  // namespace bookreader
