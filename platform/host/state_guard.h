// Two windows on one data set. The state files a program writes beside its
// data (the magazine's VMRUN.INI and VM.INI) are guarded by a lock: the
// first window takes it and uses the files as they are; a later one gets a
// view of the data in which those files are its own copies, kept in its
// runtime folder until it ends. So no window takes another's live running
// marker for a crash, deletes the other's VM.INI, or removes its marker.
// The lock is on the folder the state files are written to, so one data set
// has one lock however it is reached.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class DataLocation;

struct StateFiles {
  std::vector<std::string> names;  // written beside the data: "VMRUN.INI", "VM.INI"
  std::string runMarker;           // of those, the one present only while a run is live
};

// The data location seen with files' names taken from own (a writable
// folder); own starts with copies of base's state files, the run marker left
// out. Empty with why when the copies cannot be made.
std::shared_ptr<DataLocation> MakePrivateStateView(std::shared_ptr<DataLocation> base,
                                                   std::shared_ptr<DataLocation> own, const StateFiles& files,
                                                   std::string& why);

// An exclusive lock (flock) on a folder itself, taken without waiting. The
// lock is the folder's, not a name's: every path to it, through links or
// bind mounts, from any runtime folder or none, meets the same lock, and no
// file is left anywhere when a holder is killed.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result { Taken, Held, Failed };
  // Takes the lock of folder (made, private, when missing). Held: another
  // process has it; holder then names its pid when the system says. Failed:
  // why says what went wrong.
  Result Take(const std::string& folder, std::string& holder, std::string& why);
  // Lets the lock go; a folder Take made is removed again if still empty.
  void Release();
  bool taken() const { return fd_ >= 0; }

 private:
  std::string folder_, made_;
  int fd_ = -1;
};

class StateGuard {
 public:
  // Guards data's state files for this process: the location to run on
  // comes back, data itself when this window holds the lock (or nothing
  // needs guarding), else the private view; null when another window holds
  // the lock and no private view can be made (the start is refused). line
  // is one terminal line whenever this window does not hold the lock.
  std::shared_ptr<DataLocation> Guard(std::shared_ptr<DataLocation> data, const StateFiles& files,
                                      const std::string& programName, std::string& line);
  bool holder() const { return lock_.taken(); }

 private:
  FolderLock lock_;
};

}  // namespace platform
