#include "platform/host/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/audio.h"
#include "platform/host/datalocation.h"

namespace platform {

const int kEndingSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

namespace {

constexpr int kCount = 4;

// What goes through the pipe besides a job's signal number (1..31).
constexpr char kDrain = 0;   // Stop waits until the thread has read up to here
constexpr char kWake = 'w';  // a quit signal: wake the resting program

// Read by the handler: atomics and a descriptor only.
std::atomic<int> pipeIn{-1};  // the pipe's write end, once the thread reads it
std::atomic<bool> jobWatches{false};
int wakePipe[2] = {-1, -1};

// The rest, under one lock, in normal code only. Never destroyed: a process
// that ends by exit() must not trip over the thread, which never ends.
struct Shared {
  std::mutex lock;
  std::condition_variable drained;
  uint64_t drainsAsked = 0, drainsDone = 0;
  std::function<void(int)> tidy;  // the watching job's
  bool thread = false;            // the thread reads the pipe
  bool windowQuits = false;       // the handlers stay for the rest of the process
  bool watchTaken = false;        // from a watch's Start to the end of its Stop
  bool handlersIn = false;
  struct sigaction before[kCount] = {};
  bool leave[kCount] = {};  // ignored when the handlers went in: left so
};

Shared& State() {
  static Shared* shared = new Shared;
  return *shared;
}

void OnEndingSignal(int sig) {
  const int saved = errno;
  char byte = static_cast<char>(sig);
  if (!jobWatches.load()) {
    QuitSignal().store(true);
    byte = kWake;
  }
  const int fd = pipeIn.load();
  if (fd >= 0) (void)!write(fd, &byte, 1);
  errno = saved;
}

void OnBrokenPipe(int) {}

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
  Shared& s = State();
  char byte = 0;
  for (;;) {
    const ssize_t n = read(wakePipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (byte == kWake) {
      audio::WakeProgram();
      continue;
    }
    std::function<void(int)> tidy;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      if (byte == kDrain) {
        ++s.drainsDone;
        s.drained.notify_all();
        continue;
      }
      tidy = s.tidy;
    }
    // A job watched when the signal came. Stop, should it be under way,
    // waits for a drain this thread never reaches.
    if (tidy) tidy(byte);
    EndAs(byte);
  }
}

void ClosePipe() {
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// The pipe and the thread that reads it, once per process; an error, or empty.
std::string StartThread(Shared& s) {
  if (s.thread) return {};
  if (pipe2(wakePipe, O_CLOEXEC) != 0) {
    const int e = errno;
    wakePipe[0] = wakePipe[1] = -1;
    return std::string("cannot watch for signals: ") + std::strerror(e);
  }
  // A handler never waits for the thread to catch up.
  fcntl(wakePipe[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread(Watch).detach();
  } catch (const std::system_error& e) {
    ClosePipe();
    return std::string("cannot start a thread to watch for signals: ") + std::strerror(e.code().value());
  } catch (const std::bad_alloc&) {
    ClosePipe();
    return std::string("cannot watch for signals: ") + std::strerror(ENOMEM);
  }
  s.thread = true;
  pipeIn.store(wakePipe[1]);
  return {};
}

void HandlersIn(Shared& s) {
  struct sigaction sa {};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kCount; ++i) {
    if (!s.handlersIn)
      s.leave[i] = sigaction(kEndingSignals[i], nullptr, &s.before[i]) != 0 || s.before[i].sa_handler == SIG_IGN;
    if (!s.leave[i]) sigaction(kEndingSignals[i], &sa, nullptr);
  }
  s.handlersIn = true;
}

void HandlersOut(Shared& s) {
  for (int i = 0; i < kCount; ++i)
    if (!s.leave[i]) sigaction(kEndingSignals[i], &s.before[i], nullptr);
  s.handlersIn = false;
}

// Waits until the thread has read every byte written before this call.
void Drain(Shared& s) {
  std::unique_lock<std::mutex> hold(s.lock);
  const uint64_t mine = ++s.drainsAsked;
  for (;;) {
    const ssize_t n = write(wakePipe[1], &kDrain, 1);
    if (n == 1) break;
    if (n < 0 && errno == EAGAIN) {
      pollfd room{wakePipe[1], POLLOUT, 0};
      hold.unlock();
      poll(&room, 1, 100);
      hold.lock();
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
  s.drained.wait(hold, [&] { return s.drainsDone >= mine; });
}

}  // namespace

std::atomic<bool>& QuitSignal() {
  static std::atomic<bool> flag{false};
  return flag;
}

void InstallQuitSignals() {
  Shared& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // No thread to be had: the flag alone still ends the run, at the next
    // time the program polls.
    StartThread(s);
    s.windowQuits = true;
    HandlersIn(s);
  }
  BrokenPipesFailWrites();
  SetQuitProbe([] { return QuitSignal().load(); });
}

HeldEndingSignals::HeldEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

HeldEndingSignals::~HeldEndingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

EndingWatch::~EndingWatch() { Stop(); }

std::string EndingWatch::Start(std::function<void(int)> tidyUp) {
  Shared& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (running_ || s.watchTaken) return "the signal watch is already running";
  if (std::string e = StartThread(s); !e.empty()) return e;
  s.tidy = std::move(tidyUp);
  s.watchTaken = true;
  jobWatches.store(true);
  HandlersIn(s);
  running_ = true;
  return {};
}

void EndingWatch::Stop() {
  if (!running_) return;
  running_ = false;
  Shared& s = State();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // What answered before goes back first, then the job lets go: a signal
    // in between still finds the job.
    if (!s.windowQuits) HandlersOut(s);
    jobWatches.store(false);
  }
  Drain(s);
  std::lock_guard<std::mutex> hold(s.lock);
  s.tidy = nullptr;
  s.watchTaken = false;
}

void BrokenPipesFailWrites() {
  struct sigaction sa {};
  sa.sa_handler = OnBrokenPipe;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

}  // namespace platform
