// The headless backend and the test session around it.
#include "platform/headless/harness.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/cp437.h"
#include "platform/graph.h"
#include "platform/host/datalocation.h"
#include "platform/host/png.h"
#include "platform/host/print_sinks.h"
#include "platform/host/start.h"
#include "platform/input.h"

namespace platform::headless {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Scan codes of the US layout for typed ASCII; programs compare characters,
// but a BIOS always delivers both.
uint8_t AsciiScan(uint8_t c) {
  static constexpr const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static constexpr uint8_t first[] = {2, 16, 30, 43};
  if (c == ' ') return 57;
  if (c == 13) return 28;
  if (c == 27) return 1;
  if (c == 8) return 14;
  if (c == 9) return 15;
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (static_cast<uint8_t>(rows[r][i]) == c || static_cast<uint8_t>(shifted[r][i]) == c)
        return static_cast<uint8_t>(first[r] + i);
  return 0;
}

std::filesystem::path MakeTempDir(const char* stem) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string templ = (base / (std::string(stem) + "-XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return std::filesystem::path(buf.data());
}

}  // namespace

struct Session::Impl final : Backend {
  Options options;
  std::function<void()> entry;
  std::unique_ptr<Machine> machine;
  std::filesystem::path driveC, ownedTemp;
  std::vector<std::string> toldEarly;  // lines of the start, before the machine

  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  bool programTurn = false;  // who runs now; the other one waits
  bool started = false;
  bool ended = false;
  RunResult result;

  // What ends the program's current turn.
  uint64_t deadlineUs = kNever;
  bool stopOnIdle = false;
  bool stopAtFirstSync = true;
  bool settled = false;  // the turn ended because the program went idle
  bool kill = false;     // every Sync ends the program (the destructor's last resort)

  int hostX = 320, hostY = 240;
  HostButtons buttons;  // the window's rule for presses shorter than a look

  void Sync(Machine& m, Wait why) override {
    if (kill) throw ProgramEnd{0, 0, false};
    if (buttons.Apply(m)) HostMouse(hostX, hostY, buttons.buttons());
    const bool waitingForKey = why == Wait::KeyWait && m.Resting(why);
    bool yield = false;
    if (stopAtFirstSync) {
      stopAtFirstSync = false;
      yield = true;
    }
    // The window's own rule: where it would sleep, a test looks; so a
    // program that seems idle mid-work fails its test as it would stall
    // the window. A release still held back is input yet to come.
    if (stopOnIdle && m.Resting(why) && !buttons.holding()) {
      settled = true;
      yield = true;
    }
    if (waitingForKey && m.clock.nowUs < deadlineUs) {
      // Nothing happens while the BIOS waits for a key: time runs to the deadline.
      if (deadlineUs != kNever) m.clock.nowUs = deadlineUs;
      yield = true;
    }
    if (m.clock.nowUs >= deadlineUs) yield = true;
    if (yield) HandBack();
    if (kill) throw ProgramEnd{0, 0, false};
  }

  // Program thread: gives the turn to the test and waits to get it back.
  void HandBack() {
    std::unique_lock lock(mu);
    programTurn = false;
    cv.notify_all();
    cv.wait(lock, [&] { return programTurn; });
  }

  void ProgramMain() {
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return programTurn; });
    }
    RunResult r;
    try {
      r = RunProgram(*machine, entry);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "headless: the program ended by an exception: %s\n", e.what());
      r.status = -1;
    } catch (...) {
      std::fprintf(stderr, "headless: the program ended by an unknown exception\n");
      r.status = -1;
    }
    std::unique_lock lock(mu);
    result = std::move(r);
    ended = true;
    programTurn = false;
    cv.notify_all();
  }

  // Test thread: lets the program run until it hands back or ends.
  void Resume() {
    std::unique_lock lock(mu);
    if (ended) return;
    if (!started) {
      started = true;
      thread = std::thread([this] { ProgramMain(); });
    }
    programTurn = true;
    cv.notify_all();
    cv.wait(lock, [&] { return !programTurn; });
  }

  bool RunUntil(uint64_t ms, bool idle) {
    if (ended) return true;
    uint64_t now = machine->clock.nowUs;
    deadlineUs = ms >= (kNever - now) / 1000 ? kNever : now + ms * 1000;
    stopOnIdle = idle;
    settled = false;
    Resume();
    stopOnIdle = false;
    return ended || settled;
  }

  bool Running() const { return started && !ended; }
};

