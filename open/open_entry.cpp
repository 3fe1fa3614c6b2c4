// Where the programs' screens take the clicks: the same places a user
// presses (tests/magazine/fixture.h and tests/bookreader/leafmere_session.h
// press them too).
#include "open/open_entry.h"

#include <functional>
#include <new>
#include <vector>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "magazine/magazine.h"
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace opening {

namespace {

using platform::HostStep;
using Kind = platform::HostStep::Kind;

class QuietBackend final : public platform::Backend {
 public:
  void Sync(platform::Machine&, platform::Wait) override {}
};

// Runs the reading on a machine of its own over the same data location; a
// run-time error of the reader is a file that cannot be read.
bool ReadOnMachine(const platform::HostSettings& settings, const std::function<void()>& read) {
  // Starts from default settings and copies just the data location, so the user's other options
  // have no effect on this reading.
  platform::HostSettings s;
  s.printer = "none";
  s.speed = "max";
  s.data = settings.data;
  QuietBackend backend;
  platform::Machine m(std::move(s), &backend);
  m.programName = "open";
  bool ok = true;
  // Both exceptions are caught inside the run and become false. Whatever read had stored by then
  // stays in the caller's variables, so callers check the result first.
  platform::RunProgram(m, [&] {
    try {
      read();
    } catch (const platform::ProgramEnd&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  });
  return ok;
}

void Click(std::vector<HostStep>& steps, int x, int y) {
  steps.push_back({Kind::Move, x, y});
  steps.push_back({Kind::Press, x, y});
  steps.push_back({Kind::Release, x, y});
}

// Notches a driver can hold at once are few; larger turns go in parts.
void Wheel(std::vector<HostStep>& steps, int notches) {
  for (; notches > 0; notches -= 100) steps.push_back({Kind::Wheel, 0, 0, std::min(notches, 100)});
}

std::string CheckPointer(const platform::HostSettings& settings) {
  return settings.noMouse ? "reaching an entry takes the mouse driver (without --no-mouse)" : "";
}

// The contents screen.
constexpr int kListRows = 10;
int TabX(int tab) { return 220 + 66 * (tab - 1); }
constexpr int kTabY = 133;
int RowY(int row) { return 204 + 10 * (row - 1); }
constexpr int kRowX = 300, kViewX = 320, kViewY = 328;
// The buttons stand in two rows of 13, and the column count starts again at N: A and N both give
// 172 + 20 + 8 = 200, M and Z both 440. Needs an upper-case letter.
int LetterX(char letter) { return 172 + 20 * (letter <= 'M' ? letter - 'A' + 1 : letter - 'N' + 1) + 8; }
int LetterY(char letter) { return (letter <= 'M' ? 151 : 171) + 8; }

// The book reader's chapter list.
constexpr int kHeadingRows = 20;
constexpr int kHeadingX = 500;
int HeadingY(int row) { return 47 + 21 * (row - 1) + 8; }

}  // namespace

// Returns an empty string on success, otherwise the message for the user; settings.openSteps is
// replaced on success alone.
std::string OpenArticle(platform::HostSettings& settings, const std::string& entry) {
  if (std::string why = CheckPointer(settings); !why.empty()) return why;
  const std::string wanted = platform::UpperAscii(entry) + ".TXT";
  int tab = 0, row = 0;
  std::vector<std::string> index;
  bool present = false;
  const bool read = ReadOnMachine(settings, [&] {
    const std::vector<magazine::Section> sections = magazine::Sections();
    // A nonzero tab doubles as the found flag, so the first section that lists the file ends the
    // search.
    for (size_t t = 0; t < sections.size() && tab == 0; ++t) {
      std::vector<std::string> lines = magazine::ReadIndex(sections[t].File);
      for (size_t k = 0; k < lines.size(); ++k)
        if (platform::UpperAscii(magazine::ArticleFileName(lines[k])) == wanted) {
          tab = static_cast<int>(t) + 1;
          row = static_cast<int>(k) + 1;
          index = std::move(lines);
          // The lines have been moved into index by now, so the name has to come from there.
          present = toolkit::FileExists(magazine::ArticleFileName(index[k]));
          break;
        }
    }
  });
  // Checked before tab, since a reading that broke off can also leave tab at 0 and would then be
  // reported as an entry not listed.
  if (!read) return "the index files cannot be read";
  if (tab == 0) return "no index file lists " + entry;
  if (!present) return entry + " is listed, but its file is missing";

  std::vector<HostStep> steps;
  // The first tab gets no click, so the steps count on the screen starting there.
  if (tab != 1) Click(steps, TabX(tab), kTabY);
  // The list shows ten rows from the top entry; one wheel notch moves it by one.
  int top = 1;
  if (row > kListRows) {
    if (settings.wheel) {
      // Scrolls just far enough to bring the entry to the last row: row 25 gives top 16 and 15
      // notches, and is then pressed as row 10 at y 294.
      top = row - kListRows + 1;
      Wheel(steps, top - 1);
    } else {
      // A letter button lists from the first entry of its letter, as far as the list goes.
      const char letter = index[static_cast<size_t>(row - 1)].empty()
                              ? ' '
                              : platform::UpperAscii(index[static_cast<size_t>(row - 1)][0]);
      if (letter < 'A' || letter > 'Z') return "without the mouse wheel the list cannot be scrolled to " + entry;
      int found = 0;
      for (size_t k = 0; k < index.size() && !found; ++k)
        if (!index[k].empty() && index[k][0] == letter) found = static_cast<int>(k) + 1;
      // The list stops at its last full page: with 25 entries and the letter's first one at 20,
      // top goes down to 16 and rows 16 to 25 show.
      top = found;
      while (top + 9 > static_cast<int>(index.size())) --top;
      top = std::max(top, 1);
      // One press cannot reach deep into a long letter: if its entries start at 3 in a list of 40,
      // rows 3 to 12 show and row 15 is refused.
      if (row < top || row >= top + kListRows) return "without the mouse wheel the list cannot be scrolled to " + entry;
      Click(steps, LetterX(letter), LetterY(letter));
    }
  }
  Click(steps, kRowX, RowY(row - top + 1));
  Click(steps, kViewX, kViewY);
  settings.openSteps = std::move(steps);
  return {};
}

// Reports as OpenArticle does. Every check comes before the first change to settings, so a refused
// entry leaves them as they were.
std::string OpenBook(platform::HostSettings& settings, const std::string& entry) {
  const size_t colon = entry.find(':');
  const std::string extension = entry.substr(0, colon);
  int chapter = 0;
  if (colon != std::string::npos) {
    const std::string number = entry.substr(colon + 1);
    // At most three digits, so std::stoi cannot throw.
    if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
      return "expected BOOK:CHAPTER with a chapter number, as in 001:3";
    chapter = std::stoi(number);
  }
  // Without dots, separators or blanks the extension can only complete a bare BOOK name.
  if (extension.empty() || extension.size() > 3 || extension.find_first_of("./\\ ") != std::string::npos)
    return "expected the extension of a book, as in 001 for BOOK.001";
  // A book alone is passed as a parameter and needs no mouse. 001:0 gets past this test too and is
  // refused once the chapters are counted.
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
      if (in.Opened()) bookreader::ReadBook(in, book);
      in.Finish();
      chapters = book.ChapterCount;
      break;
    }
  });
  if (!read) return "the books cannot be read";
  if (!found) return "there is no BOOK." + extension;
  if (chapter > chapters || (colon != std::string::npos && chapter < 1))
    return "BOOK." + extension + " has " + std::to_string(chapters) + " chapters, not " + std::to_string(chapter);

  std::vector<HostStep> steps;
  if (chapter > 0) {
    int first = 1;
    if (chapter > kHeadingRows) {
      if (!settings.wheel)
        return "without the mouse wheel the chapter list cannot be scrolled to chapter " + std::to_string(chapter);
      // Chapter 25 gives first 6 and 5 notches, so its heading is pressed in row 20, the last one
      // shown.
      first = chapter - kHeadingRows + 1;
      Wheel(steps, first - 1);
    }
    Click(steps, kHeadingX, HeadingY(chapter - first + 1));
  }
  // The book is named as "leafmere 001" names it: the first DOS parameter,
  // before a /XT that was given.
  auto& params = settings.dosParams;
  // A first parameter that does not start with a slash gives way to the new book: 002 /XT becomes
  // 001 /XT, while /XT alone is kept behind 001.
  if (!params.empty() && !params.front().empty() && params.front()[0] != '/') params.erase(params.begin());
  params.insert(params.begin(), extension);
  settings.openSteps = std::move(steps);
  return {};
}

}  // namespace opening
