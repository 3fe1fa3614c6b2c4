// A book file read through the DOS text-file services. The first error of
// opening, reading or closing ends the reading; what was read stays.
#pragma once

#include <string_view>

#include "bookreader/book.h"
#include "platform/dos.h"

namespace bookreader {

class FileLines final : public LineSource {
 public:
  explicit FileLines(std::string_view name);
  ~FileLines() override;
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  bool Opened() const { return opened_; }
  // After an error Eof is true and lines read empty.
  bool Eof() override;
  Text ReadLine() override;
  // Closes the file; true when no operation failed.
  bool Finish();

 private:
  bool Check();  // notes a pending error; true while none

  platform::dos::IoCheckOff unchecked_;
  platform::dos::TextFile file_;
  bool opened_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace bookreader
