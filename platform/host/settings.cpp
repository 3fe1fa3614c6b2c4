// Host settings from leading --name[=value] arguments, ORS_NAME variables and settings.ini.
#include "platform/host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/datalocation.h"
#include "platform/host/modules/export_table.h"

namespace platform {

namespace {

// Turns the program's arguments, environment and settings file into one HostSettings, with a
// record of where each value came from. A constant table describes each setting; Parse walks that
// table and hands each text value to Apply, which checks it and stores it. LoadHostSettings parses
// once without the file to learn whether the file is wanted, then again with its text. Problems
// are collected in the ParseResult as an error or as warnings and never thrown from here. The last
// part tells a data location from a DOS parameter and builds the printed settings and the help
// text from the same table.
enum class Kind { Flag, Text, Number };

// One row of the table. The trailing members may be left out of a row and are then null or false,
// so a row with no defaultText prints as empty and may stand in the settings file if
// fromEnvironment is set.
struct Setting {
  // Spelled without the leading dashes. The same text is the key in the settings file and in the
  // origins and values maps, and EnvName derives the variable from it, so renaming a row changes
  // all of them.
  const char* name;
  Kind kind;
  // Null for flags, which may stand bare. The other kinds need it, since Apply appends it to the
  // message about a missing value.
  const char* value;  // for the help text
  const char* help;
  // When false, the matching ORS_ variable is reported as unknown and a line in the file is
  // refused with a warning.
  bool fromEnvironment;     // also from ORS_NAME and the settings file
  const char* defaultText;  // for --print-settings; null: shown as empty
  bool notInFile;           // read from arguments and the environment only
};

// Every host setting is one row here and one branch in Apply: the arguments,
// ORS_ variables, the settings file, --help and --print-settings all read it.
constexpr Setting kSettings[] = {
    {"dir", Kind::Text, "PATH", "the data directory (the DOS current directory); default: the current directory", true,
     "."},
    {"drive-c", Kind::Text, "PATH",
     "host directory for drive C:; default: the window's own, under $XDG_RUNTIME_DIR/orvane or /tmp/orvane-UID", true},
    {"printer", Kind::Text, "SINK", "printer for LPT1 and PRN: pdf, text, lp, file:PATH or none; default: pdf", true,
     "pdf"},
    {"print-dir", Kind::Text, "PATH",
     "where pdf and text jobs go; default: the documents folder, under the program's name", true},
    {"scale", Kind::Number, "N|fit",
     "window scale, or fit: fill the window keeping 4:3; default: the largest integer scale that fits, fit in full screen",
     true, "0"},
    {"fullscreen", Kind::Flag, nullptr, "start in full screen", true, "no"},
    {"adapter", Kind::Text, "NAME",
     "emulated video adapter: VGA, EGA, EGA64, EGAMONO, CGA, MCGA, HERCULES, ATT400, PC3270, NONE; default: VGA", true,
     "VGA"},
    {"no-mouse", Kind::Flag, nullptr, "no mouse driver (the keyboard pointer)", true, "no"},
    {"wheel", Kind::Flag, nullptr, "the mouse wheel scrolls the lists and the article (no: off); default: yes", true,
     "yes"},
    {"speed", Kind::Text, "NAME", "pacing of the emulated PC: pc (a mid-1990s PC), slow, fast or max; default: pc",
     true, "pc"},
    {"audio", Kind::Text, "NAME", "sound device, or none; default: the default device", true},
    {"clipboard", Kind::Flag, nullptr,
     "Ctrl+C and Ctrl+Insert copy the article, chapter or list to the clipboard (--clipboard=no: they go to the program); default: yes",
     true, "yes"},
    {"no-settings-file", Kind::Flag, nullptr, "do not read the settings file", true, "no", true},
    {"print-settings", Kind::Flag, nullptr, "print the effective settings and where each came from, and exit", false},
    {"export", Kind::Text, "FORMAT", "write the issue or the books instead of running, as", false},
    {"output", Kind::Text, "PATH", "where --export writes (a folder for html and for a set of books)", false},
    {"force", Kind::Flag, nullptr, "let --export replace an earlier export at --output", false, "no"},
    {"follow-links", Kind::Flag, nullptr, "open data files that are links leading out of the data location", true,
     "no"},
    {"read-only", Kind::Flag, nullptr,
     "never write into the data location: the state files go to its overlay under $XDG_STATE_HOME, as for a CD", true,
     "no"},
    {"ask-data", Kind::Flag, nullptr,
     "started from the desktop: with no data named or found, ask with the file chooser, and say in a message box why a start cannot go on",
     true, "no"},
    {"open", Kind::Text, "ENTRY",
     "open at an entry as if chosen: an article (veltmoor --open=BRICKCOD), a book or its chapter (leafmere --open=001, --open=001:3)",
     false},
    {"help", Kind::Flag, nullptr, "print this help and exit", false},
    {"version", Kind::Flag, nullptr, "print the version and exit", false},
};

// "html, pdf or epub"
std::string ExportFormatWords() {
  std::string t;
  const size_t n = std::size(exporting::kFormats);
  // The last word gets " or ", the ones between get a comma, and the first gets nothing before it.
  // A format added to kFormats therefore shows up in the help and in the error text without a
  // change here.
  for (size_t i = 0; i < n; ++i) t += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(exporting::kFormats[i]);
  return t;
}

// "no-mouse" becomes "ORS_NO_MOUSE": the dash has to go because a shell cannot assign a variable
// with a dash in its name.
std::string EnvName(const char* name) {
  std::string e = "ORS_" + UpperAscii(name);
  for (char& c : e)
    if (c == '-') c = '_';
  return e;
}

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run; null means there is no such setting.
const Setting* Find(std::string_view name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

// Stores value into the setting; returns an error text or empty.
std::string Apply(HostSettings& out, const Setting& s, const std::string& value, bool bare, const std::string& where) {
  // Only a flag may be bare. "--wheel=" is not bare: its value is the empty text, which matches
  // none of the accepted words and is an error.
  if (s.kind == Kind::Flag) {
    bool on;
    if (bare || value == "1" || value == "yes" || value == "true")
      on = true;
    else if (value == "0" || value == "no" || value == "false")
      on = false;
    else
      return where + ": expected yes or no, not \"" + value + "\"";
    // A flag's row and its line here must be added together. No branch catches a missing one, so a
    // flag without a line would be accepted and change nothing.
    std::string_view n = s.name;
    if (n == "fullscreen") out.fullscreen = on;
    if (n == "no-mouse") out.noMouse = on;
    if (n == "wheel") out.wheel = on;
    if (n == "help") out.help = on;
    if (n == "force") out.force = on;
    if (n == "follow-links") out.followLinks = on;
    if (n == "read-only") out.readOnly = on;
    if (n == "ask-data") out.askData = on;
    if (n == "version") out.version = on;
    if (n == "clipboard") out.clipboard = on;
    if (n == "print-settings") out.printSettings = on;
    if (n == "no-settings-file") out.noSettingsFile = on;
    return {};
  }
  // Only arguments can be bare, so where is the argument itself and the text reads "--dir needs a
  // value (--dir=PATH)".
  if (bare) return where + " needs a value (" + where + "=" + s.value + ")";
  std::string_view n = s.name;
  if (s.kind == Kind::Number) {
    // "fit" and a number share one setting but fill two fields, and both branches write both
    // fields. With "--scale=fit --scale=2" the second must clear scaleFit, or the window would
    // still be set to fill.
    if (value == "fit") {
      out.scale = 0;
      out.scaleFit = true;
      return {};
    }
    char* end = nullptr;
    // strtol reports an out-of-range number only through errno and never clears it, so a value
    // left by an earlier call would refuse a good number.
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    // "2x" fails because end stops at the x, and an empty value is caught on its own because
    // strtol leaves end at the terminator there. The range is checked while v is still a long, so
    // the cast below cannot lose anything.
    if (value.empty() || *end != '\0' || errno != 0 || v < 0 || v > 64)
      return where + ": expected fit or a whole number from 0 to 64, not \"" + value + "\"";
    out.scale = static_cast<int>(v);
    out.scaleFit = false;
    return {};
  }
  if (n == "dir" || n == "drive-c" || n == "print-dir") {
    if (value.empty()) return where + " needs a path";
    if (n == "dir") {
      out.dir = value;
      // Records that the user chose the data, which out.dir alone cannot show: a "." given on
      // purpose looks the same as the default.
      out.dataNamed = true;
    }
    if (n == "drive-c") out.driveC = value;
    if (n == "print-dir") out.printDir = value;
    return {};
  }
  if (n == "printer") {
    // The size test refuses a bare "file:" with no path after it.
    if (value == "pdf" || value == "text" || value == "lp" || value == "none" ||
        (value.compare(0, 5, "file:") == 0 && value.size() > 5)) {
      out.printer = value;
      return {};
    }
    return where + ": expected pdf, text, lp, file:PATH or none, not \"" + value + "\"";
  }
  if (n == "adapter") {
    static const char* names[] = {"VGA",  "EGA",      "EGA64",  "EGAMONO", "CGA",
                                  "MCGA", "HERCULES", "ATT400", "PC3270",  "NONE"};
    // Adapter names are compared and stored in upper case, so "vga" is kept as "VGA". The printed
    // settings still show the text as it was typed.
    std::string u = UpperAscii(value);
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
  if (n == "export") {
    for (std::string_view f : exporting::kFormats)
      if (value == f) {
        out.exportFormat = value;
        return {};
      }
    return where + ": expected " + ExportFormatWords() + ", not \"" + value + "\"";
  }
  if (n == "output") {
    if (value.empty()) return where + " needs a path";
    out.output = value;
    return {};
  }
  if (n == "audio") {
    // Device names are not checked here; whatever text is given, even an empty one, is passed on.
    out.audio = value;
    return {};
  }
  if (n == "open") {
    if (value.empty()) return where + " needs an entry";
    out.openEntry = value;
    return {};
  }
  // Reached only by a text row that has no branch above, so a forgotten branch shows itself as
  // soon as the setting is used.
  return where + ": not understood";
}

}  // namespace

namespace {

// Carriage returns count as blanks, so a file with CRLF line ends reads the same as one with LF.
// Text of blanks only gives an empty string.
std::string Trim(std::string_view t) {
  size_t b = t.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = t.find_last_not_of(" \t\r");
  return std::string(t.substr(b, e - b + 1));
}

struct FileEntry {
  std::string value;
  std::string where;  // PATH:LINE
};

// The entries of the file that apply to programName: [common], then the
// program's own section over it whatever the order.
std::map<std::string, FileEntry> ReadFileEntries(const SettingsFile& file, const std::string& programName,
                                                 std::vector<std::string>& warnings) {
  // The two sections are collected apart and joined at the end. Filling one map directly would let
  // a [common] placed below the program's section overwrite it.
  std::map<std::string, FileEntry> common, own;
  std::map<std::string, FileEntry>* section = nullptr;
  bool knownSection = false, seenSection = false;
  std::istringstream in(file.text);
  std::string raw;
  for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
    std::string where = file.path + ":" + std::to_string(lineNo);
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // A heading without its closing bracket gets an empty name, which is no known section, so it
      // draws the same warning as a misspelled one and its lines are skipped.
      std::string name = line.back() == ']' ? Trim(std::string_view(line).substr(1, line.size() - 2)) : "";
      seenSection = true;
      knownSection = name == "common" || name == "veltmoor" || name == "leafmere";
      // The other program's section is known but leaves section null: its lines are still checked
      // for bad names, yet none is stored.
      section = name == "common" ? &common : name == programName ? &own : nullptr;
      if (!knownSection) warnings.push_back(where + ": unknown section " + line + " (ignored)");
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warnings.push_back(where + ": not a name=value line (ignored)");
      continue;
    }
    std::string key = Trim(std::string_view(line).substr(0, eq));
    // Only the first equals sign divides the line, so "printer = file:/a=b" gives the value
    // "file:/a=b".
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (!knownSection) {
      // An unknown section was named once at its heading.
      if (!seenSection) warnings.push_back(where + ": \"" + key + "\" is before any section (ignored)");
      continue;
    }
    const Setting* s = Find(key);
    if (!s) {
      warnings.push_back(where + ": unknown setting \"" + key + "\" (ignored)");
      continue;
    }
    if (!s->fromEnvironment || s->notInFile) {
      warnings.push_back(where + ": \"" + key + "\" is not a setting the file can hold (ignored)");
      continue;
    }
    // A name given twice in one section keeps the later line, in value and in place. The value
    // itself is not checked until Parse hands it to Apply.
    if (section) (*section)[key] = FileEntry{value, where};
  }
  // The program's own entries replace the common ones together with their where, so a later error
  // names the line that really took effect.
  for (auto& [k, v] : own) common[k] = v;
  return common;
}

// Builds a result from nothing on each call and reads no file. The data location has to be settled
// before any setting is applied, because it decides which arguments are settings and which are DOS
// parameters. Only the first error is kept; the rest of the parse still runs. A null file means no
// settings file takes part, and an empty rule means NamesDataLocation decides.
ParseResult Parse(const std::vector<std::string>& args, const std::vector<std::string>& env, const SettingsFile* file,
                  const std::string& programName, const FirstArgumentRule& rule) {
  ParseResult r;
  HostSettings& s = r.settings;
  for (const std::string& entry : env) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // A variable listed twice keeps its last value, which is also what EnvValue does.
    s.environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : s.environment) {
    if (name.compare(0, 4, "ORS_") != 0) continue;
    bool known = false;
    // The names are compared in their variable form. A setting that only arguments may give, such
    // as export, does not count, so ORS_EXPORT draws the warning.
    for (const Setting& setting : kSettings)
      if (setting.fromEnvironment && EnvName(setting.name) == name) known = true;
    if (!known) r.warnings.push_back("environment: unknown variable " + name + " (ignored)");
  }
  std::map<std::string, FileEntry> fileEntries;
  if (file && !file->text.empty()) fileEntries = ReadFileEntries(*file, programName, r.warnings);
  // Where the arguments go: the leading settings; a data location named by
  // the first other argument, which more settings may follow; then the DOS
  // parameters (everything after a lone --, if one ends the settings).
  auto isSetting = [](const std::string& a) { return a != "--" && a.size() >= 3 && a.compare(0, 2, "--") == 0; };
  // For "--scale=2" the equals sign is at 7, so five characters from position 2 are taken:
  // "scale". Without one, the rest of the text is the name.
  auto nameOf = [](const std::string& a) {
    return a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
  };
  // Returns the index of the first argument from there on that is no setting, or args.size(). A
  // lone -- stops it too.
  auto settingsEnd = [&](size_t from) {
    while (from < args.size() && isSetting(args[from])) ++from;
    return from;
  };
  const size_t lead = settingsEnd(0);
  bool dirGiven = false;
  // A --dir ahead of the first other argument already names the data, so that argument is left to
  // the DOS parameters.
  for (size_t k = 0; k < lead; ++k) dirGiven = dirGiven || nameOf(args[k]) == "dir";
  // Where the data is when the first argument does not name it.
  auto fallbackDir = [&] {
    // An empty variable or file value is passed over here, so the rule is never given an empty
    // folder to look in.
    if (auto it = s.environment.find(EnvName("dir")); it != s.environment.end() && !it->second.empty())
      return it->second;
    if (auto f = fileEntries.find("dir"); f != fileEntries.end() && !f->second.value.empty()) return f->second.value;
    return std::string(".");
  };
  const bool dataNamed = lead < args.size() && args[lead] != "--" && !dirGiven &&
                         (rule ? rule(args[lead], fallbackDir()) : NamesDataLocation(args[lead]));
  // With --wheel DATA --scale=2 /M, lead is 1 and tail is 3: arguments 0 and 2 are settings and /M
  // is the DOS parameter. If DATA is not taken as the data, tail stays 1 and everything from it
  // on, --scale=2 included, goes to the program.
  const size_t tail = dataNamed ? settingsEnd(lead + 1) : lead;
  std::vector<size_t> settingArgs;
  settingArgs.reserve(tail);
  for (size_t k = 0; k < tail; ++k)
    if (!(dataNamed && k == lead)) settingArgs.push_back(k);
  // The settings given as arguments: their variables are not read at all,
  // so a bad variable cannot refuse a start the argument overrides.
  std::vector<std::string> given;
  given.reserve(settingArgs.size());
  for (size_t k : settingArgs) given.push_back(nameOf(args[k]));
  // Defaults from the file, then the environment; the arguments then override them.
  for (const Setting& setting : kSettings) {
    if (!setting.fromEnvironment) continue;
    // An argument hides the file's value as well as the variable, so a bad line in the file cannot
    // refuse the start either.
    if (std::find(given.begin(), given.end(), setting.name) != given.end()) continue;
    std::string name = EnvName(setting.name);
    auto it = s.environment.find(name);
    if (it != s.environment.end()) {
      std::string e = Apply(s, setting, it->second, false, name);
      if (!e.empty() && r.error.empty()) r.error = e;
      r.origins[setting.name] = "environment " + name;
      r.values[setting.name] = it->second;
      // A variable hides the file entry of the same name, whose value is then not even checked.
      continue;
    }
    auto f = fileEntries.find(setting.name);
    if (f == fileEntries.end()) continue;
    // The place and the setting are joined, so the message begins "PATH:LINE: scale: expected
    // fit".
    std::string e = Apply(s, setting, f->second.value, false, f->second.where + ": " + setting.name);
    if (!e.empty() && r.error.empty()) r.error = e;
    r.origins[setting.name] = f->second.where;
    r.values[setting.name] = f->second.value;
  }
  // Arguments are applied in order, so a setting given twice ends with the later value, and its
  // origin and printed value follow.
  for (size_t k : settingArgs) {
    const std::string& a = args[k];
    size_t eq = a.find('=');
    std::string name = nameOf(a);
    const Setting* setting = Find(name);
    if (!setting) {
      if (r.error.empty()) r.error = "unknown setting --" + name;
      continue;
    }
    bool bare = eq == std::string::npos;
    std::string e = Apply(s, *setting, bare ? std::string() : a.substr(eq + 1), bare, "--" + name);
    if (!e.empty() && r.error.empty()) r.error = e;
    r.origins[name] = "argument --" + name;
    r.values[name] = bare ? std::string("yes") : a.substr(eq + 1);
  }
  // Only the -- that ends the settings is dropped; a later one stays among the DOS parameters.
  const size_t dos = tail < args.size() && args[tail] == "--" ? tail + 1 : tail;
  s.dosParams.assign(args.begin() + static_cast<long>(dos), args.end());
  // Done after all other sources, so the first argument wins over a folder named by ORS_DIR or by
  // the file.
  if (dataNamed) {
    s.dir = args[lead];
    s.dataNamed = true;
    r.origins["dir"] = "first argument";
    r.values["dir"] = s.dir;
  }
  return r;
}

// The size test comes first so that the character after the name exists when it is looked at. A
// variable that is set but empty gives the same result as one that is absent.
std::string EnvValue(const std::vector<std::string>& env, const std::string& name) {
  std::string value;
  for (const std::string& e : env)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
      value = e.substr(name.size() + 1);
  return value;
}

}  // namespace

ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return Parse(args, env, nullptr, {}, {});
}

