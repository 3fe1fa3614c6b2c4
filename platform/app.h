// The host entry shared by both programs: the host start (platform/host/start.h),
// then the export or the SDL window (or a one-line message when there is no
// display) and the run.
#pragma once

#include <functional>

#include "platform/host/start.h"

namespace platform {

// Returns the process exit status.
int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry);

}  // namespace platform
