// The message box in a child process: SDL's box runs its own loop (in a
// process it forks itself), deaf to our quit signals, so we run it in a
// process group we can end as a whole.
#include "platform/sdl/message_box.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/sdl/backend.h"
#include "platform/sdl/x_display.h"

namespace platform::sdl {

std::string WrapLines(const std::string& text, size_t width) {
  std::istringstream words(text);
  std::string out, word;
  size_t length = 0;
  while (words >> word) {
    if (length > 0) {
      const bool full = length + 1 + word.size() > width;
      out += full ? '\n' : ' ';
      length = full ? 0 : length + 1;
    }
    out += word;
    length += word.size();
  }
  return out;
}

namespace {

constexpr int kNoBox = 255;

void EndGroup(int) { kill(0, SIGKILL); }

// Runs show in a child process group of its own and returns its exit
// status (0..254), or -1 when it could not run or a quit request ended it.
// The child inherits the window's X connection: SDL's box code writes to it
// (it raises the window that had the focus when the box ends), and requests
// the window's own connection did not count leave it waiting for replies
// and events that never match (the window hangs in its close). In the
// child that connection goes to /dev/null; the box has one of its own.
template <typename Show>
int InChild(Show show, SDL_Window* over = nullptr) {
  const int shared = XConnectionFd(over);
  InstallQuitSignals();
  if (QuitSignal().load()) return -1;
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setpgid(0, 0);
    if (shared >= 0) {
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null >= 0) dup2(null, shared);
      if (null >= 0 && null != shared) close(null);
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // Should the program die (SIGKILL), the box goes with it: SDL's own box
    // process is in this group too.
    signal(SIGHUP, EndGroup);
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) _exit(kNoBox);
    _exit(show());
  }
  setpgid(child, child);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return -1;
    if (QuitSignal().load()) {
      kill(-child, SIGTERM);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ShowMessageBox(const std::string& title, const std::string& text, SDL_Window* over) {
  return InChild(
             [&] {
               int rc = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), over);
               if (rc != 0 && over)
                 rc = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
               return rc == 0 ? 0 : kNoBox;
             },
             over) == 0;
}

int AskWithButtons(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
  if (buttons.empty() || buttons.size() >= kNoBox) return -1;
  int chosen = InChild([&] {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
      Uint32 flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
      if (i + 1 == buttons.size() && i > 0) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                           nullptr,
                           title.c_str(),
                           text.c_str(),
                           static_cast<int>(data.size()),
                           data.data(),
                           nullptr};
    int id = -1;
    if (SDL_ShowMessageBox(&box, &id) != 0 || id < 0) return kNoBox;
    return id;
  });
  if (chosen == kNoBox) return -2;
  return chosen >= 0 && chosen < static_cast<int>(buttons.size()) ? chosen : -1;
}

}  // namespace platform::sdl
