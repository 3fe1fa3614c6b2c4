// The export's terminal output: one progress line (rewritten in place on a
// terminal), a line per file that could not be read, the result path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "export/export.h"

namespace exporter {

class Progress {
 public:
  // The counts are in the program's words: articles, pictures and tunes
  // for an issue, books and chapters for books. quiet: no progress line at
  // all (tests, benchmarks).
  explicit Progress(Program program, std::FILE* out = stderr, bool quiet = false);

  void Article() { ++articles_, Show(); }
  void Picture() { ++pictures_, Show(); }
  void Tune() { ++tunes_, Show(); }
  void Book() { ++books_, Show(); }
  void Chapter() { ++chapters_, Show(); }
  // A file that was skipped (or only partly read) and why.
  void Problem(const std::string& line);
  // Ends the progress line.
  void Finish();

  const std::vector<std::string>& problems() const { return problems_; }
  int articles() const { return articles_; }
  int pictures() const { return pictures_; }
  // What the last line says after "Exported ".
  std::string Text() const;

 private:
  void Show();

  Program program_;
  std::FILE* out_;
  bool quiet_, tty_;
  bool shown_ = false;
  int articles_ = 0, pictures_ = 0, tunes_ = 0, books_ = 0, chapters_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace exporter
