// libFuzzer target: the book selection's titles and their order. The input
// is split at NUL bytes into up to 50 book files; each gives its title, and
// the sorted list must be ordered by bytes and keep equal titles in order.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bookreader/bookreader.h"

using namespace bookreader;

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool NotAfter(const Text& a, const Text& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() <= b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<BookEntry> books;
  size_t start = 0;
  while (start <= input.size() && books.size() < kMaxBooks) {
    size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    ByteLines file(input.substr(start, end - start));
    BookEntry e;
    e.Title = ReadBookTitle(file);
    e.FileName = "BOOK." + std::to_string(books.size());
    Require(e.Title.size() <= kTitleLength);
    Require(e.Title.find_first_of("\r\n\x1A") == Text::npos);
    books.push_back(std::move(e));
    start = end + 1;
  }

  std::vector<BookEntry> sorted = books;
  SortBooks(sorted);
  Require(sorted.size() == books.size());
  for (size_t i = 1; i < sorted.size(); ++i) {
    Require(NotAfter(sorted[i - 1].Title, sorted[i].Title));
    // Equal titles keep the order of the search (the file names count up).
    if (sorted[i - 1].Title == sorted[i].Title)
      Require(std::stoul(sorted[i - 1].FileName.substr(5)) < std::stoul(sorted[i].FileName.substr(5)));
  }
  return 0;
}
