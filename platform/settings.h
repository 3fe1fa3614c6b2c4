// Host settings: leading --name[=value] arguments and ORS_NAME variables.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DataLocation;

struct HostSettings {
  std::string dir = ".";        // data directory (DOS current directory)
  std::string driveC;           // host directory for C: (empty: private default)
  std::string printer = "pdf";  // pdf, text, lp, file:PATH, none
  std::string printDir;         // empty: documents folder / program name
  int scale = 0;                // 0: largest integer scale that fits
  bool fullscreen = false;
  std::string adapter = "VGA";
  bool noMouse = false;
  std::string speed = "pc";     // pacing of the emulated PC
  std::string audio;            // empty: default device; "none"
  bool help = false, version = false;
  bool followLinks = false;     // data files may be links that lead out of the data location
  bool askData = false;         // with no data found, ask with the desktop's file chooser
  bool dataNamed = false;       // the data location was given (--dir, ORS_DIR, the first argument)
  std::string stateDir;         // base of the overlays of read-only data; empty: XDG state folder
  // The opened data location (folder, archive, overlay); null: the folder
  // dir, opened on first use.
  std::shared_ptr<DataLocation> data;

  std::vector<std::string> dosParams;          // DOS parameters 1..n
  std::map<std::string, std::string> environment;  // DOS environment (from the host)
};

struct ParseResult {
  HostSettings settings;
  std::string error;  // non-empty: an unknown setting or bad value
};
// args excludes the program name; env is the host environment ("NAME=value").
ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env);

// Fills in defaults that need the host: drive C: (a private 0700 directory),
// the print folder. Returns an error text, or empty.
std::string ResolveHostDefaults(HostSettings& settings, const std::string& programName);

// The data location named by the first argument: when no --dir was given
// and DOS parameter 1 names an existing folder or archive and is neither a
// DOS switch (/M, /SB) nor a short word (a book extension such as 001), it
// becomes dir and the DOS parameters follow it. Returns true when it did.
bool TakeDataLocationArgument(HostSettings& settings, bool dirGiven);

// Opens settings.data from settings.dir (ResolveHostDefaults does this).
// Returns an error text, or empty.
std::string OpenHostDataLocation(HostSettings& settings, const std::string& programName,
                                 std::function<void(const std::string&)> tell);

// The --help text shared by both programs.
std::string HostSettingsHelp(const std::string& programName);

}  // namespace platform
