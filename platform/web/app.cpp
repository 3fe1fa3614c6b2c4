// The host entry of both programs in the browser: the run
// (platform/frontend.h) on the page, which has put the data and the
// persistent storage in place and passes host settings as arguments.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/web/backend.h"

extern char** environ;

extern "C" {
// how: 0 the program ran and ended, 1 it found no data, 2 the start was refused.
void ors_web_ended(int status, const char* text, int how);
void ors_web_download(const char* name, const char* mime, const void* data, int length);
}

namespace platform {

namespace {

class WebFrontend final : public Frontend {
 public:
  std::string NoExport() const override { return "no export in the browser"; }
  // One page, one program: nothing to share the state files with.
  bool GuardsState() const override { return false; }
  bool SaysWhereItLooked() const override { return true; }

  bool Open(const ProgramInfo& info, const HostSettings& settings, std::string& /*why*/) override {
    backend_.Open(info.title.empty() ? info.name : info.title, settings);
    return true;
  }
  Backend& backend() override { return backend_; }

  std::unique_ptr<audio::Device> MakeAudio(Machine& /*m*/, const std::string& name) override {
    if (name == "none") return nullptr;
    auto audio = std::make_unique<web::AudioDevice>();
    backend_.SetAudio(audio.get());
    return audio;
  }

  void SetUp(Machine& m) override {
    // A finished print job is the user's as a download of the sink's file.
    m.printer.finished = [](const std::string& path) {
      std::ifstream f(path, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      const size_t slash = path.rfind('/');
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      const bool pdf = name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
      ors_web_download(name.c_str(), pdf ? "application/pdf" : "text/plain; charset=utf-8", data.data(),
                       static_cast<int>(data.size()));
    };
  }

  void Close(Machine& /*m*/, RunResult& /*result*/) override { backend_.SetAudio(nullptr); }

  void Ended(int status, const std::string& text, End how) override {
    ors_web_ended(status, text.c_str(), how == End::Ran ? 0 : how == End::DataMissing ? 1 : 2);
  }

 private:
  web::Backend backend_;
};

}  // namespace

int HostMain(int argc, char** argv, const ProgramInfo& info, const std::function<void()>& entry) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The overlays of read-only data and drive C: live in the page's
  // persistent storage, which the page mounts at /persist.
  setenv("XDG_STATE_HOME", "/persist/state", 0);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  WebFrontend frontend;
  return RunFrontend(frontend, args, env, info, entry);
}

}  // namespace platform