Session::Session(Options options, std::function<void()> entry) : impl_(std::make_unique<Impl>()) {
  auto& s = *impl_;
  s.options = std::move(options);
  s.entry = std::move(entry);

  // The session's own folders: drive C:, and the state and print folders,
  // so that nothing of a test lands in the user's.
  auto temp = [&s] {
    if (s.ownedTemp.empty()) s.ownedTemp = MakeTempDir("ors-session");
    return s.ownedTemp;
  };
  if (!s.options.driveC.empty()) {
    s.driveC = s.options.driveC;
  } else {
    s.driveC = temp() / "c";
    std::error_code ec;
    std::filesystem::create_directories(s.driveC, ec);
  }
  // The start the programs have, on the session's arguments and
  // environment: the host's own never reach a test, nor does a settings
  // file (the environment names no HOME).
  std::vector<std::string> args = {"--drive-c=" + s.driveC.string(), "--print-dir=" + (temp() / "print").string()};
  args.insert(args.end(), s.options.hostArgs.begin(), s.options.hostArgs.end());
  args.push_back("--dir=" + (s.options.dir.empty() ? std::string(".") : s.options.dir.string()));
  args.emplace_back("--");
  args.insert(args.end(), s.options.params.begin(), s.options.params.end());
  std::vector<std::string> env = s.options.env;
  bool stateNamed = false;
  for (const std::string& e : env) stateNamed = stateNamed || e.rfind("XDG_STATE_HOME=", 0) == 0;
  if (!stateNamed) env.push_back("XDG_STATE_HOME=" + (temp() / "state").string());
  ProgramInfo info;
  info.name = s.options.programName;
  info.openEntry = s.options.openEntry;
  StartHooks hooks;
  // Lines of the data location go to the session's terminal, those said
  // before the machine exists as soon as it does.
  hooks.tell = [&s](const std::string& line) {
    if (s.machine)
      s.machine->Tell(line);
    else
      s.toldEarly.push_back(line);
  };
  HostStart start = StartHost(args, env, info, hooks);
  if (!start.err.empty()) std::fprintf(stderr, "headless: %s", start.err.c_str());
  HostSettings settings = std::move(start.parsed.settings);
  if (!settings.data) {
    // A data location that cannot be opened is, to the program, a folder
    // that is not there; why is on the terminal where there is something.
    struct stat st;
    if (!start.why.empty() && stat(settings.dir.c_str(), &st) == 0) s.toldEarly.push_back(start.why);
    settings.data = MakeMissingLocation(settings.dir);
  }

  s.machine = std::make_unique<Machine>(std::move(settings), &s);
  s.machine->programName = s.options.programName;
  ConnectHostPrinter(*s.machine);
  for (const std::string& line : s.toldEarly) s.machine->Tell(line);
  auto& c = s.machine->clock;
  c.startYear = s.options.year;
  c.startMonth = s.options.month;
  c.startDay = s.options.day;
  c.startDow = s.options.dayOfWeek;
  c.startSecondOfDay = int64_t{s.options.hour} * 3600 + int64_t{s.options.minute} * 60;

  // Run to the program's first service call, so that the machine is current
  // and input can be given before the first WaitIdle.
  s.deadlineUs = kNever;
  s.Resume();
}

Session::~Session() {
  auto& s = *impl_;
  if (s.Running()) {
    s.machine->RequestQuit();
    for (int i = 0; i < 20 && !s.ended; ++i) s.RunUntil(1000, false);
    if (!s.ended) {
      std::fprintf(stderr, "headless: the program did not end on a quit request; ending it\n");
      s.kill = true;
      while (!s.ended) s.RunUntil(1000, false);
    }
  }
  if (s.thread.joinable()) s.thread.join();
  s.machine.reset();
  if (!s.ownedTemp.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(s.ownedTemp, ec);
  }
}

bool Session::WaitIdle(uint64_t maxMs) { return impl_->RunUntil(maxMs, true); }

void Session::RunFor(uint64_t ms) { impl_->RunUntil(ms, false); }

