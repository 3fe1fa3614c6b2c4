// The host entry of both programs.
#include "platform/app.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "platform/chooser.h"
#include "platform/datalocation.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/x_display.h"
#include "platform/terminal_text.h"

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

// A line on stderr; its text may carry names from the data.
void Complain(const std::string& program, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), VisibleControls(text).c_str());
}

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);

  ParseResult parsed = LoadHostSettings(args, env, info.name);
  for (const std::string& w : parsed.warnings) Complain(info.name, w);
  if (!parsed.error.empty()) {
    // A usage error: status 2, as the help text says.
    Complain(info.name, parsed.error);
    std::fprintf(stderr, "Try '%s --help'.\n", info.name.c_str());
    return 2;
  }
  if (parsed.settings.help) {
    std::printf("%s %s - %s\n\n%s", info.name.c_str(), info.version.c_str(), info.summary.c_str(),
                HostSettingsHelp(info.name).c_str());
    return 0;
  }
  if (parsed.settings.version) {
    std::printf("%s %s (build %s)\n", info.name.c_str(), info.version.c_str(), ORS_BUILD_VERSION);
    return 0;
  }
  if (parsed.settings.printSettings) {
    // Values from the settings file and the environment, line by line.
    const std::string printed = PrintedSettings(parsed);
    for (size_t at = 0; at < printed.size();) {
      size_t end = printed.find('\n', at);
      if (end == std::string::npos) end = printed.size();
      std::printf("%s\n", VisibleControls(std::string_view(printed).substr(at, end - at)).c_str());
      at = end + 1;
    }
    return 0;
  }
  HostSettings settings = std::move(parsed.settings);
  if (ShouldAskForData(settings, info.name)) {
    ChooserResult choice =
        AskForDataLocation(info.name, info.title.empty() ? info.name : info.title, settings.environment);
    if (!choice.path.empty()) {
      settings.dir = DataLocationFromChoice(choice.path);
      settings.dataNamed = true;
    }
  }
  if (std::string error = ResolveHostDefaults(settings, info.name); !error.empty()) {
    Complain(info.name, error);
    return 1;
  }

  sdl::InstallQuitSignals();
  sdl::Backend backend;
  std::string why;
  if (!backend.Open(info.title.empty() ? info.name : info.title, settings, why)) {
    Complain(info.name, "cannot open a window: " + why);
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
    Complain(info.name, std::string("internal error: ") + e.what());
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
  if (!hint.empty()) std::printf("%s\n", VisibleControls(hint).c_str());
  std::fflush(stdout);
  return result.status;
}

}  // namespace platform