ParseResult ParseHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                              const SettingsFile& file, const std::string& programName, const FirstArgumentRule& rule) {
  return Parse(args, env, &file, programName, rule);
}

std::string SettingsFilePath(const std::vector<std::string>& env) {
  std::string config = EnvValue(env, "XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated as unset, as the XDG base directory rules ask. Without
  // an absolute HOME either, the path is empty and LoadHostSettings goes on without a file.
  if (config.empty() || config[0] != '/') {
    std::string home = EnvValue(env, "HOME");
    if (home.empty() || home[0] != '/') return {};
    config = home + "/.config";
  }
  return config + "/orvane/settings.ini";
}

namespace {

// The whole settings file into text, or an error. Opened without blocking
// and refused unless regular, so that a FIFO or a device there cannot hang
// or feed the start.
std::string ReadSettingsFile(const std::string& path, std::string& text, bool& absent) {
  absent = false;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A missing file is the normal case and no error. Any other failure, such as no permission,
    // refuses the start rather than quietly dropping the user's settings.
    if (errno == ENOENT) {
      absent = true;
      return {};
    }
    return "cannot read the settings file " + path + ": " + std::strerror(errno);
  }
  struct stat st;
  std::string error;
  // A settings file is a few lines; anything this large is not one.
  constexpr off_t kMaxBytes = 1 << 20;
  // The checks are made on the open descriptor, not on the path, so they hold for the very file
  // that is read below.
  if (fstat(fd, &st) != 0) {
    error = "cannot read the settings file " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "the settings file " + path + " is not a regular file";
  } else if (st.st_size > kMaxBytes) {
    error = "the settings file " + path + " is larger than 1 MB";
  } else {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot read the settings file " + path + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
      // The size from fstat is only what it was at that moment; the file may grow while it is
      // read, so the limit is held here too.
      if (text.size() > static_cast<size_t>(kMaxBytes)) {
        error = "the settings file " + path + " is larger than 1 MB";
        break;
      }
    }
  }
  close(fd);
  // Editors on some desktops begin a UTF-8 file with a byte order mark.
  if (error.empty() && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return error;
}

}  // namespace

