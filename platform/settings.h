// Host settings: leading --name[=value] arguments and ORS_NAME variables.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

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
  std::string speed = "pc";     // pacing of the emulated PC
  std::string audio;            // empty: default device; "none"
  bool help = false, version = false;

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

// The --help text shared by both programs.
std::string HostSettingsHelp(const std::string& programName);

}  // namespace platform
