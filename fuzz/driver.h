// What the magazine and toolkit fuzz targets share: a scratch data
// directory holding a small but complete magazine issue, and a scripted
// stand-in for the user that the machine calls whenever it polls.
//
// The script runs inside the machine's own Sync, on one thread: no window,
// no real time. Each step is applied once the program has gone idle; when
// the steps are used up, or the sync budget is spent (a program stuck in a
// loop no input can end), it asks the program to quit the normal way.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/png.h"
#include "platform/host/print_sinks.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace fuzzdrv {

namespace fs = std::filesystem;

struct Step {
  enum Kind { Move, Down, Up, Key } kind;
  int x = 0, y = 0;
  uint8_t character = 0, scan = 0;
};

inline std::vector<Step> Click(int x, int y) { return {{Step::Move, x, y}, {Step::Down, x, y}, {Step::Up, x, y}}; }
inline Step KeyStep(uint8_t character, uint8_t scan = 0) { return {Step::Key, 0, 0, character, scan}; }

class Script final : public platform::Backend {
 public:
  explicit Script(std::vector<Step> steps, uint64_t budget = 200000) : steps_(std::move(steps)), budget_(budget) {}

  void Sync(platform::Machine& m, platform::Wait why) override {
    if (++syncs_ > budget_) {
      m.RequestQuit();
      return;
    }
    if (!m.Resting(why)) return;
    if (next_ >= steps_.size()) {
      m.RequestQuit();
      return;
    }
    if (std::getenv("ORS_FUZZ_TRACE")) {
      std::fprintf(stderr, "step %zu at %llu ms, mode %d\n", next_,
                   static_cast<unsigned long long>(m.clock.nowUs / 1000), static_cast<int>(m.video.mode));
      if (const char* dir = std::getenv("ORS_FUZZ_SHOTS")) {
        platform::Frame frame;
        platform::RenderFrame(m.video, frame);
        platform::WritePng(std::string(dir) + "/step" + std::to_string(next_) + ".png", frame);
      }
    }
    const Step& s = steps_[next_++];
    switch (s.kind) {
      case Step::Move: platform::HostMouse(s.x, s.y, buttons_); break;
      case Step::Down:
        buttons_ = 1;
        platform::HostMouse(s.x, s.y, buttons_);
        break;
      case Step::Up:
        buttons_ = 0;
        platform::HostMouse(s.x, s.y, buttons_);
        break;
      case Step::Key: platform::PushKey(s.character, s.scan); break;
    }
  }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t syncs_ = 0, budget_;
  int buttons_ = 0;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
inline void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
  WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
}

// An index line: a title of 30 columns, then the article's file name.
inline std::string IndexLine(const std::string& title, const std::string& file) {
  std::string line = title;
  line.resize(30, ' ');
  return line + file;
}

// The smallest module the player accepts: 31 empty instruments, one
// pattern of silence, "M.K.".
inline std::string TinyModule() {
  std::string mod(1084 + 1024, '\0');
  const std::string title = "fuzz tune";
  mod.replace(0, title.size(), title);
  mod[950] = 1;
  mod[951] = 127;
  mod.replace(1080, 4, "M.K.");
  return mod;
}

// Four 15x15 images of the saved-image form, 126 bytes each.
inline std::string ArrowFile() {
  std::string one(126, '\0');
  one[0] = 14;
  one[2] = 14;
  for (size_t i = 4; i < 124; ++i) one[i] = static_cast<char>(i % 3 == 0 ? 0xFF : 0x0F);
  return one + one + one + one;
}

// A fresh scratch data directory per process with a complete issue; drive
// C: is a folder inside it. Files a target overwrites are rewritten each run.
struct Scratch {
  fs::path dir, driveC;
  explicit Scratch(const char* stem) {
    dir = fs::temp_directory_path() / (std::string(stem) + "-" + std::to_string(getpid()));
    driveC = dir / "drive-c";
    fs::create_directories(driveC);
    Reset();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Puts the issue back as it was (a run may delete or replace files).
  void Reset() const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path() != driveC) fs::remove_all(e.path(), ec);
    for (const auto& e : fs::directory_iterator(driveC, ec)) fs::remove_all(e.path(), ec);
    const std::string index =
        IndexLine("A first article", "FIRST") + "\r\n" + IndexLine("Zebra notes", "SECOND") + "\r\n";
    for (const char* name : {"ARTICLES.VMX", "REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) WriteFile(dir / name, index);
    WriteFile(dir / "FIRST.TXT", "~`  First\r\n1\r\nSHOT.PCX\r\nSome text.\r\n");
    WriteFile(dir / "SECOND.TXT", "Second\r\nMore text.\r\n");
    WriteFile(dir / "NEXT.TXT", "See you next time.\r\n");
    WriteFile(dir / "SCRLWIN.VGA", ArrowFile());
    WriteFile(dir / "VELTMOOR.CFG", "Fuzz issue 1\r\n");
    WriteFile(dir / "TUNE.MOD", TinyModule());
  }
  platform::HostSettings Settings() const {
    platform::HostSettings s;
    s.dir = dir.string();
    s.driveC = driveC.string();
    s.printer = "file:" + (driveC / "printer.out").string();
    platform::OpenHostDataLocation(s, "veltmoor");
    return s;
  }
};

// Contents-screen places the scripts press.
constexpr int kRowX = 250;
inline int RowY(int r) { return 201 + 10 * (r - 1) + 4; }
constexpr int kViewX = 320, kViewY = 325;
inline int LetterX(char c) { return 172 + 20 * ((c - 'A') % 13 + 1) + 8; }
inline int LetterY(char c) { return (c - 'A') < 13 ? 159 : 179; }
inline int TabX(int i) { return 193 + 66 * (i - 1) + 28; }
constexpr int kTabY = 132;

inline void Append(std::vector<Step>& to, const std::vector<Step>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace fuzzdrv
