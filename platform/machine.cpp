// The machine object, program ends and the run of one program entry.
#include "platform/machine.h"
#include "platform/audio.h"
#include "platform/dos.h"
#include "platform/input.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <new>
#include <utility>

#include "platform/ascii.h"
#include "platform/terminal_text.h"
#include "platform/video.h"

namespace platform {

namespace {

// The harness runs the program on a thread of its own and looks at the
// machine from the test thread while the program is stopped, so the current
// machine is process-wide, not per thread.
std::atomic<Machine*> current{nullptr};

double SpeedFactor(const std::string& speed) {
  if (speed == "slow") return 2.0;
  if (speed == "fast") return 0.25;
  if (speed == "max") return 0.0;
  return 1.0;  // "pc"
}

AdapterKind AdapterFromName(const std::string& name) {
  const std::string n = UpperAscii(name);
  static const std::pair<const char*, AdapterKind> table[] = {
      {"VGA", AdapterKind::VGA},           {"EGA", AdapterKind::EGA},       {"EGA64", AdapterKind::EGA64},
      {"EGAMONO", AdapterKind::EGAMono},   {"CGA", AdapterKind::CGA},       {"MCGA", AdapterKind::MCGA},
      {"HERCULES", AdapterKind::Hercules}, {"ATT400", AdapterKind::ATT400}, {"PC3270", AdapterKind::PC3270},
      {"NONE", AdapterKind::None},
  };
  for (const auto& [text, kind] : table)
    if (n == text) return kind;
  return AdapterKind::VGA;
}

}  // namespace

// Handlers the program installs during one run; a new run starts clean.
struct RunState {
  std::function<void(int, bool)> exitHandler;
  std::vector<std::function<void()>> shutdownHooks;
  std::function<void()> quitHandler;

