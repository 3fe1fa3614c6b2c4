// The host entry of both programs.
#include "platform/app.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"
#include "platform/host/file_services.h"
#include "platform/host/runtime_dir.h"
#include "platform/host/state_guard.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/x_display.h"
#include "platform/terminal_text.h"

extern char** environ;

namespace platform {

namespace {

// After a start refused for a missing file, the faithful DOS text is
// followed by where we looked and how to name another place.
std::string MissingDataHint(const Machine& m, const RunResult& r, const std::string& name) {
  // A host fault (a folder that cannot be read) was said already, and is the cause.
  if (r.status != 1 || r.runtimeError || !m.dos.dataMissed || !m.settings.data || !m.hostProblem.empty()) return {};
  return name + ": looked in " + m.settings.data->Describe() + "; name the folder, archive or disc image " +
         "that holds the data: " + name + " PATH (or --dir=PATH)";
}

// A line on stderr; its text may carry names from the data.
void Complain(const std::string& program, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), VisibleControls(text).c_str());
}

// Started from the desktop (--ask-data), nobody reads the terminal: what
// stops a start is said in a message box as well, over the window when
// there is one. The window's own screens stay as they are.
class DesktopMessages {
 public:
  DesktopMessages(const ProgramInfo& info, bool on) : on_(on), title_(info.title.empty() ? info.name : info.title) {}

  void Say(const std::string& text, SDL_Window* over = nullptr) const {
    if (!on_ || text.empty()) return;
    sdl::ShowMessageBox(title_, sdl::WrapLines(text, 64), over);
  }

  const std::string& title() const { return title_; }

  // "Veltmoor cannot start: <why>."
  std::string CannotStart(const std::string& why) const { return Sentence(" cannot start: ", why); }
  // "Veltmoor had to stop: <why>." (behind a fatal screen)
  std::string Stopped(const std::string& why) const { return Sentence(" had to stop: ", why); }

 private:
  std::string Sentence(const char* what, std::string why) const {
    while (!why.empty() && (why.back() == '.' || why.back() == ' ' || why.back() == '!')) why.pop_back();
    return title_ + what + why + ".";
  }

  bool on_;
  std::string title_;
};

// What the window ended on, in one sentence or two for the desktop: a start
// refused with the DOS text, the host fault behind a fatal screen, or an
// internal error. Empty when the run ended as the user asked.
std::string EndMessage(const DesktopMessages& say, const Machine& m, const RunResult& r, bool noChooser,
                       bool cancelled) {
  if (r.status == 0 || sdl::DisplayGone().load()) return {};
  if (r.runtimeError || r.status > 1) {
    if (!m.hostProblem.empty()) return say.Stopped(m.hostProblem);
    return {};  // the fatal screen said it, and the user acknowledged it
  }
  std::string first = r.finalText.substr(0, r.finalText.find('\n'));
  while (!first.empty() && first.back() == ' ') first.pop_back();
  if (!m.dos.dataMissed || !m.settings.data) return first.empty() ? std::string() : say.CannotStart(first);
  if (cancelled) return {};  // the user chose not to open anything
  std::string text = say.CannotStart((first.empty() ? std::string("a file is missing") : first) + " in " +
                                     AbsolutePath(m.settings.data->Describe()));
  text += " Open the folder, archive or disc image that holds the data with " + say.title() +
          " from the file manager, or start " + m.programName + " PATH in a terminal.";
  if (noChooser) text += " No file chooser (the desktop portal, zenity or kdialog) was found to ask for it.";
  return text;
}

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);

  // What a start gives a user: each line with the data's control characters
  // shown as escapes.
  auto putLines = [](const std::string& text, FILE* to) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::fprintf(to, "%s\n", VisibleControls(std::string_view(text).substr(at, end - at)).c_str());
      at = end + 1;
    }
  };
  bool noChooser = false, cancelled = false;
  StartHooks hooks;
  hooks.askData = [&info, &noChooser, &cancelled](const std::map<std::string, std::string>& environment) {
    ChooserResult choice = AskForDataLocation(info.name, info.title.empty() ? info.name : info.title, environment);
    noChooser = choice.tool.empty();
    cancelled = !noChooser && choice.path.empty();
    return choice.path;
  };
  // The run's drive C: and private state files, removed however it ends here.
  runtime::ProcessFolderScope runtimeFolder;
  HostStart start = StartHost(args, env, info, hooks);
  putLines(start.err, stderr);
  // --help and --version are ours; --print-settings shows values from the
  // settings file and the environment.
  if (start.parsed.settings.printSettings)
    putLines(start.out, stdout);
  else
    std::fputs(start.out.c_str(), stdout);
  std::fflush(stdout);
  // An export runs before any window, sound device or drive C: is made.
  if (start.next == HostStart::Next::Export) return RunExport(start.parsed.settings, info);
  const DesktopMessages say(info, start.parsed.settings.askData);
  if (start.next != HostStart::Next::Run) {
    // A usage error (status 2) is for the terminal that typed it.
    if (start.status == 1) say.Say(say.CannotStart(start.why));
    return start.status;
  }
  // From the lock on, every way of asking the run to end is an orderly end.
  sdl::InstallQuitSignals();
  HostSettings settings = std::move(start.parsed.settings);
  StateGuard stateGuard;
  if (settings.data) {
    std::string line;
    std::shared_ptr<DataLocation> data = stateGuard.Guard(settings.data, info.stateFiles, info.name, line);
    if (!line.empty()) std::printf("%s: %s\n", info.name.c_str(), VisibleControls(line).c_str());
    std::fflush(stdout);
    if (!data) {
      say.Say(say.CannotStart(line));
      return 1;
    }
    settings.data = std::move(data);
  }

  sdl::Backend backend;
  std::string why;
  if (!backend.Open(info.title.empty() ? info.name : info.title, settings, why)) {
    Complain(info.name, "cannot open a window: " + why);
    say.Say(say.CannotStart("cannot open a window: " + why));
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
  RunResult result = RunOnHost(machine, info, entry);
  machine.audio.reset();
  // Over the window's last screen, which stays as the program left it.
  say.Say(EndMessage(say, machine, result, noChooser, cancelled), backend.window());
  backend.Close();
  // Ended the normal way (quit handler, marker gone), but not by the user's choice.
  if (sdl::DisplayGone().load() && result.status == 0) {
    std::fprintf(stderr, "%s: the display went away\n", info.name.c_str());
    result.status = 1;
  }
  std::string hint = MissingDataHint(machine, result, info.name);

  if (std::string text = result.TextToShow(); !text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (!hint.empty()) std::printf("%s\n", VisibleControls(hint).c_str());
  std::fflush(stdout);
  return result.status;
}

}  // namespace platform
