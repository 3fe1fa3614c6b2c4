// The quit signals of a running window.
#include "platform/host/run_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include "platform/audio.h"
#include "platform/host/datalocation.h"

namespace platform {

namespace {

// The signal handler may only write a byte; a watcher thread turns it into
// a wake of the main loop, which may be asleep for up to a second.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
  QuitSignal().store(true);
  if (quitPipe[1] >= 0) {
    const int saved = errno;
    [[maybe_unused]] ssize_t n = write(quitPipe[1], "q", 1);
    errno = saved;
  }
}

// A handler rather than SIG_IGN: an ignored SIGPIPE would be inherited by
// every program we start (lp, the file chooser); a handler is reset at exec.
void OnBrokenPipe(int) {}

void WatchQuitPipe() {
  char byte;
  for (;;) {
    ssize_t n = read(quitPipe[0], &byte, 1);
    if (n == 1)
      audio::WakeProgram();
    else if (n == 0 || errno != EINTR)
      return;
  }
}

bool StartWatcher() {
  if (pipe2(quitPipe, O_CLOEXEC) != 0) return false;
  fcntl(quitPipe[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread(WatchQuitPipe).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the flag alone still ends the run, at the next
    // time the program polls.
    close(quitPipe[0]);
    close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
    return false;
  }
  return true;
}

}  // namespace

std::atomic<bool>& QuitSignal() {
  static std::atomic<bool> flag{false};
  return flag;
}

void InstallQuitSignals() {
  static bool installed = false;
  static bool hangupIgnored = false;
  if (!installed) {
    installed = true;
    StartWatcher();
    struct sigaction before {};
    hangupIgnored = sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
  }
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGQUIT}) sigaction(s, &sa, nullptr);
  if (!hangupIgnored) sigaction(SIGHUP, &sa, nullptr);
  struct sigaction pipeAction {};
  pipeAction.sa_handler = OnBrokenPipe;
  pipeAction.sa_flags = SA_RESTART;
  sigemptyset(&pipeAction.sa_mask);
  sigaction(SIGPIPE, &pipeAction, nullptr);
  // An archive read before the program runs stops unpacking when asked to end.
  SetQuitProbe([] { return QuitSignal().load(); });
}

}  // namespace platform
