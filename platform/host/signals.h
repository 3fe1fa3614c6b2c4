// The signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT), caught
// one way for the whole process: the handler only sets a flag and writes a
// byte into a pipe; one thread of its own reads the pipe and acts, never
// code in a signal handler. A signal ignored when the handlers first went in
// (nohup's SIGHUP) stays ignored. Two uses:
//
// - A running window (InstallQuitSignals): each becomes one quit request,
//   which the program answers the normal way (its quit handler, its state
//   files, the runtime folder), as when the window is closed; the thread
//   wakes a resting program.
// - A job that must tidy up before it goes (EndingWatch, the export's hidden
//   output): the thread runs its tidy-up, then ends the process the way the
//   signal asks, SIGQUIT without a core file (an end asked for is no crash,
//   and a core would land in the current folder). While a job watches, it
//   answers the signals, even in a window's process.
//
// SIGPIPE gets a handler that does nothing, never SIG_IGN: an ignored
// SIGPIPE would be inherited by every program started from ours (lp, the
// file chooser); a handler is reset at exec.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <string>

namespace platform {

// The signals that end a process, in the order they are kept.
extern const int kEndingSignals[4];

// --- A running window ----------------------------------------------------------------

// Set once an ending signal has arrived with no job watching; the backend
// turns it into a quit request.
std::atomic<bool>& QuitSignal();

// Installs the handlers for a window, for the rest of the process (once;
// later calls only install them again over what replaced them), with
// BrokenPipesFailWrites. An archive being unpacked stops at a quit signal.
void InstallQuitSignals();

// Holds the ending signals back from the thread that makes it while it lives
// (the start, before the handlers are in, must not die of one): a signal
// that comes meanwhile is answered at the end of the scope by whatever
// handlers are in by then. Threads started meanwhile inherit the hold, so
// the signals reach the thread that made it.
class HeldEndingSignals {
 public:
  HeldEndingSignals();
  ~HeldEndingSignals();
  HeldEndingSignals(const HeldEndingSignals&) = delete;
  HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

// --- A job that tidies up --------------------------------------------------------------

class EndingWatch {
 public:
  EndingWatch() = default;
  ~EndingWatch();  // stops the watch
  EndingWatch(const EndingWatch&) = delete;
  EndingWatch& operator=(const EndingWatch&) = delete;

  // Starts watching; tidyUp(signal) runs on the signals' thread and may
  // block it (the process ends right after). An error (no thread or pipe to
  // be had, another watch running), or empty. One watch per process.
  std::string Start(std::function<void(int)> tidyUp);
  // The signals go back to what answered them before Start; a signal that
  // came before is answered first (the process ends).
  void Stop();
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

// --- Broken pipes -------------------------------------------------------------------------

// From here on a reader that went away (a closed pipe) shows as a failed
// write, EPIPE, never as a killed process; programs started by exec still
// get the default.
void BrokenPipesFailWrites();

}  // namespace platform
