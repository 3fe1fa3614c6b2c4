// webref [--program=leafmere] OUT_DIR DATA: runs the magazine (or the book
// reader) on DATA with a backend that keeps
// every distinct picture the window could show (through the window's own
// presenter, pointer included) until the program first waits for input.
// Writes OUT_DIR/frames.txt (one hash a line, in order, with the first
// screen shown marked "welcome" and the one it waits on "contents") and
// welcome.png, contents.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bookreader/bookreader.h"
#include "magazine/magazine.h"
#include "platform/graph.h"
#include "platform/host/png.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "platform/view/present.h"

namespace {

using platform::Machine;

// FNV-1a over the red, green and blue bytes, row by row (the web test's too).
uint32_t Hash(const std::vector<uint32_t>& px) {
  uint32_t h = 2166136261u;
  for (uint32_t p : px)
    for (int shift : {16, 8, 0}) {
      h ^= (p >> shift) & 0xFF;
      h *= 16777619u;
    }
  return h;
}

class Recorder final : public platform::Backend {
 public:
  struct Shot {
    uint32_t hash;
    std::vector<uint32_t> pixels;
  };
  std::vector<Shot> shots;
  bool idle = false;

  void Sync(Machine& m, platform::Wait why) override {
    if (idle) return;
    Record(m);
    if (m.Resting(why)) {
      idle = true;
      m.RequestQuit();
    }
  }

 private:
  void Record(Machine& m) {
    const platform::view::Pointer pointer = platform::view::DriverPointer(m.mouse);
    if (m.video.generation == generation_ && pointer == pointer_) return;
    generation_ = m.video.generation;
    pointer_ = pointer;
    platform::view::Target t{target_.data(), 640, 640, 480, 16, 8, 0, 0};
    presenter_.Present(m.video, pointer, t);
    uint32_t h = Hash(target_);
    if (shots.empty() || shots.back().hash != h) shots.push_back({h, target_});
  }

  platform::view::Presenter presenter_;
  std::vector<uint32_t> target_ = std::vector<uint32_t>(640 * 480);
  uint64_t generation_ = ~uint64_t{0};
  platform::view::Pointer pointer_{};
};

bool Save(const std::filesystem::path& path, const std::vector<uint32_t>& px) {
  std::ofstream f(path, std::ios::binary);
  bool ok = platform::EncodePng(px.data(), 640, 480, [&f](const uint8_t* d, size_t n) {
    f.write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
    return static_cast<bool>(f);
  });
  return ok && f.good();
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = "veltmoor";
  if (argc == 4 && std::string(argv[1]) == "--program=leafmere") {
    program = "leafmere";
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: webref [--program=leafmere] OUT_DIR DATA\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out / "state");
  std::filesystem::create_directories(out / "c");
  std::vector<std::string> args = {std::string("--dir=") + argv[2], "--drive-c=" + (out / "c").string(),
                                   "--printer=none", "--no-settings-file"};
  auto parsed = platform::ParseHostSettings(args, {});
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "webref: %s\n", parsed.error.c_str());
    return 2;
  }
  parsed.settings.stateDir = (out / "state").string();
  if (std::string e = platform::ResolveHostDefaults(parsed.settings, program); !e.empty()) {
    std::fprintf(stderr, "webref: %s\n", e.c_str());
    return 1;
  }
  Recorder recorder;
  Machine machine(std::move(parsed.settings), &recorder);
  machine.programName = program;
  platform::RunProgram(machine, program == "leafmere" ? bookreader::Main : magazine::Main);
  if (!recorder.idle || recorder.shots.empty()) {
    std::fprintf(stderr, "webref: %s never waited for input\n%s", program.c_str(), machine.terminal.c_str());
    return 1;
  }
  // The welcome screen: the first picture that is not all black (the
  // magazine's desktop drawn behind the welcome line, before the contents
  // window; the book reader's desktop before its book choice).
  size_t welcome = 0;
  while (welcome < recorder.shots.size() &&
         std::all_of(recorder.shots[welcome].pixels.begin(), recorder.shots[welcome].pixels.end(),
                     [](uint32_t p) { return p == 0; }))
    ++welcome;
  if (welcome + 1 >= recorder.shots.size()) {
    std::fprintf(stderr, "webref: no welcome screen before the contents screen\n");
    return 1;
  }
  std::ofstream list(out / "frames.txt");
  for (size_t i = 0; i < recorder.shots.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%08x", recorder.shots[i].hash);
    list << line << (i == welcome ? " welcome" : "") << (i + 1 == recorder.shots.size() ? " contents" : "") << "\n";
  }
  if (!Save(out / "welcome.png", recorder.shots[welcome].pixels) ||
      !Save(out / "contents.png", recorder.shots.back().pixels) || !list.good()) {
    std::fprintf(stderr, "webref: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%zu frames\n", recorder.shots.size());
  return 0;
}
