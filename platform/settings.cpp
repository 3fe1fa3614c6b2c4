// Host settings from leading --name[=value] arguments and ORS_NAME variables.
#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/printer.h"

namespace platform {

namespace {

// Decides how Apply reads a value: a Flag may stand bare or take a yes or no word, a Number is an
// integer or fit, and a Text is checked according to its name.
enum class Kind { Flag, Text, Number };

struct Setting {
  const char* name;
  Kind kind;
  // Null for flags. The others must have one, since Apply builds its "needs a value" message from
  // it.
  const char* value;  // for the help text
  const char* help;
  // When false, the variable is neither read nor listed in the help, so ORS_HELP has no effect.
  bool fromEnvironment;
};

// Drives argument lookup, the environment pass and the order of the help text. A new entry also
// needs its branch in Apply: without one a Text is refused as not understood, a Flag is accepted
// but sets nothing, and a Number would be stored as the scale.
constexpr Setting kSettings[] = {
    {"dir", Kind::Text, "PATH", "the data directory (the DOS current directory); default: the current directory", true},
    {"drive-c", Kind::Text, "PATH", "host directory for drive C:; default: a private directory under $XDG_RUNTIME_DIR or /tmp", true},
    {"printer", Kind::Text, "SINK", "printer for LPT1 and PRN: pdf, text, lp, file:PATH or none; default: pdf", true},
    {"print-dir", Kind::Text, "PATH", "where pdf and text jobs go; default: the documents folder, under the program's name", true},
    {"scale", Kind::Number, "N|fit", "window scale, or fit: fill the window keeping 4:3; default: the largest integer scale that fits, fit in full screen", true},
    {"fullscreen", Kind::Flag, nullptr, "start in full screen", true},
    {"adapter", Kind::Text, "NAME", "emulated video adapter: VGA, EGA, EGA64, EGAMONO, CGA, MCGA, HERCULES, ATT400, PC3270, NONE; default: VGA", true},
    {"no-mouse", Kind::Flag, nullptr, "no mouse driver (the keyboard pointer)", true},
    {"speed", Kind::Text, "NAME", "pacing of the emulated PC: pc (a mid-1990s PC), slow, fast or max; default: pc", true},
    {"audio", Kind::Text, "NAME", "sound device, or none; default: the default device", true},
    {"help", Kind::Flag, nullptr, "print this help and exit", false},
    {"version", Kind::Flag, nullptr, "print the version and exit", false},
};

// Changes only ASCII letters, so the result does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// For example, no-mouse becomes ORS_NO_MOUSE.
std::string EnvName(const char* name) {
  std::string e = "ORS_" + Upper(name);
  for (char& c : e)
    if (c == '-') c = '_';
  return e;
}

// The match is exact, including case; null means there is no such setting.
const Setting* Find(std::string_view name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

// Stores value into the setting; returns an error text or empty.
std::string Apply(HostSettings& out, const Setting& s, const std::string& value, bool bare,
                  const std::string& where) {
  // Environment values come with bare false, so a flag variable that is set but empty is an error
  // and not a yes.
  if (s.kind == Kind::Flag) {
    bool on;
    if (bare || value == "1" || value == "yes" || value == "true")
      on = true;
    else if (value == "0" || value == "no" || value == "false")
      on = false;
    else
      return where + ": expected yes or no, not \"" + value + "\"";
    std::string_view n = s.name;
    if (n == "fullscreen") out.fullscreen = on;
    if (n == "no-mouse") out.noMouse = on;
    if (n == "help") out.help = on;
    if (n == "version") out.version = on;
    return {};
  }
  if (bare) return where + " needs a value (" + where + "=" + s.value + ")";
  std::string_view n = s.name;
  if (s.kind == Kind::Number) {
    if (value == "fit") {
      // Both fields are written in each branch, so when --scale is repeated the last one wins
      // completely.
      out.scale = 0;
      out.scaleFit = true;
      return {};
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    // The empty test is needed because strtol reads an empty string as 0 with end at the
    // terminator. For "3x", end stops at the x and the value is refused.
    if (value.empty() || *end != '\0' || errno != 0 || v < 0 || v > 64)
      return where + ": expected fit or a whole number from 0 to 64, not \"" + value + "\"";
    out.scale = static_cast<int>(v);
    out.scaleFit = false;
    return {};
  }
  // Only emptiness is checked here; whether dir and drive-c exist is found out in
  // ResolveHostDefaults.
  if (n == "dir" || n == "drive-c" || n == "print-dir") {
    if (value.empty()) return where + " needs a path";
    if (n == "dir") out.dir = value;
    if (n == "drive-c") out.driveC = value;
    if (n == "print-dir") out.printDir = value;
    return {};
  }
  if (n == "printer") {
    // A bare "file:" is exactly five characters long and is refused for lack of a path.
    if (value == "pdf" || value == "text" || value == "lp" || value == "none" ||
        (value.compare(0, 5, "file:") == 0 && value.size() > 5)) {
      out.printer = value;
      return {};
    }
    return where + ": expected pdf, text, lp, file:PATH or none, not \"" + value + "\"";
  }
  if (n == "adapter") {
    static const char* names[] = {"VGA", "EGA", "EGA64", "EGAMONO", "CGA", "MCGA", "HERCULES", "ATT400", "PC3270", "NONE"};
    // Adapter names match in any case and are stored in capitals, while printer and speed values
    // must be written in lower case.
    std::string u = Upper(value);
    for (const char* a : names)
      if (u == a) {
        out.adapter = u;
        return {};
      }
    return where + ": unknown adapter \"" + value + "\"";
  }
  if (n == "speed") {
    if (value == "pc" || value == "slow" || value == "fast" || value == "max") {
      out.speed = value;
      return {};
    }
    return where + ": expected pc, slow, fast or max, not \"" + value + "\"";
  }
  if (n == "audio") {
    // Taken as given, even when empty, with no check of the name at this point.
    out.audio = value;
    return {};
  }
  return where + ": not understood";
}

}  // namespace

// Problems do not stop the parse: the first one is kept in error and the rest is still read, so a
// --help after a bad setting is still noticed. The settings may therefore be partly filled when
// error is set.
ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  ParseResult r;
  HostSettings& s = r.settings;
  for (const std::string& entry : env) {
    size_t eq = entry.find('=');
    // Skips entries without a name or without an equals sign. The split is at the first one, so a
    // value may contain more of them.
    if (eq == std::string::npos || eq == 0) continue;
    s.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The leading settings given as arguments: their variables are not read
  // at all, so a bad variable cannot refuse a start the argument overrides.
  std::vector<std::string> given;
  // Must stop at the same argument as the main loop below; otherwise a DOS parameter that looks
  // like a setting would suppress its variable.
  for (const std::string& a : args) {
    if (a == "--" || a.size() < 3 || a.compare(0, 2, "--") != 0) break;
    // In --scale=2 the equals sign is at index 7, so five characters from index 2 give scale.
    given.push_back(a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2));
  }
  // Defaults from the environment first; the arguments then override them.
  for (const Setting& setting : kSettings) {
    if (!setting.fromEnvironment) continue;
    if (std::find(given.begin(), given.end(), setting.name) != given.end()) continue;
    std::string name = EnvName(setting.name);
    auto it = s.environment.find(name);
    if (it == s.environment.end()) continue;
    std::string e = Apply(s, setting, it->second, false, name);
    if (!e.empty() && r.error.empty()) r.error = e;
  }
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The lone -- is stepped over and not passed on: --scale=2 -- --x leaves --x as DOS parameter
    // 1. The break further down leaves its argument in place, to become parameter 1 itself.
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) break;
    size_t eq = a.find('=');
    std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const Setting* setting = Find(name);
    if (!setting) {
      if (r.error.empty()) r.error = "unknown setting --" + name;
      continue;
    }
    bool bare = eq == std::string::npos;
    std::string e = Apply(s, *setting, bare ? std::string() : a.substr(eq + 1), bare, "--" + name);
    if (!e.empty() && r.error.empty()) r.error = e;
  }
  s.dosParams.assign(args.begin() + static_cast<long>(i), args.end());
  return r;
}

