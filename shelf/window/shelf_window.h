// The shelf window's parts: the screen it draws on the emulated PC, and the
// one host step it takes (starting a program), given to it as a function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shelf/shelf_types.h"
#include "toolkit/toolkit.h"

namespace shelf::window {

// A program to start in a window of its own: its name ("veltmoor") and
// its arguments.
struct Command {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const Command&) const = default;
};
// Starts it; returns empty, or why it could not start (one line).
using Launch = std::function<std::string(const Command&)>;

// What opens a set, or a hit at its entry. The location is the first
// argument when the programs read it as one (leafmere beside a book named
// like it, a folder named like a DOS switch: then --dir).
Command CommandFor(const ShelfSet& set);
Command CommandFor(const ShelfHit& hit);

// Text from the index (UTF-8) as the screen shows it: code page 437, a
// character it lacks as '?', control characters as blanks.
toolkit::Text ScreenText(const std::string& utf8);

// The window's program on the emulated PC: the desktop started, the shelf
// drawn, its loop until the close box or Ctrl+F10; ends the run.
void Main(ShelfSource& source, const Launch& launch);

// RunShelfWindow with another way to start the programs.
int RunWindow(ShelfSource& source, const std::vector<std::string>& hostArgs, const Launch& launch);

// The host's Launch: the program beside the running binary, else on PATH,
// started as a child that the shelf never leaves a zombie of.
std::string StartProgram(const Command& command);

}  // namespace shelf::window
