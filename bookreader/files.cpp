#include "bookreader/files.h"

namespace bookreader {

namespace dos = platform::dos;

FileLines::FileLines(std::string_view name) {
  dos::IoResult();  // nothing left over from before
  file_.Assign(name);
  file_.Reset();
  opened_ = Check();
}

FileLines::~FileLines() { Finish(); }

bool FileLines::Check() {
  if (failed_) return false;
  if (dos::IoResult() != 0) failed_ = true;
  return !failed_;
}

bool FileLines::Eof() {
  if (failed_ || !opened_) return true;
  bool eof = file_.Eof();
  return !Check() || eof;
}

Text FileLines::ReadLine() {
  if (Eof()) return {};
  Text line = file_.ReadLine(255);
  if (!Check()) return {};
  return line;
}

bool FileLines::Finish() {
  if (!finished_) {
    finished_ = true;
    if (opened_) {
      // The close is tried even after a read error; its own error counts
      // only when nothing failed before.
      dos::IoResult();
      file_.Close();
      if (dos::IoResult() != 0) failed_ = true;
    }
  }
  return !failed_;
}

}  // namespace bookreader