namespace {

// stat follows symbolic links, so a link to a directory is accepted here, unlike in PrivateDriveC.
// Returns empty when the path is usable as a directory.
std::string CheckDirectory(const std::string& path, const char* what) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string(what) + " " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::string(what) + " " + path + " is not a directory";
  return {};
}

// The private drive C: directory: ours, a real directory, mode 0700.
std::string PrivateDriveC(const std::string& programName, std::string& path) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = "/tmp";
  struct stat st;
  // A runtime path that is unset, relative or not an existing directory is ignored in favour of
  // /tmp.
  if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) base = runtime;
  // With no program name, under /tmp and for user 1000, this gives /tmp/ors-drive-c-1000. The user
  // number keeps users who share /tmp apart.
  path = base + "/" + (programName.empty() ? "ors" : programName) + "-drive-c-" + std::to_string(getuid());
  // An existing entry is normal, since the directory is kept between runs; the checks below decide
  // whether it can be used.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create drive C: directory " + path + ": " + std::strerror(errno);
  // lstat looks at the entry itself; stat would follow a link, and the link test below could never
  // be true.
  if (lstat(path.c_str(), &st) != 0) return "cannot use drive C: directory " + path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "drive C: directory " + path + " is a symbolic link; refusing it";
  if (!S_ISDIR(st.st_mode)) return "drive C: directory " + path + " is not a directory";
  if (st.st_uid != getuid()) return "drive C: directory " + path + " belongs to another user; refusing it";
  // The mask picks the group and other bits: 0755 leaves 055 and is tightened to 0700, while 0700
  // leaves zero and needs no change.
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
    return "cannot make drive C: directory " + path + " private: " + std::strerror(errno);
  return {};
}

}  // namespace

