// One run of a program on a host that shows it (the SDL window, the page):
// the host start, the export or the answer it asks for, the state guard, the
// Machine's set-up with its sound, the run, and what is said at its end. A
// backend brings only what is its own: its window, its sound device, its way
// to tell the user.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/host/start.h"

namespace platform {

class Backend;
class Machine;
struct RunResult;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // What this host allows. An export here is refused with this reason
  // (empty: the export module runs).
  virtual std::string NoExport() const { return {}; }
  // Whether the user may be asked for the data (--ask-data: the desktop's
  // file chooser).
  virtual bool AsksForData() const { return false; }
  // Whether a second window on the same data gets state files of its own.
  virtual bool GuardsState() const { return true; }

  // Before the ending signals: what the window needs of the host and shows
  // nothing yet (the display's connection). A failure is told by Open.
  virtual void Connect() {}
  // Before the state lock: the signals that end a run end it in order.
  virtual void InstallEndingSignals() {}
  // Opens the window; false with the reason.
  virtual bool Open(const ProgramInfo& info, const HostSettings& settings, std::string& why) = 0;
  virtual Backend& backend() = 0;
  // The run's sound device (null: silence); name is the --audio setting.
  virtual std::unique_ptr<audio::Device> MakeAudio(Machine& m, const std::string& name) = 0;
  // The machine is made, the run not begun yet.
  virtual void SetUp(Machine& /*m*/) {}
  // The run is over: the window closes (its last screen stays up until
  // then); may turn the status into a failure the host saw (the display
  // went away).
  virtual void Close(Machine& m, RunResult& result) = 0;
  // Whether the user still sees the window (a message may go over it).
  virtual bool Shown() const { return true; }
  // Whether the host itself says where a start that missed its data looked
  // (End::DataMissing); otherwise a terminal line does.
  virtual bool SaysWhereItLooked() const { return false; }

  // A message for a user who may not read the terminal (the desktop's box),
  // over the window when there is one.
  virtual void Say(const std::string& /*title*/, const std::string& /*text*/) {}
  // How the start or the run ended, for a host that shows it itself (the
  // page): the status, the text, and how.
  enum class End { Ran, DataMissing, Refused };
  virtual void Ended(int /*status*/, const std::string& /*text*/, End /*how*/) {}
};

// The process status. Started with the program's arguments (without its
// name) and environment ("NAME=value").
int RunFrontend(Frontend& frontend, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const ProgramInfo& info, const std::function<void()>& entry);

// Opens the export module and runs the export the settings ask for;
// returns the process status.
int RunExport(const HostSettings& settings, const ProgramInfo& info);

}  // namespace platform
