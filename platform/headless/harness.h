// Runs a program entry in-process on the headless backend and drives it
// like a user: pointer, buttons, keys, waiting until idle; reads what a user
// would see. The program runs on its own thread, strictly alternating with
// the test: while a test looks, the program is stopped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform::headless {

struct Options {
  std::filesystem::path dir;          // data directory (fixture)
  std::filesystem::path driveC;       // empty: a fresh temporary directory
  std::vector<std::string> params;    // DOS parameters
  std::vector<std::string> hostArgs;  // extra host settings ("--no-mouse", "--printer=none")
  std::vector<std::string> env;       // DOS environment ("BLASTER=A220 I5 D1")
  std::string programName = "test";
  // The program's --open (ProgramInfo::openEntry); null: none.
  std::function<std::string(HostSettings&, const std::string&)> openEntry;
  // Time of day and date the emulated clock starts at.
  int year = 1995, month = 8, day = 21, dayOfWeek = 1, hour = 10, minute = 0;
};

class Session {
 public:
  Session(Options options, std::function<void()> entry);
  ~Session();  // ends a program still running (as a quit request, then hard)

  // Runs the program until it is idle (polling with nothing to do, or
  // waiting for a key), ends, or maxMs of emulated time pass. Returns false
  // when it did not settle.
  //
  // What idle guarantees: the window's own rule (Machine::Resting): since
  // the last input the test gave, the last change of the screen and the
  // last piece of work (a file or printer service, a capture) the program
  // has polled at least kIdlePolls times and run for at least kIdleUs of
  // emulated time. Any loop whose pass takes less than that has therefore
  // gone through a whole pass after the input, so every control of the pass
  // has seen it: no settle of its own is needed after Click, Press, Key or
  // MoveTo. A load that polls as it reads is work, so it never settles
  // mid-way: a test that saw it do so has found a place the window would
  // stall.
  bool WaitIdle(uint64_t maxMs = 60000);
  // Runs for ms of emulated time whatever the program does.
  void RunFor(uint64_t ms);

  // Input (each call leaves the program stopped; call WaitIdle after).
  void MoveTo(int x, int y);
  // Holds mouse buttons (bit 0 left). As in the window, a release is kept
  // back until the program has seen the press (Press then Release is a tap).
  void Press(int buttons = 1);
  void Release();
  // Turns the mouse wheel by notches: positive towards the user (down).
  void Wheel(int notches);
  // Move, press, idle, release, idle.
  void Click(int x, int y);
  void Key(uint8_t character, uint8_t scan = 0);
  void ExtendedKey(uint8_t scan);      // 0 then scan code
  void Type(const std::string& text);  // each character, waiting idle after each
  void AdvanceClock(uint64_t ms);      // the wall clock moves on (the program sees it at its next call)
  void RequestQuit();                  // like closing the window

  // What the user sees.
  bool Ended() const;
  RunResult Result() const;                   // valid once Ended()
  int Pixel(int x, int y) const;              // palette index in mode 12h
  uint32_t Rgb(int x, int y) const;           // what is shown, 0xRRGGBB (any mode)
  std::vector<std::string> TextRows() const;  // the text page (UTF-8)
  // True when text drawn in that font/size/colour at (x, y) matches the screen.
  bool TextAt(int x, int y, const std::string& text, int font = 0, int size = 1, int colour = -1) const;
  std::string PrinterOutput() const;  // all bytes sent to LPT1/PRN
  std::string Terminal() const;       // lines written to the host terminal
  bool SavePng(const std::filesystem::path& path) const;
  Machine& machine();  // direct access while the program is stopped
  const Options& options() const;
  std::filesystem::path DriveC() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::headless
