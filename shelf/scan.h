// Finding the data sets of a source: the folders and archives below it
// that hold a magazine issue or books, by the programs' own marker files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// What the walk may go through before it stops: far past any shelf, so
// that a link loop, a hostile tree or a network mount cannot hold it.
struct WalkBounds {
  int depth = 24;
  uint64_t entries = 1'000'000;
  int64_t milliseconds = 120'000;
};

struct Walk {
  std::vector<Container> containers;
  std::vector<std::string> problems;  // one line each; the walk went on
};

// A source is a folder (walked without following links, hidden names
// left out), an archive or a disc image, or a folder a program takes.
Walk WalkSource(const std::string& source, const WalkBounds& bounds = {});

// The stamp of an archive's content (a hash of its bytes), asked only
// when its file's stamp changed.
std::string ContentHash(const std::string& path);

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
