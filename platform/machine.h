// The emulated PC as one object: every service of platform/ works on the
// Machine that RunProgram made current. Program code never sees a backend.
// The machine holds the devices' state only; their services (dos.h,
// video.h, input.h, audio.h, hints.h) find it through M().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_state.h"
#include "platform/hints_state.h"
#include "platform/host/settings.h"
#include "platform/input_state.h"
#include "platform/printer.h"
#include "platform/video_state.h"

namespace platform {

namespace audio {
class Device;
}  // namespace audio

// How a program ends. Thrown by Halt and RunError, caught by RunProgram.
struct ProgramEnd {
  int exitCode = 0;    // what the exit handler sees (DOS exit code / run-time error number)
  int hostStatus = 0;  // process exit status on the host
  bool runtimeError = false;
};

// Ends the program with a DOS exit code; hostStatus is what the host process returns.
[[noreturn]] void Halt(int exitCode = 0, int hostStatus = 0);
// Ends the program with a run-time error (2, 5, 100, 101, 152, 203, ...).
[[noreturn]] void RunError(int code);

// Why a service hands control to the backend.
//
// The idle rule, the same for every backend: only a Poll (or a Pause) that
// found nothing changed since the previous hand-over counts towards idle;
// file and printer services, capturing screen areas and the quit checks
// inside long operations are work and end any streak. A backend may sleep
// only while Machine::Resting says so, and a sleep ends at any input, a
// quit request or what the program timed (Machine::NextWake).
enum class Wait : uint8_t {
  Poll,     // input was queried (key waiting, mouse state, read buttons)
  Pause,    // a pause of given milliseconds elapsed in emulated time
  KeyWait,  // a blocking key read found the buffer empty
  Work,     // a long operation lets a quit request in; never idle, never paced
};

// Unchanged polls, and emulated time without change, before a program
// counts as only waiting. One pass of a busy screen polls dozens of times
// (about 1 ms); the time makes sure every control of a pass has seen the
// last input. Longer would cost a moving pointer a burst of polls per move.
constexpr uint64_t kIdlePolls = 30;
constexpr uint64_t kIdleUs = 10'000;

class Machine;

// A backend shows the machine and feeds it input. Called from the program's
// own thread inside service calls; it may sleep, present, deliver input.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void Sync(Machine& m, Wait why) = 0;
  // Called when the program ends, before RunProgram returns.
  virtual void ProgramEnded(Machine& /*m*/) {}
};

// Emulated time and the cost model of a mid-1990s PC.
struct Clock {
  uint64_t nowUs = 0;  // emulated microseconds since the machine started
  // Time of day and date at emulated time 0 (taken from the host at start,
  // or set by the test harness).
  int startYear = 1995, startMonth = 8, startDay = 21, startDow = 1;
  int64_t startSecondOfDay = 10 * 3600;
  double speed = 1.0;    // cost multiplier (host setting --speed)
  double pendingUs = 0;  // charged cost below one microsecond, carried to the next charge
};
// Starts the emulated clock at the host's local date and time (the
// programs' hosts; the harness sets a fixed one).
void StartClockNow(Clock& c);
// Minutes since midnight of the emulated day 0 (what the desktop's clock shows).
int64_t MinuteOfDay(const Clock& c);

// Emulated cost of one input poll (key waiting, mouse state): an INT 16h or
// INT 33h call with the run-time's wrapper on a mid-1990s PC.
constexpr uint64_t kInputPollCostUs = 20;

// What work costs on the emulated mid-1990s PC (a 486 with a local-bus VGA
// card), in microseconds. They set the pace of everything that animates:
// held-arrow scrolling, press looks, the closing text sliding in.
namespace cost {
constexpr double kPixel = 0.03;          // filling or drawing one pixel
constexpr double kImagePixel = 0.3;      // capturing or putting one pixel of a saved image
constexpr double kBiosScrollByte = 1.0;  // the video BIOS moving one byte of a window
constexpr double kTextCell = 8.0;        // writing one character cell of the text screen
}  // namespace cost

class Machine {
 public:
  Machine(HostSettings settings, Backend* backend);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  HostSettings settings;
  Backend* backend;
  VideoState video;
  Keyboard keyboard;
  MouseState mouse;
  Clock clock;
  DosState dos;
  PrinterDevice printer;
  // Sound device of the backend; null: no sound (silence, no message).
  std::unique_ptr<audio::Device> audio;

  // Program name for folders and messages ("veltmoor", "leafmere").
  std::string programName;
  // What the program told the host: the copy source, the title hint.
  host::Hints hints;

