// The shelf's host step: the command that opens a set or a hit, and
// starting it as a child in a window of its own while the shelf stays open.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/host/file_services.h"
#include "platform/host/settings.h"
#include "shelf/window/shelf_window.h"

extern char** environ;

namespace shelf::window {

namespace {

const char* ProgramOf(const std::string& kindOrProgram) {
  return kindOrProgram == "books" || kindOrProgram == "leafmere" ? "leafmere" : "veltmoor";
}

// Started from a window, nobody reads the terminal: --ask-data has the
// program say in a box why a start cannot go on.
Command Make(const char* program, const std::string& location, const std::string& entry) {
  Command c{program, {"--ask-data"}};
  if (!entry.empty()) c.args.push_back("--open=" + entry);
  // The programs read a location as their first argument only when it names
  // an existing folder or archive and is not shaped like a DOS switch.
  c.args.push_back(platform::NamesDataLocation(location) ? location : "--dir=" + location);
  return c;
}

}  // namespace

Command CommandFor(const ShelfSet& set) { return Make(ProgramOf(set.kind), set.location, {}); }

Command CommandFor(const ShelfHit& hit) { return Make(ProgramOf(hit.program), hit.location, hit.entry); }

std::string StartProgram(const Command& command) {
  const std::string path = platform::ProgramBeside(command.program);
  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with no signal blocked or caught that the shelf's
  // window set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the standard streams go with it: no descriptor of the shelf's
  // (its index, its display, its runtime folder's lock).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int e = posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (e != 0) return std::strerror(e);
  // Each child is waited for as it ends, so none stays a zombie while the
  // shelf runs; one still open when the shelf ends goes on by itself.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace shelf::window
