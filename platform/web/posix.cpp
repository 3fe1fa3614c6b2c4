// What the browser's C library declares but does not have: each behaves as
// on a system that lacks it, or as closely as one process alone allows.
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" {

// An anonymous memory file: a temporary file of the in-memory file system,
// unlinked at once, so nothing is left under a name.
int memfd_create(const char* /*name*/, unsigned /*flags*/) {
  char path[] = "/tmp/ors-memory-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) unlink(path);
  return fd;
}

// No other programs to start (the lp printer sink).
int posix_spawnp(pid_t* /*pid*/, const char* /*file*/, const posix_spawn_file_actions_t* /*actions*/,
                 const posix_spawnattr_t* /*attr*/, char* const* /*argv*/, char* const* /*envp*/) {
  return ENOSYS;
}

}  // extern "C"
