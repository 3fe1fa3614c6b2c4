// Host settings: leading --name[=value] arguments, ORS_NAME variables and
// the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DataLocation;

// Input the host gives in the user's place, one step each time the program
// rests (Machine::Resting): how --open comes from the first screen to an
// entry with the program's own clicks and keys.
struct HostStep {
  enum class Kind : uint8_t { Move, Press, Release, Wheel, Key } kind = Kind::Move;
  int x = 0, y = 0;                 // Move, Press, Release: where the pointer is
  int notches = 0;                  // Wheel: towards the user when positive
  uint8_t character = 0, scan = 0;  // Key
};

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
  bool ExportAsked() const { return !exportFormat.empty() || !output.empty() || force; }
  // Export instead of running: one of kExportFormats into output (never
  // from the environment, so no variable turns a start into an export).
  std::string exportFormat;
  std::string output;
  bool force = false;
  bool followLinks = false;  // data files may be links that lead out of the data location
  bool readOnly = false;     // never write into the data location: state goes to its overlay
  bool askData = false;      // with no data found, ask with the desktop's file chooser
  bool dataNamed = false;    // the data location was given (--dir, ORS_DIR, the first argument)
  std::string stateDir;      // base of the overlays of read-only data; empty: XDG state folder
  // The data location the start opened from dir (folder, archive, overlay);
  // null before the start, and for a machine made without one.
  std::shared_ptr<DataLocation> data;

  std::vector<std::string> dosParams;  // DOS parameters 1..n
  // --open=ENTRY (arguments only): the entry, and the steps the program's
  // opener found to reach it (none: the normal start).
  std::string openEntry;
  std::vector<HostStep> openSteps;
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
  std::map<std::string, std::string> values;  // the text given, by name (or the default the start settled)
  std::string file;                           // the settings file considered, and whether it was read
  std::string location;                       // the data location opened, for --print-settings
};

// Whether the first argument after the leading settings (when no --dir was
// given) is the data location rather than DOS parameter 1. fallbackDir is
// where the data is otherwise (ORS_DIR, the settings file, ".").
using FirstArgumentRule = std::function<bool(const std::string& argument, const std::string& fallbackDir)>;

// The rule of both programs: the argument names an existing folder, archive
// or disc image and is not a DOS switch (/M, /SB, /SILENT: a "/" and up to
// eight letters or digits, whatever the host has at that path).
bool NamesDataLocation(const std::string& argument);
// A DOS switch, by the shape above.
bool IsDosSwitch(const std::string& argument);
// The first argument is the data location, to be opened (and refused by
// name when it is none): what NamesDataLocation says, and also an existing
// file that is no DOS parameter (for the book reader, bookExtensions, an
// extension of up to three characters is one), and a path that names
// nothing but cannot be a DOS parameter (a "/" past its first character,
// or an archive suffix).
bool TakenAsDataLocation(const std::string& argument, bool bookExtensions);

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
                              const SettingsFile& file, const std::string& programName,
                              const FirstArgumentRule& rule = {});

// $XDG_CONFIG_HOME/orvane/settings.ini (default ~/.config/orvane/), from the
// environment given.
std::string SettingsFilePath(const std::vector<std::string>& env);
// The settings of a program start: arguments, environment and the settings
// file (unless --no-settings-file or ORS_NO_SETTINGS_FILE). A file that cannot
// be read other than for being absent is an error; so is anything but a
// regular file (opened without blocking, so a FIFO cannot hang the start).
ParseResult LoadHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& programName, const FirstArgumentRule& rule = {});

// The --print-settings text: every setting, its value and where it came from.
std::string PrintedSettings(const ParseResult& parsed);

// A DOS parameter a program understands, for --help.
struct DosParameterHelp {
  std::string name;     // "/SB", "EXT"
  std::string meaning;  // one line
};

// The --help text shared by both programs, with the program's own DOS parameters.
std::string HostSettingsHelp(const std::string& programName, const std::vector<DosParameterHelp>& dosParameters = {});

}  // namespace platform
