// The data sets a container holds, found by the programs' own marker files
// and opened read-only: the part of a scan that needs no walk of folders,
// shared by the desktop's index and the web page's.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DataLocation;
}

namespace shelf {

// A folder that holds a data set, or an archive or disc image that may
// hold several: what the index knows as one unit of change.
struct Container {
  std::string path;
  bool archive = false;
  // Changes whenever the content may have: for a folder the name, size,
  // time and inode of each of its files; for an archive those of the file.
  std::string stamp;
};

// Which programs' marker files a folder's names hold.
struct Markers {
  bool index = false, next = false, book = false;
  void Add(std::string_view leaf);
  bool Magazine() const { return index && next; }
  bool Any() const { return Magazine() || book; }
};

// One data set found in a container.
struct FoundSet {
  std::string kind;      // "magazine" or "books"
  std::string location;  // as the programs take it
  std::shared_ptr<platform::DataLocation> data;
};

struct Opened {
  std::vector<FoundSet> sets;
  std::vector<std::string> problems;
};

// The data sets a container holds, each opened read-only.
Opened OpenSets(const Container& container);

}  // namespace shelf
