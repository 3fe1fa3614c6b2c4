// The signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT), for a
// job that must tidy up before it goes (the export's hidden output): they
// reach a thread of its own through a pipe, never code in a signal handler.
// That thread runs the job's tidy-up, then ends the process the way the
// signal asks, SIGQUIT without a core file (an end asked for is no crash,
// and a core would land in the current folder). A signal ignored on purpose
// (nohup) stays ignored.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The signals the watch answers.
extern const int kEndingSignals[4];

class EndingWatch {
 public:
  EndingWatch() = default;
  ~EndingWatch();  // stops the watch
  EndingWatch(const EndingWatch&) = delete;
  EndingWatch& operator=(const EndingWatch&) = delete;

  // Starts watching; tidyUp(signal) runs on the watch's thread and may
  // block it (the process ends right after). An error (no thread or pipe to
  // be had, another watch running), or empty. One watch per process.
  std::string Start(std::function<void(int)> tidyUp);
  // The signals go back to what they were before Start.
  void Stop();
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

// From here on a reader that went away (a closed pipe) shows as a failed
// write, EPIPE, never as a killed process.
void IgnoreBrokenPipes();

}  // namespace platform
