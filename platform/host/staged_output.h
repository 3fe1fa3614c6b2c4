// An output made whole or not at all (the export's folder or file): a hidden
// temporary beside the final name, locked while in use, every file of it
// written through one gate, renamed into place only when all of it was
// written. An ending signal (platform/host/signals.h) removes the temporary;
// a later output to the same name removes what a killed one left. The host
// files' writer (host_file.h) does the same for one file of a numbered name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/signals.h"

namespace platform {

// The final output: a folder (HTML, a set of books) or one file.
struct OutputPlace {
  std::string final;   // the output as named, absolute
  std::string parent;  // its folder, absolute
  std::string base;    // its last component
  bool folder = false;
  bool exists = false;
};

// How LocateOutput failed: a usage error (nothing to try again as it is),
// or a place that cannot be had (a missing folder, no permission).
enum class PlaceError { None, Usage, Unusable };

// Where output goes. It may lie in none of keepOut (the data location and
// where its writes end up, as host paths), nor replace one, nor anything
// that holds one, by whatever path: files are compared by device and inode.
// force allows replacing a regular file, or a folder an earlier output made
// (its stamp lists what it wrote and the folder holds nothing else); never
// anything else. The error in words, or empty.
std::string LocateOutput(const std::string& output, const std::vector<std::string>& keepOut, bool folder, bool force,
                         OutputPlace& place, PlaceError& kind);

// Why folder is not an earlier output that may be replaced, or empty when it is.
std::string NotAnEarlierOutput(const std::string& folder);

class StagedOutput {
 public:
  // program and format go into a folder's stamp.
  StagedOutput(OutputPlace place, std::string program, std::string format);
  ~StagedOutput();  // an output not committed is removed
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Removes what earlier outputs to this place left behind, starts the
  // signal watch, then makes the hidden temporary; an error, or empty.
  std::string Start();
  // A file of a folder output: name is relative, at most one folder deep.
  std::string Put(const std::string& name, const std::string& bytes);
  // The bytes of a one-file output.
  std::string PutWhole(const std::string& bytes);
  // Stamps a folder and renames the temporary into place; an error, or empty.
  std::string Commit();

  // The hidden names an output uses beside the final one.
  static bool IsOwnHiddenName(const std::string& name, const std::string& base);

 private:
  std::string Settle();  // Commit's steps, under the gate

  OutputPlace place_;
  std::string program_, format_;
  std::string temp_;  // empty until started, again once committed
  int lock_ = -1;     // held open (and locked) while the temporary is in use
  EndingWatch watch_;
  std::vector<std::pair<std::string, uint64_t>> written_;
};

}  // namespace platform
