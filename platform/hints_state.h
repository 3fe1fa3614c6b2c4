// What the machine keeps of the program's hints to the host: the copy
// source, the title hint and the entry open (set through hints.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::host {

// Lines of code page 437 text, read when the user copies.
using CopyLines = std::function<std::vector<std::string>()>;

struct CopySource {
  std::function<std::string()> what;  // code page 437, for the terminal: "the article \"Amber Keys\""
  CopyLines lines;
};

// The host side's record on the machine.
struct Hints {
  CopySource copy;
  std::string title;  // UTF-8; empty: the program's own name
  uint64_t titleGeneration = 0;
  uint64_t copyGeneration = 0;   // counts the copy sources set and given back
  std::string entry;             // the --open entry of what is shown; empty: a contents screen
  uint64_t entryGeneration = 0;  // counts the changes of entry
};

}  // namespace platform::host
