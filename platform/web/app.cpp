// The host entry of both programs in the browser: the page has put the data
// and the persistent storage in place and passes host settings as arguments.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "platform/web/backend.h"

extern char** environ;

extern "C" {
// how: 0 the program ran and ended, 1 it found no data, 2 the start was refused.
void ors_web_ended(int status, const char* text, int how);
void ors_web_download(const char* name, const char* mime, const void* data, int length);
}

namespace platform {

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The overlays of read-only data and drive C: live in the page's
  // persistent storage, which the page mounts at /persist.
  setenv("XDG_STATE_HOME", "/persist/state", 0);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);

  HostStart start = StartHost(args, env, info);
  if (!start.err.empty()) std::fputs(start.err.c_str(), stderr);
  if (!start.out.empty()) std::fputs(start.out.c_str(), stdout);
  if (start.next != HostStart::Next::Run) {
    // No export in the page: a start that is not a run ends with its reason.
    const std::string why = start.next == HostStart::Next::Export ? std::string("no export in the browser") : start.why;
    ors_web_ended(start.next == HostStart::Next::Export ? 2 : start.status, why.c_str(), 2);
    return start.status;
  }
  HostSettings settings = std::move(start.parsed.settings);

  web::Backend backend;
  backend.Open(info.title.empty() ? info.name : info.title, settings);
  const bool sound = settings.audio != "none";
  Machine machine(std::move(settings), &backend);
  machine.programName = info.name;
  machine.echoTerminal = true;
  if (sound) {
    auto audio = std::make_unique<web::AudioDevice>();
    backend.SetAudio(audio.get());
    machine.audio = std::move(audio);
  }
  // A finished print job is the user's as a download of the sink's file.
  machine.printer.finished = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool pdf = name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
    ors_web_download(name.c_str(), pdf ? "application/pdf" : "text/plain; charset=utf-8", data.data(),
                     static_cast<int>(data.size()));
  };
  RunResult result = RunOnHost(machine, info, entry);
  backend.SetAudio(nullptr);
  machine.audio.reset();
  std::string text = result.TextToShow();
  if (!text.empty()) std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  // A start refused for a missing file: the page says where it looked and how to open another.
  const bool missed = result.status == 1 && !result.runtimeError && machine.dos.dataMissed;
  ors_web_ended(result.status, text.c_str(), missed ? 1 : 0);
  return result.status;
}

}  // namespace platform
