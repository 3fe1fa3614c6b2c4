// What the desktop's one way in finds in a folder, an archive or a disc
// image: which program fits the data, and where in it the data sits.
#pragma once

#include <string>
#include <vector>

namespace launcher {

enum class Program { Magazine, Books };

struct DataSet {
  Program program;
  std::string folder;  // inside the location: "" the top, else a sub-folder
  // In an archive: the folder the program picks by itself when named only
  // the archive (the first in name order that holds its files).
  bool programsOwnPick = false;
};

struct Inspection {
  std::string location;        // what was looked into, absolute
  bool archive = false;        // an archive or disc image (else a folder)
  std::vector<DataSet> found;  // magazine issues first, each kind in name order
  std::string error;           // not readable: one line
};

// Looks into path: a folder (its top, else its sub-folders), an archive or a
// disc image (every folder in it), or another file, which stands for its
// folder (an index file or a book chosen in a file manager). A magazine
// issue is a folder holding index files (*.VMX) and NEXT.TXT; books are
// BOOK.* files.
Inspection Inspect(const std::string& path);

// "veltmoor" or "leafmere".
const char* ProgramName(Program p);

// The data location to name to the program for one data set: the folder
// itself; the archive, when the program picks that folder by itself; else
// ARCHIVE/SUBFOLDER.
std::string DataArgument(const Inspection& in, const DataSet& set);

// One argument as a POSIX shell reads it back unchanged: as it is when it
// holds only characters no shell treats specially, else in single quotes
// ('\'' for a quote), or as $'...' when it holds control characters, so
// that the command stays one line.
std::string ShellQuoted(const std::string& argument);

}  // namespace launcher
