// leafmere, the book reader.
#include "bookreader/bookreader.h"
#include "open/open_entry.h"
#include "platform/app.h"

// Describes the program to the platform layer and hands control to it. HostMain gets the command
// line, the filled-in info and bookreader::Main, and its result becomes the exit status. The DOS
// parameters and the open entry have to be set before that call.
int main(int argc, char** argv) {
  platform::ProgramInfo info;
  info.name = "leafmere";
  info.title = "Leafmere";
  info.version = "1.50";
  info.summary = "Orvane's Leafmere, a reader for the book files in its directory.";
  info.kind = platform::DataKind::Books;
  info.dosParameters = {
      {"EXT",
       "first: the extension of the book to open (001 opens BOOK.001); without it the book selection "
       "opens. A DOS parameter even beside a folder of that name while BOOK.EXT is in the data "
       "directory (write ./001 for the folder)"},
      {"/XT", "first or second: the mouse driver draws the pointer (over /M)"},
      {"/M", "the program draws its own pointer instead of the mouse driver's"},
  };
  info.openEntry = opening::OpenBook;
  return platform::HostMain(argc, argv, info, bookreader::Main);
}
