// How a running window is asked to end from outside: SIGINT, SIGTERM,
// SIGHUP (the terminal closed) and SIGQUIT all become one quit request,
// which the program answers the normal way (its quit handler, its state
// files, the runtime folder), as when the window is closed. A SIGHUP that
// was ignored when the program started (nohup) stays ignored. SIGPIPE does
// nothing: a terminal line that cannot be written is dropped.
#pragma once

#include <atomic>

namespace platform {

// Set once a quit signal has arrived; the backend turns it into a quit
// request.
std::atomic<bool>& QuitSignal();

// Installs the handlers (once; later calls only re-install them). The
// first one starts the thread that wakes a resting program on a signal.
void InstallQuitSignals();

}  // namespace platform
