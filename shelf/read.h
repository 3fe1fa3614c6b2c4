// The text of one data set, read as the programs read it: through the DOS
// services of a quiet emulated PC, with their own readers and code page.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {
class DataLocation;
}

namespace shelf {

// One article or chapter, in UTF-8.
struct Doc {
  std::string entry;  // what the program's --open takes: BRICKCOD, 001:3
  std::string title;
  std::string body;
};

struct SetText {
  std::string title;  // the identity line, or the books' titles
  std::vector<Doc> docs;
  std::vector<std::string> problems;  // one line each: what could not be read
};

// A magazine issue: the identity line, every article its four index files
// list (once each), the text as the viewer shows it.
SetText ReadIssue(std::shared_ptr<platform::DataLocation> data);
// A set of books: each chapter of each book the selection lists.
SetText ReadBooks(std::shared_ptr<platform::DataLocation> data);

}  // namespace shelf
