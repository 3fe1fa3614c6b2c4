// The drives of the emulated PC, one interface for every kind: the data
// location (a host folder, an archive or disc image read-only through
// libarchive, or either of those beneath a private writable overlay) and
// drive C: (a writable host folder of the program's own). The DOS file
// services see only this interface.
//
// Names given to a location are single names inside its one data folder
// (the DOS layer has already refused anything with a separator or "..").
// Errors are DOS error numbers (platform/dos.h), 0 for success.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DataEntry {
  std::string name;  // as stored (any case)
  bool directory = false;
  uint64_t size = 0;
  bool readOnly = false;
  // A link that leads out of the location: found by name (so that opening
  // it says why it is missing), never listed by a directory search.
  bool outside = false;
};

class DataLocation {
 public:
  virtual ~DataLocation() = default;
  // The folder or archive (with its sub-folder) for messages.
  virtual std::string Describe() const = 0;
  // Everything in the data folder, in no particular order.
  virtual std::vector<DataEntry> List() = 0;
  // Just the names (for matching without regard to case); may be cheaper.
  virtual std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (DataEntry& e : List()) n.push_back(std::move(e.name));
    return n;
  }
  // Looks up one name exactly as spelled.
  virtual bool Find(const std::string& name, DataEntry& out) = 0;
  // Opens name with open(2) flags (O_RDONLY, O_WRONLY, O_RDWR, O_CREAT,
  // O_TRUNC, O_APPEND); fd is a file the caller owns and closes.
  virtual int Open(const std::string& name, int flags, mode_t mode, int& fd) = 0;
  virtual int Erase(const std::string& name) = 0;
  // Free bytes where new files would go; -1 when it cannot be asked.
  virtual int64_t FreeBytes() = 0;
  virtual bool Writable() = 0;
  // False for a location that stands for a missing folder.
  virtual bool Exists() { return true; }
  // The host folder (a real path) that files written here end up in, for
  // telling two data sets' state files apart; empty when nothing is written.
  virtual std::string WritesTo() const { return {}; }
};

// The data location of the running machine: the one its start opened, or
// for a machine made without a start (tests of the emulated PC alone) a
// folder that is not there.
DataLocation& Data();

// Drive C: of the running machine: the writable folder of its settings.
DataLocation& DriveC();

// The drive's name for a DOS name: the exact spelling when it is there,
// else the first name in byte order that matches without regard to case,
// else the name as spelled (for creating it).
std::string FindName(DataLocation& drive, std::string_view name);

// A writable host folder by path (drive C:): links are followed to read;
// a file it cannot make is told through problem (the host's fault).
std::shared_ptr<DataLocation> OpenWritableFolder(const std::string& path,
                                                 std::function<void(const std::string&)> problem);

// Stands for a folder that is not there: nothing in it, nothing made.
std::shared_ptr<DataLocation> MakeMissingLocation(const std::string& path);

struct DataLocationOptions {
  std::string path;                              // folder, archive or disc image
  std::string programName;                       // chooses the marker files of the sub-folder search
  bool followLinks = false;                      // folders: follow links that lead outside
  bool readOnly = false;                         // a writable folder too is opened beneath its overlay
  std::string stateDir;                          // base of overlays; empty: $XDG_STATE_HOME or ~/.local/state
  std::function<void(const std::string&)> tell;  // one line on the terminal
};

struct DataLocationResult {
  std::shared_ptr<DataLocation> location;
  std::string error;  // one line when location is null
};

// Whether a file of this name marks a folder as holding the program's data:
// an index file (*.VMX) for veltmoor, a BOOK.* file for leafmere, either
// for another name.
bool MarksProgramData(const std::string& name, const std::string& programName);

// A folder as the data location (no overlay, no sub-folder search).
std::shared_ptr<DataLocation> OpenFolderLocation(const std::string& path, bool followLinks,
                                                 std::function<void(const std::string&)> tell);

// Opens what path names: a folder as it is; an archive or image read-only,
// in its sub-folder holding the program's files; a location that cannot be
// written beneath its private overlay folder of state files.
DataLocationResult OpenDataLocation(const DataLocationOptions& options);

// --- Archives (platform/host/archive_location.cpp) ---------------------------------------

// Longest entry name, in bytes and in folders, taken from an archive: far
// past any path a DOS program can ask for (64 bytes of folders, 8.3 names),
// however long the host's folder names above the data folder may be.
constexpr size_t kMaxEntryNameBytes = 1024;
constexpr size_t kMaxEntryNameParts = 32;

