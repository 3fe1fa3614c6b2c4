// The one way the ending signals are caught, where its two uses meet: a
// job's watch in a window's process answers the signals while it runs and
// gives them back to the window's quit request when it stops; a signal
// ignored from the start stays ignored for both; a broken pipe fails a
// write and leaves programs started by exec the default. Each case runs in
// a child of its own: the handlers and the thread are the process's.
#include "platform/host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "platform/audio.h"

namespace platform {
namespace {

std::atomic<bool> woken{false};
void NoteWake() { woken = true; }

// Said on stderr by the tidy-up, which the end of the child must follow.
void SayTidiedUp(int sig) {
  std::fprintf(stderr, "tidied up after %d, quit request %d\n", sig, QuitSignal().load() ? 1 : 0);
  std::fflush(stderr);
}

enum class Setting {
  AJobAlone,         // an export's watch
  AJobInAWindow,     // a watch started over a window's quit signals
  AWindowAfterAJob,  // the window's quit signals once the watch stopped
  AJobAfterItsStop,  // a job's process once its watch stopped
  IgnoredFromTheStart,
  HeldWhileAWindowStarts,  // come before the window's handlers are in
};

struct Case {
  const char* name;
  Setting setting;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"AJobAlone", Setting::AJobAlone},
    {"AJobInAWindow", Setting::AJobInAWindow},
    {"AWindowAfterAJob", Setting::AWindowAfterAJob},
    {"AJobAfterItsStop", Setting::AJobAfterItsStop},
    {"IgnoredFromTheStart", Setting::IgnoredFromTheStart},
    {"HeldWhileAWindowStarts", Setting::HeldWhileAWindowStarts},
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGQUIT";
  }
}

// Waits up to two seconds for what the signal should have done.
bool Within(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The child: sets the case up, raises the signal; where the process goes on,
// says what came of it and ends with status 0.
[[noreturn]] void RaiseIn(Setting setting, int sig) {
  // A default SIGQUIT would leave a core in the current folder.
  struct rlimit none {};
  setrlimit(RLIMIT_CORE, &none);
  audio::SetWakeHandler(NoteWake);
  if (setting == Setting::IgnoredFromTheStart) signal(sig, SIG_IGN);
  if (setting == Setting::HeldWhileAWindowStarts) {
    {
      HeldEndingSignals held;
      raise(sig);
      InstallQuitSignals();
    }
    const bool quit = Within([] { return QuitSignal().load(); });
    const bool wake = Within([] { return woken.load(); });
    std::fprintf(stderr, "went on: quit request %d, woken %d\n", quit ? 1 : 0, wake ? 1 : 0);
    _exit(0);
  }
  EndingWatch watch;
  if (setting != Setting::AJobAlone && setting != Setting::AJobAfterItsStop) InstallQuitSignals();
  if (!watch.Start(SayTidiedUp).empty()) _exit(4);
  if (setting == Setting::AWindowAfterAJob || setting == Setting::AJobAfterItsStop) watch.Stop();
  raise(sig);
  if (setting == Setting::AWindowAfterAJob) {
    const bool quit = Within([] { return QuitSignal().load(); });
    const bool wake = Within([] { return woken.load(); });
    std::fprintf(stderr, "went on: quit request %d, woken %d\n", quit ? 1 : 0, wake ? 1 : 0);
    _exit(0);
  }
  // Time for a tidy-up that should not come, or for one that should end us.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::fprintf(stderr, "went on: quit request %d, woken %d\n", QuitSignal().load() ? 1 : 0, woken.load() ? 1 : 0);
  _exit(0);
}

class EndingSignal : public ::testing::TestWithParam<std::tuple<Case, int>> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(EndingSignal, ReachesTheUseThatHoldsIt) {
  const auto& [c, sig] = GetParam();
  // Ended as the signal asks, never with a core: what ends on purpose is no crash.
  auto endedAs = [sig = sig](int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == sig && !WCOREDUMP(status);
  };
  const std::string tidied = "tidied up after " + std::to_string(sig) + ", quit request 0";
  switch (c.setting) {
    case Setting::AJobAlone:
    case Setting::AJobInAWindow: EXPECT_EXIT(RaiseIn(c.setting, sig), endedAs, tidied); break;
    case Setting::AWindowAfterAJob:
    case Setting::HeldWhileAWindowStarts:
      EXPECT_EXIT(RaiseIn(c.setting, sig), ::testing::ExitedWithCode(0), "went on: quit request 1, woken 1");
      break;
    case Setting::AJobAfterItsStop:
      // The default again, with no tidy-up run.
      EXPECT_EXIT(RaiseIn(c.setting, sig), ::testing::KilledBySignal(sig), "^$");
      break;
    case Setting::IgnoredFromTheStart:
      EXPECT_EXIT(RaiseIn(c.setting, sig), ::testing::ExitedWithCode(0), "^went on: quit request 0, woken 0\n$");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingSignal,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, int>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + SignalName(std::get<1>(p.param));
                         });

// A reader that went away fails the write with EPIPE; a program started by
// exec gets SIGPIPE's default back (an ignored one would be inherited).
struct PipeCase {
  const char* name;
  void (*install)();
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class BrokenPipe : public ::testing::TestWithParam<PipeCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void WriteIntoABrokenPipe(void (*install)()) {
  install();
  int ends[2];
  if (pipe(ends) != 0) _exit(4);
  close(ends[0]);
  const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
  // The shell cannot undo a SIGPIPE ignored on its entry: it would go on.
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 0", static_cast<char*>(nullptr));
    _exit(5);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const bool reset = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
  std::fprintf(stderr, "write failed with EPIPE %d, default at exec %d\n", failed ? 1 : 0, reset ? 1 : 0);
  _exit(0);
}

TEST_P(BrokenPipe, FailsTheWriteAndIsTheDefaultAtExec) {
  EXPECT_EXIT(WriteIntoABrokenPipe(GetParam().install), ::testing::ExitedWithCode(0),
              "write failed with EPIPE 1, default at exec 1");
}

INSTANTIATE_TEST_SUITE_P(Uses, BrokenPipe,
                         ::testing::Values(PipeCase{"AWindow", InstallQuitSignals},
                                           PipeCase{"AJob", BrokenPipesFailWrites}),
                         [](const ::testing::TestParamInfo<PipeCase>& p) { return p.param.name; });

}  // namespace
}  // namespace platform
