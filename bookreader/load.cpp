// LoadBook and the warnings that follow it.
#include <algorithm>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "platform/dos.h"
#include "platform/hints.h"
#include "toolkit/toolkit.h"

namespace bookreader {

namespace {

// Loads a book and reports what had to be left out. LoadBook takes the name from the start
// parameter or the selection dialog, reads the file into the shared State, renews the window title
// and resets the list window. ReportLoadWarnings runs later, once the chapter list and first page
// are drawn, and uses up the flags the load left in the book.
constexpr int kMainX1 = 14, kMainY1 = 33, kMainX2 = 625, kMainY2 = 468;

}  // namespace

void LoadBook() {
  State& s = S();
  Book& book = s.Book;
  auto& tk = toolkit::S();

  ClearBook(book);
  // Choosing and loading the next book show none.
  platform::host::SetEntryHint({});

  Text name;
  // A parameter of 001 gives BOOK.001, while /XT is a switch and leads to the selection.
  if (!s.BookParameter.empty() && toolkit::UpperCase(s.BookParameter) != "/XT")
    name = "BOOK." + toolkit::TrimRight(s.BookParameter);
  else
    name = SelectBook();
  book.BookFileName = Cut(name, 255);

  toolkit::ProgressBox("Loading book...", "", "Please Wait", "");
  toolkit::HidePointer();
  // Used once only: the next load finds it empty and asks for a book.
  s.BookParameter.clear();

  bool failed = false;
  {
    FileLines in(book.BookFileName);
    if (in.Opened()) ReadBook(in, book);
    // Finish is called by hand because the destructor would drop its result.
    failed = !in.Finish();
  }

  toolkit::RestoreBoxArea();
  if (failed) toolkit::MessageBox("Error", "Unknown Error", "Reading file", book.BookFileName);

  toolkit::HidePointer();
  tk.WithCloseBox = true;
  toolkit::RedrawPanelTitle(kMainX1, kMainY1, kMainX2, kMainY2, "Leafmere - " + book.Title);
  platform::host::SetTitleHint("Leafmere - " + toolkit::TrimRight(book.Title));
  tk.WithCloseBox = false;

  s.FirstListed = 1;
  // An empty book gives LastListed 0, so loops over the window do not run.
  s.LastListed = std::min<int16_t>(book.ChapterCount, 20);
}

void ReportLoadWarnings() {
  Book& book = S().Book;
  auto& tk = toolkit::S();

  if (book.TooManyChapters) {
    // Cleared before the box opens, so each warning appears once per load.
    book.TooManyChapters = false;
    toolkit::YesNoCancelBox("Error...", "More chapters are present in", "this book than Leafmere can",
                            "handle.  Only the first 100", "will be used!", "Do you want to continue anyway?");
    if (!tk.DialogResult) toolkit::ShutdownDesktop();
  }
  for (int n = 1; n <= book.ChapterCount; ++n) {
    if (!book.Cut(n)) continue;
    book.ChapterCut[static_cast<size_t>(n - 1)] = false;
    toolkit::YesNoCancelBox("Error...", "Chapter: " + toolkit::TrimRight(book.At(n).Heading),
                            "Exceeds available screen space!", "Only the first 40 lines will be", "displayed!",
                            "Do you want to continue anyway?");
    if (!tk.DialogResult) toolkit::ShutdownDesktop();
  }
}

}  // namespace bookreader
