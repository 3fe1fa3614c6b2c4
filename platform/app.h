// The host entry shared by both programs: settings, --help, --version, the
// SDL window (or a one-line message when there is no display), the run.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct ProgramInfo {
  std::string name;     // "veltmoor"
  std::string title;    // window title
  std::string version;  // "2.10"
  std::string summary;  // one line for --help
};

// Returns the process exit status.
int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry);

}  // namespace platform
