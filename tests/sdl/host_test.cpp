// The host side of the program's hints: Ctrl+C puts the copy source on the
// desktop clipboard (read back through SDL under a private X server), the
// title hint names the window, and a missing sound device is told once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hints.h"
#include "platform/host/settings.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/sdl/backend.h"

namespace {

using platform::Machine;
using platform::RunProgram;
namespace sdl = platform::sdl;
namespace host = platform::host;

// An Xvfb of the test's own, on the display number it picks itself.
class PrivateX {
 public:
  PrivateX() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // Its own complaints (sockets of other servers) are not the test's.
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      // No reset when the last client leaves: it closes a connection being set up.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number is whole only with its newline: a first read of "1" may be
    // the start of "12", another test's server.
    std::string number;
    char c = 0;
    while (pid_ > 0 && number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c != '\n' || number.empty()) return;
    // On a loaded machine the named server may not answer yet: wait for its socket.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (Answers("/tmp/.X11-unix/X" + number)) {
        display_ = ":" + number;
        return;
      }
      usleep(100 * 1000);
    }
  }
  ~PrivateX() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  static bool Answers(const std::string& socketPath) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  pid_t pid_ = -1;
  std::string display_;
};

void PushCopyKey(SDL_Window* window, SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&e);
}

// An article line with markers and code page 437 letters, as the program registers it.
std::vector<std::string> ArticleLines() { return {"Amber Keys", "", "A \x82\xC9\xCD\xBB", "~B", "plain \x9C"}; }
const char* const kArticleUtf8 = "Amber Keys\n\nA \xC3\xA9\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n~B\nplain \xC2\xA3\n";

TEST(SdlClipboardOnX, CtrlCAndCtrlInsertPutTheCopySourceOnTheDesktopClipboard) {
  PrivateX x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb answering here";
  setenv("DISPLAY", x.display().c_str(), 1);
  // Only the X driver: its own error, not a fallback's, says why if it fails.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  for (SDL_Scancode key : {SDL_SCANCODE_C, SDL_SCANCODE_INSERT}) {
    SCOPED_TRACE(SDL_GetScancodeName(key));
    platform::HostSettings settings;
    settings.scale = 1;
    sdl::Backend backend;
    std::string why;
    // A loaded server may still turn the first connections away.
    bool open = false;
    for (int attempt = 0; attempt < 30 && !open; ++attempt) {
      open = backend.Open("test", settings, why);
      if (!open) SDL_Delay(100);
    }
    ASSERT_TRUE(open) << why;
    Machine m(settings, &backend);
    bool told = false;
    std::vector<int> keys;
    RunProgram(m, [&] {
      host::CopyScope copy("the article \"Amber \x82\"", ArticleLines);
      PushCopyKey(backend.window(), key);
      for (int i = 0; i < 200000 && !told; ++i) {
        platform::KeyPressed();
        told = platform::M().terminal.find("Copied") != std::string::npos;
      }
      while (platform::KeyPressed()) keys.push_back(platform::ReadKey());
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(m.terminal, "Copied the article \"Amber \xC3\xA9\" to the clipboard (5 lines)\n");
    EXPECT_EQ(keys, std::vector<int>{});  // the program never sees the copy key
    char* text = SDL_GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), kArticleUtf8);
    SDL_free(text);
    SDL_SetClipboardText("");
    backend.Close();
  }
}

TEST(SdlClipboard, OffItIsCtrlCForTheProgram) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::HostSettings settings;
  settings.scale = 1;
  settings.clipboard = false;
  sdl::Backend backend;
  std::string why;
  ASSERT_TRUE(backend.Open("test", settings, why)) << why;
  Machine m(settings, &backend);
  std::vector<int> keys;
  RunProgram(m, [&] {
    host::CopyScope copy("the article", ArticleLines);
    PushCopyKey(backend.window(), SDL_SCANCODE_C);
    for (int i = 0; i < 200000 && !platform::KeyPressed(); ++i) {
    }
    while (platform::KeyPressed()) keys.push_back(platform::ReadKey());
  });
  EXPECT_EQ(keys, std::vector<int>{3});  // Ctrl+C types its control character
  EXPECT_EQ(m.terminal, "");
}

TEST(SdlWindow, TheTitleHintNamesTheWindow) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::HostSettings settings;
  settings.scale = 1;
  sdl::Backend backend;
  std::string why;
  ASSERT_TRUE(backend.Open("Veltmoor", settings, why)) << why;
  Machine m(settings, &backend);
  std::string first, second;
  RunProgram(m, [&] {
    host::SetTitleHint("Veltmoor - Issue 7 - Amber \x82");
    platform::KeyPressed();
    first = SDL_GetWindowTitle(backend.window());
    host::SetTitleHint("Veltmoor - Issue 7");
    platform::KeyPressed();
    second = SDL_GetWindowTitle(backend.window());
  });
  EXPECT_EQ(first, "Veltmoor - Issue 7 - Amber \xC3\xA9");
  EXPECT_EQ(second, "Veltmoor - Issue 7");
  EXPECT_EQ(m.hints.title, "Veltmoor - Issue 7");
}

TEST(SdlAudio, AMissingDeviceIsToldOnceAndNotProbedAgain) {
  struct Case {
    const char* driver;
    const char* device;
    int lines;
  };
  const Case cases[] = {
      {"nosuch", "", 1},     // no sound driver at all
      {"dummy", "none", 0},  // asked for none: silence without a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    std::vector<std::string> told;
    {
      sdl::AudioDevice dev(c.device);
      dev.onFailure = [&](const std::string& line) { told.push_back(line); };
      for (int tune = 0; tune < 3; ++tune) EXPECT_FALSE(dev.Open(12000, [](int16_t*, size_t) { return size_t{0}; }));
      EXPECT_EQ(dev.failed(), c.lines > 0);
    }
    ASSERT_EQ(static_cast<int>(told.size()), c.lines);
    if (c.lines) {
      EXPECT_EQ(told[0].rfind("no sound device: music is silent", 0), 0u) << told[0];
    }
  }
}

}  // namespace
