// Host settings: leading --name[=value] arguments, ORS_NAME variables and
// the settings file.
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
  bool scaleFit = false;        // --scale=fit: fill the window keeping 4:3 (full screen's default)
  bool fullscreen = false;
  std::string adapter = "VGA";
  bool noMouse = false;
  bool wheel = true;         // the mouse driver counts wheel notches
  std::string speed = "pc";  // pacing of the emulated PC
  std::string audio;         // empty: default device; "none"
  bool help = false, version = false;
  bool clipboard = true;        // Ctrl+C / Ctrl+Insert copy to the desktop clipboard
  bool printSettings = false;   // print the effective settings and exit
  bool noSettingsFile = false;  // do not read settings.ini
  // Export instead of running: html, pdf or epub into output (never from
  // the environment, so no variable turns a start into an export).
  std::string exportFormat;
  std::string output;
  bool force = false;
  bool followLinks = false;  // data files may be links that lead out of the data location
  bool readOnly = false;     // never write into the data location: state goes to its overlay
  bool askData = false;      // with no data found, ask with the desktop's file chooser
  bool dataNamed = false;    // the data location was given (--dir, ORS_DIR, the first argument)
  std::string stateDir;      // base of the overlays of read-only data; empty: XDG state folder
  // The opened data location (folder, archive, overlay); null: the folder
  // dir, opened on first use.
  std::shared_ptr<DataLocation> data;

  std::vector<std::string> dosParams;              // DOS parameters 1..n
  std::map<std::string, std::string> environment;  // DOS environment (from the host)
};

struct ParseResult {
  HostSettings settings;
  std::string error;  // non-empty: an unknown setting or bad value
  // Things ignored but worth a line on the terminal: unknown keys of the
  // settings file, unknown ORS_ variables.
  std::vector<std::string> warnings;
  // Where each setting that was given came from, by name: "argument --dir",
  // "environment ORS_DIR", "PATH:LINE". Missing: the default.
  std::map<std::string, std::string> origins;
  std::map<std::string, std::string> values;  // the text given, by name
  std::string file;                           // the settings file considered, and whether it was read
};
// args excludes the program name; env is the host environment ("NAME=value").
// Reads no settings file.
ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env);

// A settings file's text: [common] and per-program sections of name=value.
struct SettingsFile {
  std::string path;  // for messages; empty: no file
  std::string text;
};
// Like ParseHostSettings with the file below the environment: an argument
// wins over the environment, the environment over the file, the file over
// the default. Only the [common] section and the one named programName apply.
ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                              const SettingsFile& file, const std::string& programName);

// $XDG_CONFIG_HOME/orvane/settings.ini (default ~/.config/orvane/), from the
// environment given.
std::string SettingsFilePath(const std::vector<std::string>& env);
// The settings of a program start: arguments, environment and the settings
// file (unless --no-settings-file or ORS_NO_SETTINGS_FILE). A file that cannot
// be read other than for being absent is an error.
ParseResult LoadHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& programName);

// The --print-settings text: every setting, its value and where it came from.
std::string PrintedSettings(const ParseResult& parsed);

// Fills in defaults that need the host: drive C: (a private 0700 directory),
// the print folder. Returns an error text, or empty.
std::string ResolveHostDefaults(HostSettings& settings, const std::string& programName);

// Whether the first argument after the leading settings is the data
// location (when no --dir was given): it names an existing folder or
// archive and is neither a DOS switch (/M, /SB) nor a short word (a book
// extension such as 001). More settings may follow it, then the DOS
// parameters.
bool NamesDataLocation(const std::string& argument);

// Opens settings.data from settings.dir (ResolveHostDefaults does this).
// Returns an error text, or empty.
std::string OpenHostDataLocation(HostSettings& settings, const std::string& programName,
                                 std::function<void(const std::string&)> tell);

// The --help text shared by both programs.
std::string HostSettingsHelp(const std::string& programName);

}  // namespace platform
