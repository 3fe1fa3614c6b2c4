// Runs a script of user input on the headless harness: the screens a real
// window must come to, and the emulated time the program charged for them.
//
//   headless_script veltmoor|leafmere OUT_DIR [--dir=PATH] [HOST_SETTINGS...] [-- DOS_PARAMS...] < SCRIPT
//
// One command a line ('#' starts a comment):
//   move X Y | press | release | key NAME | wheel N    input (N > 0: towards the user)
//   idle | run MS                                      run until idle, or for MS of emulated time
//   record MS PREFIX                                   run MS, writing PREFIX-NNN.ppm at every change
//   shot NAME                                          run until idle, write NAME.ppm, print
//                                                      "shot NAME WORK_US FIRST_US"
//   snap NAME                                          the same at once (in the middle of work)
//   restart                                            end the program (a quit request), start it anew
// A "!" before an input times it: WORK_US adds up, for each timed input
// since the last shot, the emulated time from it to the last change of the
// screen before the next input; FIRST_US is the time from the first of them
// to the first change. The start of the program is timed as well.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bookreader/bookreader.h"
#include "magazine/magazine.h"
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::Session;

struct PcKey {
  uint8_t character, scan;  // character 0: an extended key
};

// Key names as xdotool spells them.
bool KeyFor(const std::string& name, PcKey& key) {
  static const std::map<std::string, PcKey> named = {
      {"Escape", {27, 1}},  {"Return", {13, 28}}, {"space", {' ', 57}}, {"BackSpace", {8, 14}}, {"plus", {'+', 13}},
      {"minus", {'-', 12}}, {"equal", {'=', 13}}, {"slash", {'/', 53}}, {"Up", {0, 72}},        {"Down", {0, 80}},
      {"Left", {0, 75}},    {"Right", {0, 77}},   {"Prior", {0, 73}},   {"Next", {0, 81}},      {"F1", {0, 59}},
  };
  if (auto it = named.find(name); it != named.end()) {
    key = it->second;
    return true;
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    key = {static_cast<uint8_t>(name[0]), 0};
    return true;
  }
  return false;
}

bool WritePpm(const fs::path& path, const platform::Frame& f) {
  std::string bytes = "P6\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n255\n";
  bytes.reserve(bytes.size() + f.pixels.size() * 3);
  for (uint32_t p : f.pixels) {
    bytes += static_cast<char>(p >> 16);
    bytes += static_cast<char>(p >> 8);
    bytes += static_cast<char>(p);
  }
  const fs::path part = path.string() + ".part";
  FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !ok) return false;
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

// The script's state: which timed input is being followed, and its changes.
class Runner {
 public:
  Runner(Session& s, fs::path out) : s_(&s), out_(std::move(out)) { Timed(); }

  // A new program session: its start is timed as the first one's was.
  void Restart(Session& s) {
    s_ = &s;
    following_ = false;
    workUs_ = 0;
    firstUs_ = startUs_ = -1;
    Timed();
  }

  // Steps through emulated time a millisecond at a time, so that the
  // changes of the screen are seen when they happen.
  void RunIdle() {
    for (uint64_t ms = 0; ms < 60'000 && !s_->Ended(); ++ms) {
      const bool settled = s_->WaitIdle(1);
      Look();
      if (settled) return;
    }
  }
  void Run(uint64_t ms, const std::string& prefix = {}) {
    int n = 0;
    for (uint64_t i = 0; i < ms && !s_->Ended(); ++i) {
      s_->RunFor(1);
      if (Look() && !prefix.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "-%03d.ppm", n++);
        Shot(out_ / (prefix + name));
      }
    }
  }

  // Before each input: the one followed so far is done.
  void Input(bool timed) {
    Close();
    if (timed) Timed();
  }

  bool Shot(const fs::path& path) {
    platform::Frame f;
    platform::RenderFrame(s_->machine().video, f);
    return WritePpm(path, f);
  }

  void Report(const std::string& name) {
    Close();
    std::printf("shot %s %llu %lld\n", name.c_str(), static_cast<unsigned long long>(workUs_),
                firstUs_ < 0 ? -1LL : static_cast<long long>(firstUs_));
    std::fflush(stdout);
    workUs_ = 0;
    firstUs_ = -1;
    startUs_ = -1;
  }

 private:
  uint64_t Now() { return s_->machine().clock.nowUs; }

  void Timed() {
    following_ = true;
    inputUs_ = lastChangeUs_ = Now();
    if (startUs_ < 0) startUs_ = static_cast<int64_t>(inputUs_);
    generation_ = s_->machine().video.generation;
    platform::RenderFrame(s_->machine().video, shown_);
  }

  void Close() {
    if (following_) workUs_ += lastChangeUs_ - inputUs_;
    following_ = false;
  }

  // Whether the screen changed since the last look: what it shows, not
  // only what was written (a box put back over the same pixels is no change).
  bool Look() {
    const uint64_t g = s_->machine().video.generation;
    if (g == generation_) return false;
    generation_ = g;
    platform::Frame f;
    platform::RenderFrame(s_->machine().video, f);
    if (f.width == shown_.width && f.height == shown_.height && f.pixels == shown_.pixels) return false;
    shown_ = std::move(f);
    if (following_) {
      lastChangeUs_ = Now();
      if (firstUs_ < 0) firstUs_ = static_cast<int64_t>(Now()) - startUs_;
    }
    return true;
  }

  Session* s_;
  fs::path out_;
  bool following_ = false;
  uint64_t inputUs_ = 0, lastChangeUs_ = 0, generation_ = 0, workUs_ = 0;
  platform::Frame shown_;
  int64_t firstUs_ = -1, startUs_ = -1;
};

