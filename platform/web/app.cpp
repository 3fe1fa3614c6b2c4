// The host entry of both programs in the browser: the page has put the data
// and the persistent storage in place and passes host settings as arguments.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/machine.h"
#include "platform/web/backend.h"

extern char** environ;

extern "C" {
void ors_web_ended(int status, const char* text);
void ors_web_download(const char* name, const char* mime, const void* data, int length);
}

namespace platform {

namespace {

std::string TrimTrailingBlankRows(const std::string& text) {
  size_t end = text.find_last_not_of("\n ");
  if (end == std::string::npos) return {};
  return text.substr(0, end + 1);
}

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The overlays of read-only data and drive C: live in the page's
  // persistent storage, which the page mounts at /persist.
  setenv("XDG_STATE_HOME", "/persist/state", 0);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);

  ParseResult parsed = LoadHostSettings(args, env, info.name);
  for (const std::string& w : parsed.warnings) std::fprintf(stderr, "%s: %s\n", info.name.c_str(), w.c_str());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), parsed.error.c_str());
    ors_web_ended(2, parsed.error.c_str());
    return 2;
  }
  HostSettings settings = std::move(parsed.settings);
  if (std::string error = ResolveHostDefaults(settings, info.name); !error.empty()) {
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), error.c_str());
    ors_web_ended(1, error.c_str());
    return 1;
  }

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
  StartClockNow(machine.clock);
  if (std::string problem = CheckPrinterSetting(machine.settings.printer); !problem.empty()) machine.Tell(problem);

  RunResult result;
  try {
    result = RunProgram(machine, entry);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: internal error: %s\n", info.name.c_str(), e.what());
    result.status = 70;
  }
  backend.SetAudio(nullptr);
  machine.audio.reset();
  std::string text = TrimTrailingBlankRows(result.finalText);
  if (!text.empty()) std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  ors_web_ended(result.status, text.c_str());
  return result.status;
}

}  // namespace platform