  // Charges emulated time for work done (scaled by clock.speed).
  void Charge(uint64_t microseconds);
  // Charges the cost of touching n pixels of video memory.
  void ChargePixels(uint64_t n);
  // Charges a cost given in fractions of a microsecond (carried over).
  void ChargeFraction(double microseconds);
  // Advances emulated time without cost scaling (pauses).
  void Advance(uint64_t microseconds);

  // Hands control to the backend; counts polls that changed nothing so a
  // backend can tell a program that only waits for input.
  void Sync(Wait why);
  // Consecutive input polls during which neither the screen nor the input changed.
  uint64_t IdlePolls() const { return idlePolls_; }
  // Emulated microseconds since the screen, the input or work last changed.
  uint64_t UnchangedForUs() const { return clock.nowUs - changedAtUs_; }
  // The idle rule (see Wait): the program does nothing but wait for input,
  // so a backend may sleep and a test may look.
  bool Resting(Wait why) const;
  // Marks input as changed (called by the input services and backends).
  void InputChanged() { ++inputGeneration_; }
  // Marks work between polls (a DOS file or printer service, a capture): a
  // loop that reads a file and polls as it goes is busy, not idle, however
  // little it draws.
  void Work() { ++workGeneration_; }

  // Something timed in emulated time (a song ending with no sound device to
  // say so) is due by then: a backend that sleeps wakes for it.
  void WakeBy(uint64_t emulatedUs) {
    if (wakeByUs_ == 0 || emulatedUs < wakeByUs_) wakeByUs_ = emulatedUs;
  }
  // The earliest such moment still ahead (0: none). One that has passed is
  // dropped at the next hand-over, which counts it as a change.
  uint64_t NextWake() const { return wakeByUs_ > clock.nowUs ? wakeByUs_ : 0; }
  // Something the program polls for may have changed behind its back (the
  // music thread: a song's end, a new position). The next hand-over counts
  // as a change, as input does, so a resting program runs its loop through
  // and sees it. Thread-safe.
  void Wake() { woken_.store(true, std::memory_order_release); }

  // Host asks the program to end the normal way (window closed, SIGTERM).
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Text written to the host terminal (finished print jobs, screenshots,
  // the final text screen). The SDL build writes it to stdout as well.
  std::string terminal;
  bool echoTerminal = false;  // also write each line to stdout (the real program)
  void Tell(const std::string& line);
  // A host failure that a DOS error stands for (the state folder cannot be
  // made): said on the terminal, and the first one kept for the host's
  // message after the run.
  void TellHostProblem(const std::string& line);
  std::string hostProblem;

 private:
  friend struct RunState;
  uint64_t idlePolls_ = 0;
  uint64_t wakeByUs_ = 0;
  std::atomic<bool> woken_{false};
  int64_t seenMinute_ = -1;  // of the emulated time of day, at the last hand-over
  uint64_t changedAtUs_ = 0;
  uint64_t lastSyncUs_ = 0;
  uint64_t seenVideo_ = 0, seenInput_ = 0, inputGeneration_ = 0;
  uint64_t seenWork_ = 0, workGeneration_ = 0;
  bool quitRequested_ = false;
  bool quitting_ = false;
  size_t nextHostStep_ = 0;  // of settings.openSteps
};

// The machine of the running program.
Machine& M();
bool HaveMachine();
// Machine::Wake of the running program's machine, if any; from any thread.
void WakeRunningMachine();

// The exit handler (the fatal error reporter installs one): called once at
// the end of every run with the exit code; it may use the text screen and
// keyboard. Replaces any earlier handler.
void SetExitHandler(std::function<void(int exitCode, bool runtimeError)> handler);
// Run at every end of the program, the fatal path included, before the exit
// handler (music stops here). Hooks run once, latest first.
void AddShutdownHook(std::function<void()> hook);
// Called when the host asks the program to end (window closed, SIGINT,
// SIGTERM); the program cleans up and the run then ends with status 0.
void SetQuitHandler(std::function<void()> handler);

struct RunResult {
  int status = 0;    // host exit status
  int exitCode = 0;  // DOS exit code or run-time error number
  bool runtimeError = false;
  std::string finalText;  // the text screen left behind (UTF-8), empty in graphics

  // finalText without the blank rows below its last text: what the terminal gets.
  std::string TextToShow() const;
};

// Runs a program entry on the machine: makes it current, catches the ends,
// turns std::bad_alloc into run-time error 203, runs the hooks and the exit
// handler, and reports how it ended.
RunResult RunProgram(Machine& m, const std::function<void()>& entry);

}  // namespace platform
