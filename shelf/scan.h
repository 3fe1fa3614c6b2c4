// Finding the data sets of a source: the folders and archives below it
// that hold a magazine issue or books, by the programs' own marker files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shelf/sets.h"

namespace shelf {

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

}  // namespace shelf
