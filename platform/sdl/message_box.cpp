// The message box in a child process: SDL's box runs its own loop (in a
// process it forks itself), deaf to our quit signals, so we run it in a
// process group we can end as a whole.
#include "platform/sdl/message_box.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/sdl/backend.h"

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

bool ShowMessageBox(const std::string& title, const std::string& text, SDL_Window* over) {
  InstallQuitSignals();
  if (QuitSignal().load()) return false;
  pid_t child = fork();
  if (child < 0) return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), over) == 0;
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int rc = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), over);
    if (rc != 0 && over) rc = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
    _exit(rc == 0 ? 0 : 1);
  }
  setpgid(child, child);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    if (QuitSignal().load()) {
      kill(-child, SIGTERM);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::sdl