// Fills what parsing left empty and returns an error text, or empty on success. It stops at the
// first problem, so later fields may still be unset then. The print directory is filled in but not
// checked here.
std::string ResolveHostDefaults(HostSettings& settings, const std::string& programName) {
  if (settings.dir.empty()) settings.dir = ".";
  if (std::string e = CheckDirectory(settings.dir, "data directory"); !e.empty()) return e;
  // The private directory is created only when no drive was given; a directory the user names must
  // already exist.
  if (settings.driveC.empty()) {
    std::string path;
    if (std::string e = PrivateDriveC(programName, path); !e.empty()) return e;
    settings.driveC = path;
  } else if (std::string e = CheckDirectory(settings.driveC, "drive C: directory"); !e.empty()) {
    return e;
  }
  if (settings.printDir.empty()) settings.printDir = DefaultPrintDir(programName);
  return {};
}

std::string HostSettingsHelp(const std::string& programName) {
  std::string t = "Usage: " + programName + " [SETTINGS] [--] [DOS PARAMETERS]\n\n";
  t += "Settings (each also from the environment variable shown):\n";
  for (const Setting& s : kSettings) {
    std::string left = std::string("  --") + s.name + (s.value ? std::string("=") + s.value : "");
    // Pads the left part to 22 columns so the help texts line up; a longer one gets a single space
    // so that it does not run into its text.
    if (left.size() < 22) left.resize(22, ' ');
    else left += ' ';
    t += left + s.help;
    if (s.fromEnvironment) t += " [" + EnvName(s.name) + "]";
    t += "\n";
  }
  t += "\nA setting given bare means yes; as a value 1, yes, true mean yes and 0, no, false mean no.\n";
  t += "The first argument not beginning with --, or everything after a lone --, is DOS parameter 1.\n";
  return t;
}

}  // namespace platform
