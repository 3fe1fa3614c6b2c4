// Where the contents screen takes the clicks: the same places a user
// presses (tests/magazine/fixture.h presses them too).
#include "open/open_entry.h"

#include <vector>

#include "magazine/magazine.h"
#include "open/steps.h"
#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace opening {

namespace {

// The contents screen.
constexpr int kListRows = 10;
int TabX(int tab) { return 220 + 66 * (tab - 1); }
constexpr int kTabY = 133;
int RowY(int row) { return 204 + 10 * (row - 1); }
constexpr int kRowX = 300, kViewX = 320, kViewY = 328;
// Two rows of thirteen buttons share their columns: C and P both give x = 240, and LetterY tells
// them apart with 159 and 179.
int LetterX(char letter) { return 172 + 20 * (letter <= 'M' ? letter - 'A' + 1 : letter - 'N' + 1) + 8; }
int LetterY(char letter) { return (letter <= 'M' ? 151 : 171) + 8; }

}  // namespace

// Returns an empty string on success, otherwise the reason as text. The index files are searched
// first, then the clicks that lead to the entry are worked out.
std::string OpenArticle(platform::HostSettings& settings, const std::string& entry) {
  if (std::string why = CheckPointer(settings); !why.empty()) return why;
  const std::string wanted = platform::UpperAscii(entry) + ".TXT";
  int tab = 0, row = 0;
  std::vector<std::string> index;
  bool present = false;
  const bool read = ReadOnMachine(settings, [&] {
    const std::vector<magazine::Section> sections = magazine::Sections();
    // The break below leaves only the inner loop; the test on tab ends the outer one, so the first
    // section listing the entry wins.
    for (size_t t = 0; t < sections.size() && tab == 0; ++t) {
      std::vector<std::string> lines = magazine::ReadIndex(sections[t].File);
      for (size_t k = 0; k < lines.size(); ++k)
        if (platform::UpperAscii(magazine::ArticleFileName(lines[k])) == wanted) {
          tab = static_cast<int>(t) + 1;
          row = static_cast<int>(k) + 1;
          index = std::move(lines);
          // Reads from index because lines has just been moved from.
          present = toolkit::FileExists(magazine::ArticleFileName(index[k]));
          break;
        }
    }
  });
  if (!read) return "the index files cannot be read";
  if (tab == 0) return "no index file lists " + entry;
  if (!present) return entry + " is listed, but its file is missing";

  std::vector<HostStep> steps;
  if (tab != 1) Click(steps, TabX(tab), kTabY);
  // The list shows ten rows from the top entry; one wheel notch moves it by one.
  int top = 1;
  // Row 14 with a wheel gives top = 5 after 4 notches, and the click lands on the tenth visible
  // row, y = 294.
  if (row > kListRows) {
    if (settings.wheel) {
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
      // The last page stays full: with 30 entries and a letter starting at 25, top drops to 21.
      top = found;
      while (top + 9 > static_cast<int>(index.size())) --top;
      top = std::max(top, 1);
      // One press shows only top to top + 9, so an entry further down its letter is out of reach.
      if (row < top || row >= top + kListRows) return "without the mouse wheel the list cannot be scrolled to " + entry;
      Click(steps, LetterX(letter), LetterY(letter));
    }
  }
  // Selects the row by its place on the visible page, then presses the view button.
  Click(steps, kRowX, RowY(row - top + 1));
  Click(steps, kViewX, kViewY);
  settings.openSteps = std::move(steps);
  return {};
}

}  // namespace opening
