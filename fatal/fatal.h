// The fatal error reporter: the termination handler of both programs.
#pragma once

#include <string>

namespace fatal {

// Registers the handler as the program's exit handler (replacing any other).
void InstallHandler();
// The message for a run-time error code with its mark, or empty when the
// code has no entry.
std::string MessageFor(int code);

}  // namespace fatal
