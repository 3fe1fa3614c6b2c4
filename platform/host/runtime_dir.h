// The host's runtime folder: one private folder per running window under
// the user's runtime folder, holding that window's drive C: and, when
// another window already uses the same data, its own state files. Each is
// removed at the window's end; what a crashed run left is removed at the
// next start.
#pragma once

#include <cstdlib>
#include <string>

namespace platform::runtime {

// runtimeDir/orvane when runtimeDir (the value of XDG_RUNTIME_DIR, or null)
// names a folder of ours, else /tmp/orvane-<uid>; only the name.
std::string BaseFolderName(const char* runtimeDir);

// What keeps a set runtimeDir from holding our folder ("is a symbolic
// link", "does not exist"...); empty when it is fine or not set.
std::string RuntimeDirProblem(const char* runtimeDir);
// The terminal line saying so and where the folder goes instead, or empty.
std::string RuntimeDirNote(const char* runtimeDir);

// BaseFolderName, made mode 0700, checked to be ours and not a link. Empty
// with why on failure.
std::string BaseFolder(std::string& why, const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"));

// The folder of this process, <base>/<pid>-<program>, made on first use and
// locked (flock) for as long as the process lives; before making it, the
// folders of processes that are gone are removed. Empty with why.
std::string ProcessFolder(const std::string& programName, std::string& why,
                          const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"));

// The private drive C: of this process: ProcessFolder()/drive-c.
std::string PrivateDriveC(const std::string& programName, std::string& why,
                          const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"));
// The name PrivateDriveC takes when this process has no folder yet (not made).
std::string PrivateDriveCName(const std::string& programName, const char* runtimeDir);

// Removes this process's folder and all in it (the end of a run). Safe to
// call when none was made.
void RemoveProcessFolder();

// Removes the per-process folders under base whose process is gone (its
// lock is free); returns how many.
int RemoveLeftovers(const std::string& base);

// Ends the run's use of the runtime folder when it goes out of scope.
class ProcessFolderScope {
 public:
  ProcessFolderScope() = default;
  ~ProcessFolderScope() { RemoveProcessFolder(); }
  ProcessFolderScope(const ProcessFolderScope&) = delete;
  ProcessFolderScope& operator=(const ProcessFolderScope&) = delete;
};

}  // namespace platform::runtime