  static void Reset() {
    auto& s = Get();
    s.exitHandler = nullptr;
    s.shutdownHooks.clear();
    s.quitHandler = nullptr;
  }
  static RunState& Get() {
    static RunState state;
    return state;
  }
  static bool& Quitting(Machine& m) { return m.quitting_; }
  static bool& Requested(Machine& m) { return m.quitRequested_; }
  static void ResetIdle(Machine& m) {
    m.idlePolls_ = 0;
    m.changedAtUs_ = m.clock.nowUs;
    m.lastSyncUs_ = m.clock.nowUs;
    m.seenVideo_ = m.video.generation;
    m.seenInput_ = m.inputGeneration_;
    m.seenWork_ = m.workGeneration_;
  }
};

Machine::Machine(HostSettings s, Backend* b) : settings(std::move(s)), backend(b) {
  video.adapter = AdapterFromName(settings.adapter);
  mouse.installed = !settings.noMouse;
  mouse.wheelOn = settings.wheel;
  clock.speed = SpeedFactor(settings.speed);
}

Machine::~Machine() {
  Machine* self = this;
  current.compare_exchange_strong(self, nullptr);
}

void Machine::Charge(uint64_t microseconds) {
  if (clock.speed == 1.0) {
    clock.nowUs += microseconds;
    return;
  }
  ChargeFraction(static_cast<double>(microseconds));
}

void Machine::ChargePixels(uint64_t n) { ChargeFraction(static_cast<double>(n) * cost::kPixel); }

void Machine::ChargeFraction(double microseconds) {
  // The fraction is carried so many small areas add up.
  clock.pendingUs += microseconds * clock.speed;
  if (clock.pendingUs >= 1.0) {
    double whole = std::floor(clock.pendingUs);
    clock.nowUs += static_cast<uint64_t>(whole);
    clock.pendingUs -= whole;
  }
}

void Machine::Advance(uint64_t microseconds) { clock.nowUs += microseconds; }

void Machine::Sync(Wait why) {
  // A poll that comes long after the previous one follows real work (a
  // capture, a file written), which ends a streak of idle polls too.
  constexpr uint64_t kBusyGapUs = 2000;
  // Time a backend let pass in its own sleep is not the program's work.
  const bool worked = why == Wait::Poll && clock.nowUs - lastSyncUs_ > kBusyGapUs;
  // What a rest waits for besides input (Wait): the music's wake, a moment
  // the program timed, the clock's next minute. Each is a change, so the
  // program's loop runs through and sees it, not one poll per wake.
  // Looked at before it is taken: an exchange at every poll is a locked
  // instruction, the dearest of a hand-over.
  bool woken = woken_.load(std::memory_order_relaxed) && woken_.exchange(false, std::memory_order_acq_rel);
  if (wakeByUs_ != 0 && wakeByUs_ <= clock.nowUs) {
    wakeByUs_ = 0;
    woken = true;
  }
  const int64_t minute = MinuteOfDay(clock);
  if (minute != seenMinute_) {
    woken = woken || seenMinute_ >= 0;
    seenMinute_ = minute;
  }
  bool unchanged = video.generation == seenVideo_ && inputGeneration_ == seenInput_ && workGeneration_ == seenWork_ &&
                   !worked && !woken && why != Wait::Work;
  if ((why == Wait::Poll || why == Wait::Pause) && unchanged)
    ++idlePolls_;
  else
    idlePolls_ = 0;
  if (!unchanged) changedAtUs_ = clock.nowUs;
  seenVideo_ = video.generation;
  seenInput_ = inputGeneration_;
  seenWork_ = workGeneration_;
  // --open: the next of the user's steps once the program rests, in every backend alike.
  if (nextHostStep_ < settings.openSteps.size() && Resting(why)) GiveHostStep(settings.openSteps[nextHostStep_++]);
  if (backend)
    backend->Sync(*this, why);
  else if (why == Wait::KeyWait)
    quitRequested_ = true;  // no one can ever type: end instead of waiting forever
  lastSyncUs_ = clock.nowUs;
  if (quitRequested_ && !quitting_) {
    quitting_ = true;
    if (auto handler = RunState::Get().quitHandler) handler();
    throw ProgramEnd{0, 0, false};
  }
}

int64_t MinuteOfDay(const Clock& c) {
  const int64_t us = std::clamp<int64_t>(c.startSecondOfDay, 0, 86399) * 1'000'000 + static_cast<int64_t>(c.nowUs);
  return us / 60'000'000;
}

bool Machine::Resting(Wait why) const {
  if (why == Wait::KeyWait) return keyboard.buffer.empty() && !keyboard.pendingScan;
  // Input the backend delivered in this very hand-over is still to be seen.
  return why == Wait::Poll && idlePolls_ >= kIdlePolls && UnchangedForUs() >= kIdleUs && inputGeneration_ == seenInput_;
}

void Machine::Tell(const std::string& text) {
  // Names from the data reach the terminal here: never its control characters.
  const std::string line = VisibleControls(text);
  terminal += line;
  terminal += '\n';
  if (echoTerminal) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

void Machine::TellHostProblem(const std::string& line) {
  if (hostProblem.empty()) hostProblem = line;
  Tell(line);
}

Machine& M() {
  Machine* m = current.load();
  if (!m) {
    // A service called outside RunProgram is a fault of the caller.
    std::fputs("platform: service called with no machine running\n", stderr);
    std::abort();
  }
  return *m;
}

bool HaveMachine() { return current.load() != nullptr; }

void WakeRunningMachine() {
  if (Machine* m = current.load()) m->Wake();
}

void Halt(int exitCode, int hostStatus) { throw ProgramEnd{exitCode, hostStatus, false}; }

void RunError(int code) { throw ProgramEnd{code, code, true}; }

void SetExitHandler(std::function<void(int exitCode, bool runtimeError)> handler) {
  RunState::Get().exitHandler = std::move(handler);
}

void AddShutdownHook(std::function<void()> hook) { RunState::Get().shutdownHooks.push_back(std::move(hook)); }

void SetQuitHandler(std::function<void()> handler) { RunState::Get().quitHandler = std::move(handler); }

RunResult RunProgram(Machine& m, const std::function<void()>& entry) {
  current.store(&m);
  RunState::Reset();
  RunState::Quitting(m) = false;
  RunState::Requested(m) = false;
  RunState::ResetIdle(m);

  ProgramEnd end;
  std::exception_ptr unexpected;
  try {
    entry();
  } catch (const ProgramEnd& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    end = ProgramEnd{err::HeapOverflow, err::HeapOverflow, true};
  } catch (...) {
    // Not an end of the program but a fault: clean up, then let it go on.
    unexpected = std::current_exception();
  }

  // Hooks run latest first, each once, even if one ends by throwing (a
  // quit request seen inside a hook's own service call).
  auto& state = RunState::Get();
  while (!state.shutdownHooks.empty()) {
    auto hook = std::move(state.shutdownHooks.back());
    state.shutdownHooks.pop_back();
    try {
      if (hook) hook();
    } catch (const ProgramEnd&) {
    } catch (const std::bad_alloc&) {
    }
  }

  // The handler shows the fatal report and may wait for a key; an end
  // thrown from inside it (a quit request) does not change how the run
  // ended, so a failure is never reported as success.
  if (unexpected) {
    RunState::Reset();
    current.store(nullptr);
    std::rethrow_exception(unexpected);
  }

  // DOS closes what the program left open; a print job still running is
  // finished so its output is not lost, unless a quit request cut it short.
  EndPrintJob(m);

  // A quit request (the window is gone) ends the exit handler's wait too;
  // the quit handler is not called a second time.
  state.quitHandler = nullptr;
  RunState::Quitting(m) = false;

  if (auto handler = std::move(state.exitHandler)) {
    state.exitHandler = nullptr;
    try {
      handler(end.exitCode, end.runtimeError);
    } catch (const ProgramEnd&) {
    } catch (const std::bad_alloc&) {
    }
  }

  RunResult result;
  result.exitCode = end.exitCode;
  result.runtimeError = end.runtimeError;
  result.status = end.runtimeError ? end.exitCode : end.hostStatus;
  if (m.video.mode == VideoMode::Text) {
    auto rows = TextRows(m.video);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i) result.finalText += '\n';
      result.finalText += rows[i];
    }
  }
  if (m.backend) m.backend->ProgramEnded(m);
  RunState::Reset();
  current.store(nullptr);
  return result;
}

std::string RunResult::TextToShow() const {
  const size_t end = finalText.find_last_not_of("\n ");
  return end == std::string::npos ? std::string() : finalText.substr(0, end + 1);
}

void StartClockNow(Clock& c) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  c.startYear = tm.tm_year + 1900;
  c.startMonth = tm.tm_mon + 1;
  c.startDay = tm.tm_mday;
  c.startDow = tm.tm_wday;
  c.startSecondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace platform