int Fail(int line, const std::string& what) {
  std::fprintf(stderr, "headless_script: line %d: %s\n", line, what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: headless_script veltmoor|leafmere OUT_DIR [--dir=PATH] [SETTINGS...] [-- PARAMS...]\n");
    return 2;
  }
  const std::string program = argv[1];
  if (program != "veltmoor" && program != "leafmere") {
    std::fprintf(stderr, "headless_script: no program %s\n", program.c_str());
    return 2;
  }
  const fs::path out = argv[2];
  std::error_code ec;
  fs::create_directories(out, ec);
  platform::headless::Options o;
  o.programName = program;
  bool params = false;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (params)
      o.params.push_back(a);
    else if (a == "--")
      params = true;
    else if (a.rfind("--dir=", 0) == 0)
      o.dir = a.substr(6);
    else
      o.hostArgs.push_back(a);
  }
  const auto entry = program == "veltmoor" ? magazine::Main : bookreader::Main;
  auto session = std::make_unique<Session>(o, entry);
  Runner r(*session, out);

  std::string text;
  for (int line = 1; std::getline(std::cin, text); ++line) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream in(text);
    std::string cmd;
    if (!(in >> cmd)) continue;
    const bool timed = cmd[0] == '!';
    if (timed) cmd.erase(0, 1);
    Session& s = *session;
    if (cmd == "restart") {
      session.reset();
      session = std::make_unique<Session>(o, entry);
      r.Restart(*session);
    } else if (cmd == "move") {
      int x = 0, y = 0;
      if (!(in >> x >> y)) return Fail(line, "move needs X Y");
      r.Input(timed);
      s.MoveTo(x, y);
    } else if (cmd == "press" || cmd == "release") {
      r.Input(timed);
      if (cmd == "press")
        s.Press(1);
      else
        s.Release();
    } else if (cmd == "key") {
      std::string name;
      PcKey k{};
      if (!(in >> name) || !KeyFor(name, k)) return Fail(line, "no key " + name);
      r.Input(timed);
      if (k.character)
        s.Key(k.character, k.scan);
      else
        s.ExtendedKey(k.scan);
    } else if (cmd == "wheel") {
      int n = 0;
      if (!(in >> n)) return Fail(line, "wheel needs N");
      r.Input(timed);
      s.Wheel(n);
    } else if (cmd == "idle") {
      r.RunIdle();
    } else if (cmd == "run" || cmd == "record") {
      uint64_t ms = 0;
      std::string prefix;
      if (!(in >> ms) || (cmd == "record" && !(in >> prefix))) return Fail(line, cmd + " needs its arguments");
      r.Run(ms, prefix);
    } else if (cmd == "shot" || cmd == "snap") {
      std::string name;
      if (!(in >> name)) return Fail(line, cmd + " needs NAME");
      if (cmd == "shot") r.RunIdle();
      if (!r.Shot(out / (name + ".ppm"))) return Fail(line, "cannot write " + (out / name).string());
      r.Report(name);
    } else {
      return Fail(line, "no command " + cmd);
    }
    if (session->Ended()) {
      std::printf("ended %d\n", session->Result().status);
      return 0;
    }
  }
  return 0;
}
