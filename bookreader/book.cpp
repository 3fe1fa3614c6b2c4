/*
 * Turns lines of text into a title and numbered chapters, kept in one block of records that every
 * load reuses. ReadBook pulls lines from a LineSource, sorts them with the small line tests and
 * stores them through Cut, which limits their length. It writes only the slots it meets, so the
 * book must have been through ClearBook first.
 */
#include "bookreader/book.h"

namespace bookreader {

void AllocateChapters(Book& book) {
  if (!book.Chapters) book.Chapters = std::make_unique<std::array<Chapter, kMaxChapters>>();
}

void ClearBook(Book& book) {
  AllocateChapters(book);
  // All records are emptied, not just the first ChapterCount, because ReadBook skips dropped lines
  // and old text would show in those slots. BookFileName is kept.
  for (Chapter& c : *book.Chapters) {
    c.Heading.clear();
    for (Text& line : c.Lines) line.clear();
  }
  book.Title.clear();
  book.ChapterCut.fill(false);
  book.TooManyChapters = false;
  book.ChapterCount = 0;
}

// Byte 26 is not stepped over, so once reached the end is final.
bool ByteLines::Eof() { return pos_ >= bytes_.size() || bytes_[pos_] == 26; }

Text ByteLines::ReadLine() {
  Text line;
  while (!Eof()) {
    char c = bytes_[pos_];
    if (c == '\r' || c == '\n') {
      ++pos_;
      // CR LF is one ending, but LF CR is two: "A", LF, CR, "B" reads as "A", "" and "B".
      if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
      break;
    }
    // The excess of a long line is read and discarded, so it does not turn up as the next line.
    if (line.size() < 255) line.push_back(c);
    ++pos_;
  }
  return line;
}

bool IsHeadingLine(std::string_view line) { return !line.empty() && line[0] == '@'; }

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

bool IsDroppedLine(std::string_view line) {
  // "A$5" is dropped and "US$5" is kept. kEndMarker matches too, which keeps it out of the chapter
  // text.
  return (!line.empty() && line[0] == '$') || (line.size() >= 2 && line[1] == '$');
}

Text Cut(std::string_view text, size_t length) { return Text(text.substr(0, length)); }

// Content points into the caller's line, which must outlive the result.
LineLook LookOf(std::string_view line) {
  const bool highlight = !line.empty() && line[0] == '~';
  return {highlight, highlight ? line.substr(1) : line};
}

void ReadBook(LineSource& in, Book& book) {
  book.Title = Cut(in.ReadLine(), kTitleLength);

  Text current;
  int counter = 0;
  auto isEnd = [](std::string_view line) { return line == kEndMarker; };

  while (!in.Eof()) {
    if (isEnd(current)) break;

    // Skip to the next heading; after a full chapter, count what is lost.
    while (!IsHeadingLine(current) && !isEnd(current) && !in.Eof()) {
      current = in.ReadLine();
      if (book.ChapterCount > 0 && !IsBlankLine(current) && !IsHeadingLine(current) && !isEnd(current)) ++counter;
    }
    if (counter > kChapterLines && book.ChapterCount > 0) book.ChapterCut[book.ChapterCount - 1] = true;

    // A heading with no line after it begins no chapter.
    if (isEnd(current) || in.Eof()) continue;

    ++book.ChapterCount;
    // Tested before At, which would index past the array for chapter 101; the count then returns
    // to 100.
    if (book.ChapterCount == kMaxChapters + 1) {
      book.TooManyChapters = true;
      book.ChapterCount = kMaxChapters;
      break;
    }

    Chapter& chapter = book.At(book.ChapterCount);
    std::string_view name = std::string_view(current).substr(1);
    chapter.Heading = name.empty() ? Text(kHeadingLength, '\xFE') : Cut(name, kHeadingLength);

    counter = 0;
    // The slot follows the count of lines read, so a dropped line leaves a blank row. At the end
    // of the file ReadLine gives empty lines until the count reaches 40 and stops the loop.
    do {
      current = in.ReadLine();
      ++counter;
      if (!IsHeadingLine(current) && !IsDroppedLine(current))
        chapter.Lines[static_cast<size_t>(counter - 1)] = Cut(current, kLineLength);
    } while (!isEnd(current) && !IsHeadingLine(current) && counter < kChapterLines);
  }
}

}  // namespace bookreader
