// The host entry shared by both programs: settings, --help, --version, the
// SDL window (or a one-line message when there is no display), the run.
#pragma once

#include <functional>
#include <string>

#include "platform/state_guard.h"

namespace platform {

struct ProgramInfo {
  std::string name;     // "veltmoor"
  std::string title;    // window title
  std::string version;  // "2.10"
  std::string summary;  // one line for --help
  // The files it writes beside its data, kept apart for a second window on
  // the same data (platform/state_guard.h); none: nothing to guard.
  StateFiles stateFiles;
};

// Returns the process exit status.
int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry);

}  // namespace platform