ParseResult LoadHostSettings(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& programName, const FirstArgumentRule& rule) {
  // Run without the file first, because the arguments or the environment may say not to read it.
  // Their errors are returned before the file is opened.
  ParseResult plain = Parse(args, env, nullptr, programName, rule);
  SettingsFile file;
  file.path = SettingsFilePath(env);
  if (!plain.error.empty()) return plain;
  if (plain.settings.noSettingsFile || file.path.empty()) {
    plain.file = file.path.empty() ? "none (no HOME)" : file.path + " (not read: no-settings-file)";
    return plain;
  }
  bool absent = false;
  if (std::string e = ReadSettingsFile(file.path, file.text, absent); !e.empty()) {
    plain.error = e;
    return plain;
  }
  if (absent) {
    plain.file = file.path + " (not present)";
    return plain;
  }
  // Parsed afresh rather than added to the first result: the file ranks below the other sources
  // and its dir can change how the first argument is judged. It also keeps the environment
  // warnings from appearing twice.
  ParseResult r = Parse(args, env, &file, programName, rule);
  r.file = file.path + " (read)";
  return r;
}

std::string PrintedSettings(const ParseResult& parsed) {
  std::string t = "settings file: " + (parsed.file.empty() ? std::string("none") : parsed.file) + "\n";
  if (!parsed.location.empty()) t += "data location: " + parsed.location + "\n";
  for (const Setting& s : kSettings) {
    // The arguments-only settings when they take part: those of an export.
    std::string_view n = s.name;
    bool exporting = n == "export" || n == "output" || n == "force";
    if (!s.fromEnvironment && !(exporting && parsed.settings.ExportAsked())) continue;
    // The values come from the text as it was given, not from the parsed fields, so ORS_WHEEL=1
    // prints as "wheel=1". A setting no source gave falls back to the table's default text.
    auto v = parsed.values.find(s.name);
    auto o = parsed.origins.find(s.name);
    std::string left = std::string(s.name) + "=" +
                       (v != parsed.values.end() ? v->second : std::string(s.defaultText ? s.defaultText : ""));
    // Pads to a column of 28 so the origins line up; a longer entry gets one blank so that the two
    // never touch.
    if (left.size() < 28)
      left.resize(28, ' ');
    else
      left += ' ';
    t += left + "(" + (o != parsed.origins.end() ? o->second : std::string("default")) + ")\n";
  }
  // What the program's own command line would hold, each parameter quoted.
  std::string dos;
  for (const std::string& p : parsed.settings.dosParams) dos += " \"" + p + "\"";
  t += "DOS parameters:" + (dos.empty() ? std::string(" none") : dos) + "\n";
  return t;
}

