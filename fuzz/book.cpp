// libFuzzer target: book files of any bytes load into the store within its limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookreader/book.h"

using namespace bookreader;

namespace {

void Require(bool ok) {
  // A trap ends the process, which the fuzzer records as a finding, and unlike assert it remains
  // when NDEBUG is defined.
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Book book;
  // The book is static and reused for every input, so chapters left from the last one would fail
  // the emptiness checks below.
  ClearBook(book);
  ByteLines in(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadBook(in, book);

  Require(book.Title.size() <= kTitleLength);
  Require(book.ChapterCount >= 0 && book.ChapterCount <= kMaxChapters);
  // Holds one way only: a book with exactly kMaxChapters chapters is full without being flagged.
  Require(!book.TooManyChapters || book.ChapterCount == kMaxChapters);
  for (int n = 1; n <= kMaxChapters; ++n) {
    const Chapter& c = book.At(n);
    Require(c.Heading.size() <= kHeadingLength);
    // Chapters count from 1, and slots past ChapterCount must be blank.
    Require(n <= book.ChapterCount ? !c.Heading.empty() : c.Heading.empty());
    Require(!book.Cut(n) || n <= book.ChapterCount);
    for (int k = 1; k <= kChapterLines; ++k) {
      const Text& line = c.Line(k);
      Require(line.size() <= kLineLength);
      Require(n <= book.ChapterCount || line.empty());
      Require(!IsHeadingLine(line) && !IsDroppedLine(line));
      Require(line.find_first_of("\r\n\x1A") == Text::npos);
    }
  }
  return 0;
}
