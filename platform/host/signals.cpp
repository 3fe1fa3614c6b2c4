#include "platform/host/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace platform {

const int kEndingSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

namespace {

constexpr int kCount = 4;
int wake[2] = {-1, -1};  // the handler's pipe
// Never destroyed: a process that ends by exit() while watching must not
// trip over a thread still running.
std::thread* watcher = nullptr;
std::function<void(int)>* tidy = nullptr;
struct sigaction before[kCount];
bool caught[kCount] = {};

void OnSignal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  if (wake[1] >= 0) (void)!write(wake[1], &byte, 1);
  errno = saved;
}

void EndAs(int sig) {
  if (sig == SIGQUIT) {
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
  }
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);  // only if the signal could not end it
}

void Watch() {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(wake[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;
    if (tidy && *tidy) (*tidy)(byte);
    EndAs(byte);
  }
}

void ClosePipe() {
  for (int& fd : wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

EndingWatch::~EndingWatch() { Stop(); }

std::string EndingWatch::Start(std::function<void(int)> tidyUp) {
  if (running_ || watcher) return "the signal watch is already running";
  if (pipe2(wake, O_CLOEXEC) != 0) {
    const int e = errno;
    wake[0] = wake[1] = -1;
    return std::string("cannot watch for signals: ") + std::strerror(e);
  }
  try {
    tidy = new std::function<void(int)>(std::move(tidyUp));
    watcher = new std::thread(Watch);
  } catch (const std::system_error& e) {
    delete tidy;
    tidy = nullptr;
    ClosePipe();
    return std::string("cannot start a thread to watch for signals: ") + std::strerror(e.code().value());
  } catch (const std::bad_alloc&) {
    delete tidy;
    tidy = nullptr;
    ClosePipe();
    return std::string("cannot watch for signals: ") + std::strerror(ENOMEM);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kCount; ++i)
    caught[i] = sigaction(kEndingSignals[i], nullptr, &before[i]) == 0 && before[i].sa_handler != SIG_IGN &&
                sigaction(kEndingSignals[i], &sa, nullptr) == 0;
  running_ = true;
  return {};
}

void EndingWatch::Stop() {
  if (!running_) return;
  running_ = false;
  for (int i = 0; i < kCount; ++i)
    if (caught[i]) sigaction(kEndingSignals[i], &before[i], nullptr);
  const char stop = 0;
  (void)!write(wake[1], &stop, 1);
  watcher->join();
  delete watcher;
  watcher = nullptr;
  delete tidy;
  tidy = nullptr;
  ClosePipe();
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