// "/M", "/SB", "/SILENT", "/XT": a DOS switch, whatever the host has at that path.
bool IsDosSwitch(const std::string& a) {
  // The slash and one to eight letters or digits, so 2 to 9 characters. "/tmp" fits that shape too
  // and stays a DOS parameter, while "/tmp/" does not, because of its second slash.
  if (a.size() < 2 || a.size() > 9 || a[0] != '/') return false;
  for (size_t k = 1; k < a.size(); ++k) {
    char c = a[k];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// True only for something that can be opened as data now: a folder, a regular file that
// LooksLikeArchive accepts, or a path leading into such an archive. The last cannot be found by
// stat, so it is tried when stat fails.
bool NamesDataLocation(const std::string& a) {
  if (a.empty() || IsDosSwitch(a)) return false;
  struct stat st;
  if (stat(a.c_str(), &st) != 0) {
    std::string archive, folder;  // ARCHIVE/FOLDER: a folder inside an archive
    return SplitArchivePath(a, archive, folder) && LooksLikeArchive(archive);
  }
  return S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && LooksLikeArchive(a));
}

bool TakenAsDataLocation(const std::string& a, bool bookExtensions) {
  if (a.empty() || IsDosSwitch(a)) return false;
  // Asked before the book extension test, so a folder named "001" is the data location even for
  // the book reader; only a plain file of that name is not.
  if (NamesDataLocation(a)) return true;
  // A book extension ("001") is the book reader's DOS parameter, even where
  // a file of that name is here.
  const bool extension = bookExtensions && a.size() <= 3 && a.find_first_of("./\\") == std::string::npos;
  struct stat st;
  // An existing file that is no archive is still taken, so that opening it can report the trouble
  // instead of the program getting a path as its parameter.
  if (stat(a.c_str(), &st) == 0) return !extension;
  // Names nothing: only what no DOS parameter looks like is meant as a
  // path, so that its opening says it is missing.
  return a.find('/', 1) != std::string::npos || LooksLikeArchive(a);
}

std::string HostSettingsHelp(const std::string& programName, const std::vector<DosParameterHelp>& dosParameters) {
  auto row = [](std::string left, const std::string& text) {
    if (left.size() < 22)
      left.resize(22, ' ');
    else
      left += ' ';
    return left + text;
  };
  std::string t = "Usage: " + programName + " [SETTINGS] [DATA [SETTINGS]] [--] [DOS PARAMETERS]\n\n";
  t += "Settings (each also from the environment variable shown):\n";
  for (const Setting& s : kSettings) {
    std::string text = s.help;
    // The help text in the table ends in "as", and the format words complete the sentence.
    if (std::string_view(s.name) == "export") text += " " + ExportFormatWords();
    if (s.fromEnvironment) text += " [" + EnvName(s.name) + "]";
    t += row(std::string("  --") + s.name + (s.value ? std::string("=") + s.value : ""), text) + "\n";
  }
  t += "\nA setting given bare means yes; as a value 1, yes, true mean yes and 0, no, false mean no.\n";
  if (!dosParameters.empty()) {
    t += "\nDOS parameters (the program's own, compared without regard to case):\n";
    for (const DosParameterHelp& p : dosParameters) {
      // Long meanings wrap under themselves.
      std::string line = row("  " + p.name, "");
      for (size_t at = 0; at < p.meaning.size();) {
        size_t end = p.meaning.find(' ', at);
        if (end == std::string::npos) end = p.meaning.size();
        // A line longer than the 22-column margin already holds a word. Only then may it wrap, so
        // a single word too long for the width does not leave an empty line before it.
        if (line.size() > 22 && line.size() + end - at > 100) {
          t += line + "\n";
          line = std::string(22, ' ');
        } else if (line.size() > 22) {
          line += ' ';
        }
        line += p.meaning.substr(at, end - at);
        at = end + 1;
      }
      t += line + "\n";
    }
  }
  t += "\nThe first argument not beginning with --, or everything after a lone --, is DOS parameter 1,\n";
  t += "except that without --dir a first argument naming an existing folder, archive or disc image is\n";
  t += "the data location; more settings may follow it, then the DOS parameters. A DOS switch (a / and\n";
  t += "up to eight letters or digits, such as /M or /SB) stays a DOS parameter even where a host path\n";
  t += "of that name exists. A first argument that cannot be a DOS parameter (a / past its first\n";
  t += "character, an archive suffix, an existing file) is the data location, refused when it is none.\n";
  // The suffixes, wrapped as the lines above.
  std::string line = "Archives and disc images, by suffix:";
  std::string suffixes = ArchiveSuffixList();
  for (size_t at = 0; at < suffixes.size();) {
    size_t end = suffixes.find(' ', at);
    if (end == std::string::npos) end = suffixes.size();
    std::string word = suffixes.substr(at, end - at);
    if (line.size() + 1 + word.size() > 96) {
      t += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still waiting
  // here.
  t += line + "\n";
  t += "\nSettings file: $XDG_CONFIG_HOME/orvane/settings.ini (default ~/.config/orvane/settings.ini),\n";
  t += "sections [common] and [" + (programName.empty() ? std::string("program") : programName) +
       "], lines name=value. An argument wins over the environment, the environment over the file.\n";
  t += "\nExit status: 0 normal end; 1 the program refused to start; 2 a usage error (a bad setting);\n";
  t += "the run-time error's number after the fatal-error report.\n";
  return t;
}

}  // namespace platform
