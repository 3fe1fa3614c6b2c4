// The shelf's view of its index, shared by the command line and the window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace shelf {

// One data set on the shelf: a magazine issue or a set of books.
struct ShelfSet {
  std::string kind;      // "magazine" or "books"
  std::string title;     // the set's own words (UTF-8)
  std::string location;  // as the programs take it (ARCHIVE/FOLDER where needed)
  int entries = 0;       // articles or chapters
};

// One search hit. The snippet is UTF-8 with each matched run between
// kMarkOpen and kMarkClose.
struct ShelfHit {
  std::string location;
  std::string program;  // "veltmoor" or "leafmere"
  std::string entry;    // what the program's --open takes: BRICKCOD, 001:3
  std::string title;    // the article's or chapter's title
  std::string snippet;
};

inline constexpr char kMarkOpen = '\x01';
inline constexpr char kMarkClose = '\x02';

class ShelfSource {
 public:
  virtual ~ShelfSource() = default;
  virtual std::vector<ShelfSet> Sets() = 0;
  // Best hits first, at most `limit`.
  virtual std::vector<ShelfHit> Search(const std::string& words, std::size_t limit) = 0;
};

// Opens the shelf window over `source`; `host_args` are host settings
// (--scale, --fullscreen, ...). Returns the process's exit status.
int RunShelfWindow(ShelfSource& source, const std::vector<std::string>& host_args);

}  // namespace shelf
