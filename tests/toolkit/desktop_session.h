// Small helpers for the toolkit's scenario tests: a fixture directory, a
// program entry that starts the desktop and then runs a body, and screen
// comparisons.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "toolkit/toolkit.h"

namespace tktest {

namespace fs = std::filesystem;
using platform::headless::DumpScreenOnFailure;
using platform::headless::Options;
using platform::headless::Session;

// A fresh data directory, removed again at the end of the test.
class FixtureDir {
 public:
  FixtureDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tk-fixture-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~FixtureDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  FixtureDir(const FixtureDir&) = delete;
  FixtureDir& operator=(const FixtureDir&) = delete;

  const fs::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
  }
  // Lines joined with CR LF, as DOS text files are.
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    Write(name, text);
  }

 private:
  fs::path path_;
};

// A GUI.INI that passes every check: colour 7 = (40, 30, 20).
inline std::vector<std::string> GoodIni() {
  return {
      "[The Orvane Desktop]",
      "Version: 2.00",
      "; colours",
      "",
      "Red:40",    // 5: number from character 5
      "Green:30",  // 6: from 7
      "Blue:20",   // 7: from 6
      "Sound:Y",
      "Wallpaper: NONE",
      "ScreenSave:5",  // 10: from 12
      "Blanktime:3",   // 11: from 11
      "",
      "",
      "Timeout:0",  // 14: from 9
      "Clockface:Y",
      "",
      "",
      "Speed:2",  // 18: character 7
      "Printer:LPT1",
      "Beeps:Y",
      "",
      "",
      "Pointer mode:D",
      "Saver:N",
      "Drive:C",
      "Wallpaper: NONE",
      "Double click:300",
      "Confirm exit:Y",
      "Show hidden:N",
  };
}

inline Options MakeOptions(const FixtureDir& dir, std::vector<std::string> hostArgs = {},
                           std::vector<std::string> params = {}) {
  Options o;
  o.dir = dir.path();
  o.hostArgs = std::move(hostArgs);
  o.params = std::move(params);
  return o;
}

// The program of a test: the desktop as both programs start it, then the
// body, then a loop that only polls.
inline std::function<void()> Desktop(std::function<void()> body = {}) {
  return [body = std::move(body)] {
    toolkit::StartDesktop();
    if (body) body();
    for (;;) toolkit::PollInput();
  };
}

// After the test changed a flag the program waits on: the machine saw no
// change, so let it run a little before waiting for it to settle.
inline bool Resume(Session& s) {
  s.RunFor(10);
  return s.WaitIdle();
}

// Every pixel of the screen (palette indices).
inline std::vector<int> Screen(const Session& s) {
  std::vector<int> px(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) px[y * 640 + x] = s.Pixel(x, y);
  return px;
}

// How many pixels differ between two screens; the first one in `where`.
inline int Differences(const std::vector<int>& a, const std::vector<int>& b, std::string* where = nullptr) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      if (n++ == 0 && where) *where = "(" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + ")";
    }
  return n;
}

// A test background so that restored areas are told from blank ones.
inline void PaintStripes() {
  namespace gr = platform::graph;
  toolkit::HidePointer();
  for (int y = 0; y < 480; y += 6) {
    gr::SetFillColour(1 + (y / 6) % 14);
    gr::Bar(0, y, 639, y + 5);
  }
  gr::SetColour(15);
  for (int x = 0; x < 640; x += 37) gr::Line(x, 0, 639 - x, 479);
}

// Where pictures of looked-at screens go.
inline fs::path PictureDir() {
  if (const char* dir = std::getenv("TEST_OUTPUT_DIR"); dir && *dir) return dir;
  return fs::current_path() / "test-screens";
}

}  // namespace tktest