struct ArchiveEntry {
  std::string path;  // normalised, "/"-separated, no leading "./"
  bool directory = false;
  uint64_t size = 0;
  size_t index = 0;  // position in the archive
};

// Entries left out of a listing for one reason: how many, and the first.
struct ArchiveRefusal {
  size_t count = 0;
  std::string first;  // shortened to a terminal line's part
  void Add(const std::string& name);
};

struct ArchiveListing {
  // Regular files and the folders the archive names; the folders a file
  // sits in are implied by its path.
  std::vector<ArchiveEntry> entries;
  ArchiveRefusal leaving;    // names that leave the archive, links, devices
  ArchiveRefusal hostile;    // names too long or too deep for any program, control characters
  ArchiveRefusal encrypted;  // data behind a password
  // Non-empty: the archive was read only so far (the budget of unpacked
  // bytes or time ran out, too many entries, or the program was asked to
  // end); says why. Entries after that point are not listed.
  std::string stopped;
  std::string error;  // non-empty: not a readable archive
  // Compressed streams unpack every byte to pass it: the one pass that
  // lists them keeps the data of small files a program could name (8.3),
  // by entry position, so that opening them unpacks nothing again.
  bool streamed = false;
  std::map<size_t, std::string> kept;
};

// Why an entry's name is refused, or empty when it is a plain relative name.
std::string RefuseEntryName(const std::string& name);
// Reads every header of the archive at path (the data is skipped or, for
// compressed streams, kept within bounds; keepData false: only passed over,
// for a look at the names alone).
ArchiveListing ListArchive(const std::string& path, bool keepData = true);
// An archive held in memory (tests, fuzzing).
ArchiveListing ListArchiveMemory(const void* data, size_t size);
// The terminal lines about what a listing left out (none when it is whole).
std::vector<std::string> ListingNotes(const std::string& archivePath, const ArchiveListing& listing);

// The sub-folder of a listing that holds files matching the program's
// markers ("" the top); candidates lists all that do, in name order.
std::string ChooseDataFolder(const ArchiveListing& listing, const std::string& programName,
                             std::vector<std::string>& candidates);
// Folder names for a terminal line: at most a few, then how many more.
std::string ArchiveFolderList(const std::vector<std::string>& folders);
// The terminal line naming the other folders that hold data when there
// are several (asked: the folder was named by the user); empty otherwise.
std::string FolderChoiceNote(const std::string& archivePath, const std::vector<std::string>& candidates,
                             const std::string& folder, bool asked);
// The folder of the listing spelled folder (exactly, else without regard to
// case); false when the archive has no such folder.
bool FindArchiveFolder(const ArchiveListing& listing, const std::string& folder, std::string& found);
// "issue.zip/SUB": true with the archive and its sub-folder when path names
// a folder inside an existing archive or disc image.
bool SplitArchivePath(const std::string& path, std::string& archive, std::string& folder);
// The host folder or archive file that a data location named path reads
// (for ARCHIVE/FOLDER the archive), spelled as the start opens it; empty
// when there is none.
std::string DataSourceOf(const std::string& path);

// Takes the kept data of the folder's files from the listing.
std::shared_ptr<DataLocation> OpenArchiveLocation(const std::string& path, ArchiveListing& listing,
                                                  const std::string& folder);

// What one pass over an archive may unpack, and for how long, before the
// rest of it is refused: far more than any issue or book set needs (tests
// make them small).
struct ArchiveBudget {
  uint64_t bytes = uint64_t{2} << 30;
  int64_t milliseconds = 8000;
};
void SetArchiveBudget(const ArchiveBudget& budget);

// Asked between steps of a long unpacking when no program runs yet: true
// when the process is asked to end (the backend's quit signals).
void SetQuitProbe(bool (*probe)());

// A read-only location beneath a writable folder: names in the overlay
// shadow the base; everything written goes to the overlay.
std::shared_ptr<DataLocation> MakeOverlay(std::shared_ptr<DataLocation> base, std::shared_ptr<DataLocation> overlay);

// The overlay folder of one issue: stable for the same data, different for
// different data (keyed by the location's real path and its listing).
std::string OverlayFolderFor(const std::string& stateBase, const std::string& programName, const std::string& realPath,
                             const std::vector<DataEntry>& listing);

}  // namespace platform
