// What the book reader tells the host: the copyable chapter.
#include "bookreader/bookreader.h"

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

}  // namespace bookreader
