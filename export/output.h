// Where an export goes: a hidden temporary beside the final name, every file
// of it written through one gate, renamed into place only when all of it was
// written. An interrupted export (SIGINT, SIGTERM, SIGHUP) removes its
// temporary; a later export removes what a killed one left.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "export/writers.h"

namespace exporter {

// The final output: a folder (HTML, a set of books) or one file.
struct Place {
  std::string final;   // the output as named, absolute
  std::string parent;  // its folder, absolute
  std::string base;    // its last component
  bool folder = false;
  bool exists = false;
};

// Where the output goes for the data in dataDir; a usage error, or empty.
// force allows replacing a regular file, or a folder an earlier export made
// (its stamp lists what it wrote and the folder holds nothing else); never
// anything else.
std::string Locate(const std::string& output, const std::string& dataDir, bool folder, bool force, Place& place);

// Why folder is not an earlier export that may be replaced, or empty when it is.
std::string NotAnEarlierExport(const std::string& folder);

class Output final : public Target {
 public:
  explicit Output(Place place, std::string program, std::string format);
  ~Output() override;  // an output not committed is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Removes what earlier exports to this place left behind, then makes the
  // hidden temporary; an error, or empty.
  std::string Start();
  // A file of a folder output.
  std::string Put(const std::string& name, std::string bytes, bool compress = true) override;
  // The bytes of a one-file output.
  std::string PutWhole(const std::string& bytes);
  // Stamps a folder and renames the temporary into place; an error, or empty.
  std::string Commit();

  // The hidden names this output uses beside the final one.
  static bool IsOwnHiddenName(const std::string& name, const std::string& base);

 private:
  std::string Settle();  // Commit's steps, under the gate

  Place place_;
  std::string program_, format_;
  std::string temp_;  // empty until started, again once committed
  int lock_ = -1;     // held open (and locked) while the temporary is in use
  bool watching_ = false;
  std::vector<std::pair<std::string, uint64_t>> written_;
};

}  // namespace exporter
