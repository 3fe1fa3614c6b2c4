// Where the chapter list takes the clicks: the same places a user presses
// (tests/bookreader/leafmere_session.h presses them too).
#include "open/open_entry.h"

#include <vector>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "open/steps.h"
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace opening {

namespace {

// The book reader's chapter list.
constexpr int kHeadingRows = 20;
constexpr int kHeadingX = 500;
// Row 1 is clicked at y = 55, row 20 at y = 454.
int HeadingY(int row) { return 47 + 21 * (row - 1) + 8; }

}  // namespace

// Takes "001" or "001:3" and returns an empty string on success, otherwise the reason. Chapter 0
// means that none was asked for.
std::string OpenBook(platform::HostSettings& settings, const std::string& entry) {
  const size_t colon = entry.find(':');
  const std::string extension = entry.substr(0, colon);
  int chapter = 0;
  if (colon != std::string::npos) {
    const std::string number = entry.substr(colon + 1);
    // At most three characters, all digits, so stoi below can neither throw nor overflow.
    if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
      return "expected BOOK:CHAPTER with a chapter number, as in 001:3";
    chapter = std::stoi(number);
  }
  if (extension.empty() || extension.size() > 3 || extension.find_first_of("./\\ ") != std::string::npos)
    return "expected the extension of a book, as in 001 for BOOK.001";
  // Naming a book alone needs no clicks, so the pointer matters only with a chapter.
  if (chapter > 0)
    if (std::string why = CheckPointer(settings); !why.empty()) return why;
  bool found = false;
  int chapters = 0;
  const bool read = ReadOnMachine(settings, [&] {
    for (const bookreader::BookEntry& b : bookreader::ScanBooks()) {
      if (!platform::SameIgnoringCase(b.FileName, "BOOK." + extension)) continue;
      found = true;
      bookreader::Book book;
      bookreader::AllocateChapters(book);
      bookreader::FileLines in(b.FileName);
      // A book that does not open keeps the chapter count it had after AllocateChapters; Finish is
      // called either way.
      if (in.Opened()) bookreader::ReadBook(in, book);
      in.Finish();
      chapters = book.ChapterCount;
      break;
    }
  });
  if (!read) return "the books cannot be read";
  if (!found) return "there is no BOOK." + extension;
  // The second half refuses "001:0", while a plain "001" passes with chapter 0.
  if (chapter > chapters || (colon != std::string::npos && chapter < 1))
    return "BOOK." + extension + " has " + std::to_string(chapters) + " chapters, not " + std::to_string(chapter);

  std::vector<HostStep> steps;
  if (chapter > 0) {
    int first = 1;
    if (chapter > kHeadingRows) {
      if (!settings.wheel)
        return "without the mouse wheel the chapter list cannot be scrolled to chapter " + std::to_string(chapter);
      // Chapter 25 gives first = 6 after 5 notches and is clicked on row 20, the bottom one.
      first = chapter - kHeadingRows + 1;
      Wheel(steps, first - 1);
    }
    Click(steps, kHeadingX, HeadingY(chapter - first + 1));
  }
  // The book is named as "leafmere 001" names it: the first DOS parameter,
  // before a /XT that was given.
  auto& params = settings.dosParams;
  // A book named earlier is replaced, but a leading switch stays: "002 /XT" becomes "001 /XT", and
  // "/XT" alone becomes "001 /XT".
  if (!params.empty() && !params.front().empty() && params.front()[0] != '/') params.erase(params.begin());
  params.insert(params.begin(), extension);
  // Without a chapter the steps are empty, which also clears any steps set before.
  settings.openSteps = std::move(steps);
  return {};
}

}  // namespace opening
