// The run of a program on a host that shows it, the same for every backend.
#include "platform/frontend.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"
#include "platform/host/file_services.h"
#include "platform/host/modules/module.h"
#include "platform/host/runtime_dir.h"
#include "platform/host/signals.h"
#include "platform/host/state_guard.h"
#include "platform/machine.h"
#include "platform/terminal_text.h"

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

// What a start gives a user: each line with the data's control characters
// shown as escapes.
void PutLines(const std::string& text, FILE* to) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::fprintf(to, "%s\n", VisibleControls(std::string_view(text).substr(at, end - at)).c_str());
    at = end + 1;
  }
}

// Started from the desktop (--ask-data), nobody reads the terminal: what
// stops a start is said in a message box as well, over the window when
// there is one. The window's own screens stay as they are.
class DesktopMessages {
 public:
  DesktopMessages(Frontend& frontend, const ProgramInfo& info, bool on)
      : frontend_(frontend), on_(on), title_(info.title.empty() ? info.name : info.title) {}

  void Say(const std::string& text) const {
    if (on_ && !text.empty()) frontend_.Say(title_, text);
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

  Frontend& frontend_;
  bool on_;
  std::string title_;
};

// What the window ended on, in one sentence or two for the desktop: a start
// refused with the DOS text, the host fault behind a fatal screen, or an
// internal error. Empty when the run ended as the user asked.
std::string EndMessage(const DesktopMessages& say, const Machine& m, const RunResult& r, bool noChooser,
                       bool cancelled) {
  if (r.status == 0) return {};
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

// The run once the start said Run; the runtime folder is the caller's.
int Run(Frontend& frontend, HostSettings settings, const ProgramInfo& info, const std::function<void()>& entry,
        const DesktopMessages& say, bool noChooser, bool cancelled) {
  // While the process has one thread: the display's library reads its
  // input-method tables a character at a time through stdio, which locks the
  // file for each one once a second thread (the signals' watcher) exists.
  // A signal meanwhile waits for the handlers rather than killing the start.
  {
    HeldEndingSignals held;
    frontend.Connect();
    // From the lock on, every way of asking the run to end is an orderly end.
    frontend.InstallEndingSignals();
  }
  StateGuard stateGuard;
  if (settings.data && frontend.GuardsState()) {
    std::string line;
    std::shared_ptr<DataLocation> data = stateGuard.Guard(settings.data, info.stateFiles, info.name, line);
    if (!line.empty()) std::printf("%s: %s\n", info.name.c_str(), VisibleControls(line).c_str());
    std::fflush(stdout);
    if (!data) {
      say.Say(say.CannotStart(line));
      frontend.Ended(1, line, Frontend::End::Refused);
      return 1;
    }
    settings.data = std::move(data);
  }

  std::string why;
  if (!frontend.Open(info, settings, why)) {
    Complain(info.name, "cannot open a window: " + why);
    say.Say(say.CannotStart("cannot open a window: " + why));
    frontend.Ended(1, "cannot open a window: " + why, Frontend::End::Refused);
    return 1;
  }
  const std::string audioName = settings.audio;
  Machine machine(std::move(settings), &frontend.backend());
  machine.programName = info.name;
  machine.echoTerminal = true;
  machine.audio = frontend.MakeAudio(machine, audioName);
  frontend.SetUp(machine);
  RunResult result = RunOnHost(machine, info, entry);
  machine.audio.reset();
  // Over the window's last screen, which stays as the program left it.
  if (frontend.Shown()) say.Say(EndMessage(say, machine, result, noChooser, cancelled));
  frontend.Close(machine, result);

  const std::string text = result.TextToShow();
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  // A start refused for a missing file: where we looked and how to open another.
  const bool missed = result.status == 1 && !result.runtimeError && machine.dos.dataMissed;
  if (std::string hint = MissingDataHint(machine, result, info.name); !hint.empty() && !frontend.SaysWhereItLooked())
    std::printf("%s\n", VisibleControls(hint).c_str());
  std::fflush(stdout);
  frontend.Ended(result.status, text, missed ? Frontend::End::DataMissing : Frontend::End::Ran);
  return result.status;
}

}  // namespace

namespace {

int StartAndRun(Frontend& frontend, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const ProgramInfo& info, const std::function<void()>& entry) {
  bool noChooser = false, cancelled = false;
  StartHooks hooks;
  if (frontend.AsksForData())
    hooks.askData = [&info, &noChooser, &cancelled](const std::map<std::string, std::string>& environment) {
      ChooserResult choice = AskForDataLocation(info.name, info.title.empty() ? info.name : info.title, environment);
      noChooser = choice.tool.empty();
      cancelled = !noChooser && choice.path.empty();
      return choice.path;
    };
  // The run's drive C: and private state files, removed however it ends here.
  runtime::ProcessFolderScope runtimeFolder;
  HostStart start = StartHost(args, env, info, hooks);
  if (start.next == HostStart::Next::Export) {
    if (std::string no = frontend.NoExport(); !no.empty()) {
      start.next = HostStart::Next::Exit;
      start.status = 2;
      start.why = no;
      start.err += info.name + ": " + no + "\n";
    }
  }
  PutLines(start.err, stderr);
  // --help and --version are ours; --print-settings shows values from the
  // settings file and the environment.
  if (start.parsed.settings.printSettings)
    PutLines(start.out, stdout);
  else
    std::fputs(start.out.c_str(), stdout);
  std::fflush(stdout);
  // An export runs before any window, sound device or drive C: is made.
  if (start.next == HostStart::Next::Export) return RunExport(start.parsed.settings, info);
  const DesktopMessages say(frontend, info, start.parsed.settings.askData);
  if (start.next != HostStart::Next::Run) {
    // A usage error (status 2) is for the terminal that typed it.
    if (start.status == 1) say.Say(say.CannotStart(start.why));
    frontend.Ended(start.status, start.why, Frontend::End::Refused);
    return start.status;
  }
  return Run(frontend, std::move(start.parsed.settings), info, entry, say, noChooser, cancelled);
}

}  // namespace

int RunExport(const HostSettings& settings, const ProgramInfo& info) {
  std::string why;
  const auto* table = module::LoadTable<exporting::Table>("export", exporting::kVersion, why);
  // The loader has said why on the terminal.
  if (!table) return 1;
  return table->run(settings, info.kind, info.name.c_str());
}

int RunFrontend(Frontend& frontend, const std::vector<std::string>& args, const std::vector<std::string>& env,
                const ProgramInfo& info, const std::function<void()>& entry) {
  // What the host could not have (memory, a thread) ends the start with a
  // line, the runtime folder and the state lock given back on the way out.
  try {
    return StartAndRun(frontend, args, env, info, entry);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory to go on\n", info.name.c_str());
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), VisibleControls(e.what()).c_str());
  }
  return 1;
}

}  // namespace platform
