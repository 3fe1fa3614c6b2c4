// The one start of both programs, of their export and of the test harness:
// the arguments, the environment and the settings file read once, the data
// location opened, the defaults that need the host settled. What follows is
// a run, an export (a mode that receives these settings) or an answer
// (--help, --version, --print-settings, a refusal).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host/modules/export_table.h"
#include "platform/host/settings.h"
#include "platform/host/state_guard.h"

namespace platform {

// What a program tells the host about itself.
struct ProgramInfo {
  std::string name;     // "veltmoor"
  std::string title;    // window title
  std::string version;  // "2.10"
  std::string summary;  // one line for --help
  DataKind kind = DataKind::Magazine;
  std::vector<DosParameterHelp> dosParameters;  // for --help
  // The files it writes beside its data, kept apart for a second window on
  // the same data (platform/host/state_guard.h); none: nothing to guard.
  StateFiles stateFiles;
  // --open=ENTRY: looks the entry up in the open data location with the
  // program's own reader and fills in the steps (settings.openSteps) and
  // DOS parameters a user would give to reach it; returns why it cannot
  // (the normal start follows). Null: the program opens no entries.
  std::function<std::string(HostSettings& settings, const std::string& entry)> openEntry;
};

struct StartHooks {
  // A line on the terminal, from the data location (now and while the
  // program runs); null: on the standard output, or the machine's terminal
  // once there is one.
  std::function<void(const std::string&)> tell;
  // Asks the user for the data location (--ask-data with nothing found),
  // in the start's environment; returns the chosen path or empty. Null:
  // never asks.
  std::function<std::string(const std::map<std::string, std::string>& environment)> askData;
};

struct HostStart {
  enum class Next { Run, Export, Exit };
  Next next = Next::Exit;
  int status = 0;   // for Exit: the process status
  std::string out;  // for Exit: for the standard output
  std::string err;  // always: lines for the error output (warnings, the refusal)
  std::string why;  // for Exit with a status: the refusal, one line without the program's name
  // For Run and Export: the settings with the data location open; for Run
  // also drive C: made and the print folder settled.
  ParseResult parsed;
};

HostStart StartHost(const std::vector<std::string>& args, const std::vector<std::string>& env, const ProgramInfo& info,
                    const StartHooks& hooks = {});

// The first-argument rule of a program: TakenAsDataLocation; for books, an
// extension whose BOOK.* file is in the data location otherwise used stays
// DOS parameter 1 (leafmere 001 beside a folder 001).
FirstArgumentRule FirstArgumentRuleFor(const ProgramInfo& info);

// Opens settings.data from settings.dir (its absolute path, so messages
// name the folder searched); tell as StartHooks (null: the terminal of the
// machine, once there is one). Returns an error text, or empty.
std::string OpenHostDataLocation(HostSettings& settings, const std::string& programName,
                                 std::function<void(const std::string&)> tell = {});

// The private drive C: folder used when --drive-c is not given (not made).
std::string DefaultDriveC(const std::string& programName, const std::map<std::string, std::string>& environment);

// Fills in what a run needs from the host: the data location (unless
// open), drive C: (made private, mode 0700), the print folder. Returns an
// error text, or empty.
std::string ResolveHostDefaults(HostSettings& settings, const std::string& programName);

class Machine;
struct RunResult;

// The run a host makes of its machine once the start said Run: the clock set
// to now, the printer port connected to the host's sinks and its setting
// checked (said once, before the program's own boxes), the program run. An exception that escapes it ends the run as an
// internal error (status 70), said on stderr and kept as the host's problem.
RunResult RunOnHost(Machine& machine, const ProgramInfo& info, const std::function<void()>& entry);

}  // namespace platform