void Session::MoveTo(int x, int y) {
  auto& s = *impl_;
  s.hostX = x;
  s.hostY = y;
  if (s.Running()) HostMouse(x, y, s.buttons.buttons());
}

void Session::Press(int buttons) {
  auto& s = *impl_;
  if (!s.Running()) return;
  const Machine& m = *s.machine;
  for (int bit : {1, 2, 4}) {
    const bool want = buttons & bit, now = s.buttons.down() & bit;
    if (want && !now) s.buttons.Press(m, bit);
    if (!want && now) s.buttons.Release(m, bit);
  }
  s.buttons.Apply(m);
  HostMouse(s.hostX, s.hostY, s.buttons.buttons());
}

void Session::Release() { Press(0); }

void Session::Wheel(int notches) {
  if (impl_->Running()) HostMouseWheel(notches);
}

void Session::Click(int x, int y) {
  MoveTo(x, y);
  WaitIdle();
  Press(1);
  WaitIdle();
  Release();
  WaitIdle();
}

void Session::Key(uint8_t character, uint8_t scan) {
  if (!impl_->Running()) return;
  PushKey(character, scan ? scan : AsciiScan(character));
}

void Session::ExtendedKey(uint8_t scan) {
  if (impl_->Running()) PushKey(0, scan);
}

void Session::Type(const std::string& text) {
  for (char32_t cp : DecodeUtf8(text, true)) {
    uint8_t c = cp < 0x80 ? static_cast<uint8_t>(cp) : UnicodeToCp437(cp);
    if (c == 0) continue;
    Key(c);
    WaitIdle();
  }
}

void Session::AdvanceClock(uint64_t ms) { impl_->machine->Advance(ms * 1000); }

void Session::RequestQuit() { impl_->machine->RequestQuit(); }

bool Session::Ended() const { return impl_->ended; }

RunResult Session::Result() const { return impl_->result; }

int Session::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= 640 || y >= 480) return -1;
  return PlanarPixel(impl_->machine->video, x, y);
}

uint32_t Session::Rgb(int x, int y) const {
  Frame f;
  RenderFrame(impl_->machine->video, f);
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return 0;
  return f.pixels[static_cast<size_t>(y) * f.width + x];
}

std::vector<std::string> Session::TextRows() const { return platform::TextRows(impl_->machine->video); }

bool Session::TextAt(int x, int y, const std::string& text, int font, int size, int colour) const {
  auto pixels = graph::TextPixels(font, size, text);
  if (pixels.empty()) return false;
  int w = 0, h = 0;
  for (auto [dx, dy] : pixels) {
    w = std::max(w, dx + 1);
    h = std::max(h, dy + 1);
  }
  w = std::max(w, graph::TextWidthIn(font, size, text));
  std::vector<bool> on(static_cast<size_t>(w) * h, false);
  for (auto [dx, dy] : pixels)
    if (dx >= 0 && dy >= 0) on[static_cast<size_t>(dy) * w + dx] = true;

  // The background is the commonest colour of the box's other pixels.
  int counts[16] = {};
  int offPixels = 0;
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      if (!on[static_cast<size_t>(dy) * w + dx]) {
        int p = Pixel(x + dx, y + dy);
        if (p >= 0) ++counts[p], ++offPixels;
      }
  int background = offPixels ? static_cast<int>(std::max_element(counts, counts + 16) - counts) : -1;

  int want = colour;
  for (auto [dx, dy] : pixels) {
    int p = Pixel(x + dx, y + dy);
    if (p < 0) return false;
    if (want < 0) {
      if (p == background) return false;
      want = p;  // text is drawn in one colour
    } else if (p != want) {
      return false;
    }
  }
  // A solid area of the text's colour is no text.
  return offPixels == 0 || counts[want] < offPixels;
}

std::string Session::PrinterOutput() const { return impl_->machine->printer.everything; }

std::string Session::Terminal() const { return impl_->machine->terminal; }

bool Session::SavePng(const std::filesystem::path& path) const {
  Frame f;
  RenderFrame(impl_->machine->video, f);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return WritePng(path.string(), f);
}

Machine& Session::machine() { return *impl_->machine; }

const Options& Session::options() const { return impl_->options; }

std::filesystem::path Session::DriveC() const { return impl_->driveC; }

}  // namespace platform::headless
