// The PDF printer sink's drawing, in the "pdf" module (cairo), opened at the
// first PDF print job.
#pragma once

#include <cstddef>

namespace platform::pdf {

struct Job {
  double width = 0, height = 0;  // page size in points
  double margin = 0, lineHeight = 0, fontSize = 0;
  const char* font = nullptr;
  size_t pageCount = 0;
  const size_t* linesPerPage = nullptr;
  const char* const* lines = nullptr;  // UTF-8, every page's lines in order; empty ones skipped
  // Takes the PDF's bytes as they come; false stops the job.
  bool (*write)(void* closure, const unsigned char* data, unsigned length) = nullptr;
  void* closure = nullptr;
};

struct Table {
  int version;
  // True when the whole PDF was written.
  bool (*render)(const Job& job);
};

constexpr int kVersion = 1;

}  // namespace platform::pdf
