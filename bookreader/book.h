// The book store and the book file format: a title line, then chapters that
// begin at "@" heading lines, at most 100 chapters of at most 40 lines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bookreader {

using Text = std::string;  // code page 437 bytes

constexpr int kMaxChapters = 100;
constexpr int kChapterLines = 40;
constexpr size_t kTitleLength = 20;
constexpr size_t kHeadingLength = 20;
constexpr size_t kLineLength = 65;
constexpr std::string_view kEndMarker = "$$END$$";

struct Chapter {
  Text Heading;
  std::array<Text, kChapterLines> Lines;  // Lines[k - 1] is line k

  const Text& Line(int k) const { return Lines[static_cast<size_t>(k - 1)]; }
};

struct Book {
  Text Title;
  int16_t ChapterCount = 0;
  // The 100 chapter records, allocated once by AllocateChapters and reused
  // by every load.
  std::unique_ptr<std::array<Chapter, kMaxChapters>> Chapters;
  Text BookFileName;
  bool TooManyChapters = false;
  std::array<bool, kMaxChapters> ChapterCut{};  // ChapterCut[n - 1] for chapter n

  Chapter& At(int n) { return (*Chapters)[static_cast<size_t>(n - 1)]; }
  const Chapter& At(int n) const { return (*Chapters)[static_cast<size_t>(n - 1)]; }
  bool Cut(int n) const { return ChapterCut[static_cast<size_t>(n - 1)]; }
};

// Reserves the chapter records (heap overflow ends the program).
void AllocateChapters(Book& book);
// Empties the title, every chapter, the marks and the count.
void ClearBook(Book& book);

// Lines of a DOS text file, as the run-time reads them.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool Eof() = 0;
  // The next line; past the end an empty line.
  virtual Text ReadLine() = 0;
};

// Lines from bytes in memory with the DOS text-file rules: CR LF, LF or CR
// end a line, byte 26 ends the file, at most 255 characters of a line are
// kept. For the fuzz targets and the parser's unit tests.
class ByteLines final : public LineSource {
 public:
  explicit ByteLines(std::string_view bytes) : bytes_(bytes) {}
  bool Eof() override;
  Text ReadLine() override;

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads the title and the chapters into a cleared book.
void ReadBook(LineSource& in, Book& book);

// Helpers of the format.
bool IsHeadingLine(std::string_view line);
bool IsBlankLine(std::string_view line);
// A text line whose first or second character is "$" is not stored.
bool IsDroppedLine(std::string_view line);
Text Cut(std::string_view text, size_t length);
// How the page draws a chapter line: a leading "~" asks for the highlight
// colour; the rest is the text, which printing sends as it is.
struct LineLook {
  bool Highlight = false;
  std::string_view Content;
};
LineLook LookOf(std::string_view line);

}  // namespace bookreader
