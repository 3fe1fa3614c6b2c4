// The host entry of the programs on the desktop: the run (platform/frontend.h)
// in an SDL window, with SDL's sound and the desktop's message boxes.
#include "platform/app.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/x_display.h"

extern char** environ;

namespace platform {

namespace {

class SdlFrontend final : public Frontend {
 public:
  bool AsksForData() const override { return true; }

  void Connect() override {
    std::string why;
    backend_.Connect(why);  // Open says why, as when it connects itself
  }
  void InstallEndingSignals() override { sdl::InstallQuitSignals(); }
  bool Open(const ProgramInfo& info, const HostSettings& settings, std::string& why) override {
    if (!backend_.Open(info.title.empty() ? info.name : info.title, settings, why)) return false;
    backend_.SetIcon(info.name);
    return true;
  }
  Backend& backend() override { return backend_; }

  std::unique_ptr<audio::Device> MakeAudio(Machine& m, const std::string& name) override {
    auto audio = std::make_unique<sdl::AudioDevice>(name);
    audio->onFailure = [&m](const std::string& line) { m.Tell(line); };
    return audio;
  }

  void Close(Machine& m, RunResult& result) override {
    backend_.Close();
    // Ended the normal way (quit handler, marker gone), but not by the user's choice.
    if (sdl::DisplayGone().load() && result.status == 0) {
      std::fprintf(stderr, "%s: the display went away\n", m.programName.c_str());
      result.status = 1;
    }
  }
  bool Shown() const override { return !sdl::DisplayGone().load(); }

  void Say(const std::string& title, const std::string& text) override {
    sdl::ShowMessageBox(title, sdl::WrapLines(text, 64), backend_.window());
  }

 private:
  sdl::Backend backend_;
};

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  SdlFrontend frontend;
  return RunFrontend(frontend, args, env, info, entry);
}

}  // namespace platform
