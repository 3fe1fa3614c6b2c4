// The host entry of both programs.
#include "platform/app.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/x_display.h"

extern char** environ;

namespace platform {

namespace {

// The emulated clock starts at the host's local date and time.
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

// The text screen as DOS left it, without the blank rows below the last text.
std::string TrimTrailingBlankRows(const std::string& text) {
  size_t end = text.find_last_not_of("\n ");
  if (end == std::string::npos) return {};
  return text.substr(0, end + 1);
}

// After a start refused for a missing file, the faithful DOS text is
// followed by where we looked and how to name another place.
std::string MissingDataHint(const Machine& m, const RunResult& r, const std::string& name) {
  if (r.status != 1 || r.runtimeError || !m.dos.dataMissed || !m.settings.data) return {};
  return name + ": looked in " + m.settings.data->Describe() + "; name the folder, archive or disc image " +
         "that holds the data: " + name + " PATH (or --dir=PATH)";
}

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);

  StartHooks hooks;
  hooks.askData = [&info](const std::map<std::string, std::string>& environment) {
    return AskForDataLocation(info.name, info.title.empty() ? info.name : info.title, environment).path;
  };
  HostStart start = StartHost(args, env, info, hooks);
  std::fputs(start.err.c_str(), stderr);
  std::fputs(start.out.c_str(), stdout);
  std::fflush(stdout);
  // An export runs before any window, sound device or drive C: is made.
  if (start.next == HostStart::Next::Export) return RunExport(start.parsed.settings, info);
  if (start.next != HostStart::Next::Run) return start.status;
  HostSettings settings = std::move(start.parsed.settings);

  sdl::InstallQuitSignals();
  sdl::Backend backend;
  std::string why;
  if (!backend.Open(info.title.empty() ? info.name : info.title, settings, why)) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", info.name.c_str(), why.c_str());
    return 1;
  }
  backend.SetIcon(info.name);

  std::string audioName = settings.audio;
  Machine machine(std::move(settings), &backend);
  machine.programName = info.name;
  machine.echoTerminal = true;
  auto audio = std::make_unique<sdl::AudioDevice>(audioName);
  audio->onFailure = [&machine](const std::string& line) { machine.Tell(line); };
  machine.audio = std::move(audio);
  StartClockNow(machine.clock);
  // Said once at the start; printing then shows the programs' own box.
  if (std::string problem = CheckPrinterSetting(machine.settings.printer); !problem.empty()) machine.Tell(problem);

  RunResult result;
  try {
    result = RunProgram(machine, entry);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: internal error: %s\n", info.name.c_str(), e.what());
    result.status = 70;
  }
  machine.audio.reset();
  backend.Close();
  // Ended the normal way (quit handler, marker gone), but not by the user's choice.
  if (sdl::DisplayGone().load() && result.status == 0) {
    std::fprintf(stderr, "%s: the display went away\n", info.name.c_str());
    result.status = 1;
  }
  std::string hint = MissingDataHint(machine, result, info.name);

  if (std::string text = TrimTrailingBlankRows(result.finalText); !text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (!hint.empty()) std::printf("%s\n", hint.c_str());
  std::fflush(stdout);
  return result.status;
}

}  // namespace platform
