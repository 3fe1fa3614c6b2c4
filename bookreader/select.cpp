// The book selection: every "book.*" file but backups, listed by title.
#include <algorithm>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/hints.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace gr = platform::graph;
namespace dos = platform::dos;

namespace {

// The dialog, as drawn and tested.
constexpr int kSaveX1 = 200, kSaveY1 = 160, kSaveX2 = 440, kSaveY2 = 330;
constexpr int kRows = 9;
constexpr int kRowX = 225;
constexpr int RowY(int r) { return 195 + 10 * r; }  // rows 1..9 at y 205..285
constexpr int kUpX = 395, kUpY = 202, kDownX = 395, kDownY = 284;
// The strip that scrolls, and where a press picks a row.
constexpr int kListX1 = 220, kListY1 = 205, kListX2 = 390, kListY2 = 294;
// One pixel higher and lower than the rows, which cover y 205 to 294; a press on such an edge
// pixel matches no row.
constexpr int kPickX1 = 225, kPickX2 = 390, kPickY1 = 204, kPickY2 = 295;

// Compares the bytes as unsigned, so characters above 127 sort after the ASCII ones even where
// char is signed. Capitals come before small letters, and an empty title comes first.
bool TitleBefore(const BookEntry& a, const BookEntry& b) {
  return std::lexicographical_compare(
      a.Title.begin(), a.Title.end(), b.Title.begin(), b.Title.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// Draws no background, so the same title can be written over itself in another colour, while a
// different title needs a cleared row.
void WriteTitle(const BookEntry& entry, int y, int colour) {
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
  gr::SetColour(colour);
  gr::OutTextXY(kRowX, y, entry.Title);
}

// As ShutdownDesktop, but the host learns that the program could not work:
// with no book to read, an end with status 0 would report a failure as success.
[[noreturn]] void EndWithoutBooks() {
  toolkit::HidePointer();
  gr::CloseGraphics();
  platform::con::TextMode25();
  platform::con::ClearScreen();
  platform::Halt(0, 1);
}

}  // namespace

Text ReadBookTitle(LineSource& in) { return Cut(in.ReadLine(), kTitleLength); }

// The stable sort keeps books with equal titles, blank ones included, in the order they were
// found.
void SortBooks(std::vector<BookEntry>& books) { std::stable_sort(books.begin(), books.end(), TitleBefore); }

std::vector<BookEntry> ScanBooks() {
  std::vector<BookEntry> books;
  // A new list starts with neither arrow held, whatever the last selection left behind.
  S().SelectUpHeld = S().SelectDownHeld = false;
  dos::SearchRec rec;
  // The limit counts only books taken into the list, since backups are skipped before they are
  // added.
  for (int found = dos::FindFirst("book.*", dos::attr::Archive, rec); found == 0 && books.size() < kMaxBooks;
       found = dos::FindNext(rec)) {
    // The extension starts after the first dot; a name without one has an empty extension and is
    // kept.
    size_t dot = rec.name.find('.');
    Text extension = dot == Text::npos ? Text() : rec.name.substr(dot + 1);
    if (toolkit::UpperCase(extension) == "BAK") continue;
    BookEntry entry;
    {
      FileLines in(rec.name);
      if (in.Opened()) entry.Title = ReadBookTitle(in);
      // A file that cannot be read stays in the list and can still be chosen, but with a blank
      // title.
      if (!in.Finish()) entry.Title.clear();
    }
    entry.FileName = rec.name;
    books.push_back(std::move(entry));
  }
  SortBooks(books);
  return books;
}

// Moves the picture of the list by step pixels and leaves a white strip for the caller to write
// the new row in. Direction 1 moves the rows up: with y 205 to 294 and step 10, the part from 215
// is captured, 285 to 294 is cleared and the picture is put back at 205. Any other direction moves
// them down.
void ScrollListRows(int x1, int y1, int x2, int y2, int direction, int step) {
  toolkit::HidePointer();
  gr::SetFillColour(15);
  if (direction == 1) {
    // The capture has to come before the bar, which paints over part of the same area.
    gr::Image picture = gr::CaptureImage(x1, y1 + step, x2, y2);
    gr::Bar(x1, y2 - step + 1, x2, y2);
    gr::PutImage(x1, y1, picture, gr::PutMode::Copy);
  } else {
    gr::Image picture = gr::CaptureImage(x1, y1, x2, y2 - step);
    gr::Bar(x1, y1, x2, y1 + step - 1);
    gr::PutImage(x1, y1 + step, picture, gr::PutMode::Copy);
  }
  gr::SetFillColour(7);
  toolkit::ShowPointer();
}

Text SelectBook() {
  auto& tk = toolkit::S();

  toolkit::HidePointer();
  std::vector<BookEntry> books = ScanBooks();
  const int count = static_cast<int>(books.size());

  if (count == 0) {
    toolkit::MessageBox("No Books...", "There are no", "books in this", "directory!");
    EndWithoutBooks();
  }
  // A single book is opened without asking.
  if (count == 1) return books[0].FileName;
  // The callback refers to the local list. The scope is declared after books and so ends before
  // the list is destroyed.
  platform::host::CopyScope copy("the book list", [&books] {
    std::vector<Text> titles;
    titles.reserve(books.size());
    for (const BookEntry& b : books) titles.push_back(b.Title);
    return titles;
  });

  toolkit::HidePointer();
  tk.SavedAreaSize = static_cast<uint16_t>(gr::ImageSize(kSaveX1, kSaveY1, kSaveX2, kSaveY2));
  tk.SavedArea = gr::CaptureImage(kSaveX1, kSaveY1, kSaveX2, kSaveY2);

  tk.WithCloseBox = false;
  toolkit::DrawPanel(213, 193, 417, 307, "Select book...");
  toolkit::HidePointer();
  gr::SetFillColour(15);
  gr::Bar(219, 201, 393, 299);
  toolkit::SunkenBevel(217, 199, 412, 301);
  gr::SetColour(0);
  gr::Rectangle(394, 217, 410, 283);
  toolkit::RaisedBevel(395, 218, 409, 282);
  DrawScrollArrow(kUpX, kUpY, true, true);
  DrawScrollArrow(kDownX, kDownY, false, true);

  toolkit::HidePointer();
  // top and bottom are the first and last listed books, counted from 1. With fewer than nine books
  // bottom - top stays below 8, and the arrows then move nothing.
  int top = 1, bottom = std::min(count, kRows);
  for (int r = 1; r <= bottom; ++r) WriteTitle(books[static_cast<size_t>(r - 1)], RowY(r), 8);
  toolkit::ShowPointer();

  auto entryAt = [&](int n) -> const BookEntry& { return books[static_cast<size_t>(n - 1)]; };
  int chosenRow = 0;
  Text chosen;
  bool& upHeld = S().SelectUpHeld;
  bool& downHeld = S().SelectDownHeld;
  while (chosen.empty()) {
    // The choice is made on the press, not the release.
    toolkit::PollInput();
    if (tk.PointerX >= kPickX1 && tk.PointerX <= kPickX2 && tk.PointerY >= kPickY1 && tk.PointerY <= kPickY2) {
      toolkit::ReadButtons();
      if (tk.LeftButton) {
        int row = 0;
        for (int r = 1; r <= kRows; ++r)
          if (RowY(r) <= tk.PointerY && tk.PointerY < RowY(r) + 10) row = r;
        // Rows below the last title are refused: with four books, a press on row 6 gives 1 + 6 - 1
        // = 6, which is above 4.
        if (row != 0 && row != chosenRow && top + row - 1 <= bottom) {
          toolkit::HidePointer();
          chosenRow = row;
          chosen = entryAt(top + row - 1).FileName;
          // The chosen title turns light red, and the short delay lets it be seen before the
          // dialog goes.
          WriteTitle(entryAt(top + row - 1), RowY(row), 12);
          platform::con::Delay(50);
          toolkit::ShowPointer();
        }
      }
    }
    if (!chosen.empty()) break;

    CheckScrollArrow(kUpX, kUpY, true, upHeld);
    // Needs a full window that is not at the top yet. The indices move first, so entryAt(top) is
    // already the title that comes into view.
    if (tk.ButtonClicked && bottom - top == kRows - 1 && top >= 2) {
      --top;
      --bottom;
      ScrollListRows(kListX1, kListY1, kListX2, kListY2, 0, 10);
      // ScrollListRows showed the pointer again, so it is hidden before the title is written.
      toolkit::HidePointer();
      WriteTitle(entryAt(top), RowY(1), 8);
      toolkit::ShowPointer();
    }
    CheckScrollArrow(kDownX, kDownY, false, downHeld);
    // With 12 books the last step goes from 3..11 to 4..12; then bottom equals count and the list
    // stays.
    if (tk.ButtonClicked && bottom - top == kRows - 1 && bottom < count) {
      ++top;
      ++bottom;
      ScrollListRows(kListX1, kListY1, kListX2, kListY2, 1, 10);
      toolkit::HidePointer();
      WriteTitle(entryAt(bottom), RowY(kRows), 8);
      toolkit::ShowPointer();
    }
  }

  toolkit::HidePointer();
  gr::PutImage(kSaveX1, kSaveY1, tk.SavedArea, gr::PutMode::Copy);
  // Frees the picture's memory as well, which clear alone would keep.
  tk.SavedArea.clear();
  tk.SavedArea.shrink_to_fit();
  toolkit::ShowPointer();
  return chosen;
}

}  // namespace bookreader
