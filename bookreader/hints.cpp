// What the book reader tells the host: the copyable chapter and the entry
// shown.
#include "bookreader/bookreader.h"
#include "toolkit/toolkit.h"

namespace bookreader {

std::vector<Text> ChapterText() {
  const State& st = S();
  std::vector<Text> lines;
  if (st.CurrentChapter < 1 || st.CurrentChapter > st.Book.ChapterCount) return lines;
  const Chapter& chapter = st.Book.At(st.CurrentChapter);
  for (int k = 1; k <= kChapterLines; ++k) lines.push_back(PrintedLine(chapter.Line(k)));
  // The page's blank rows below the text are not part of it.
  while (!lines.empty() && lines.back().find_first_not_of(' ') == Text::npos) lines.pop_back();
  return lines;
}

Text ChapterEntry(int n) {
  const Book& book = S().Book;
  constexpr std::string_view kPrefix = "BOOK.";
  const std::string_view name = book.BookFileName;
  if (name.size() <= kPrefix.size() || toolkit::UpperCase(name.substr(0, kPrefix.size())) != kPrefix) return {};
  const std::string_view extension = name.substr(kPrefix.size());
  // What --open takes as a book's extension.
  if (extension.size() > 3 || extension.find_first_of("./\\ ") != std::string_view::npos) return {};
  if (n < 1 || n > book.ChapterCount) return Text(extension);
  return Text(extension) + ":" + std::to_string(n);
}

}  // namespace bookreader
