// The host start: parse once, open the data location, settle the defaults,
// and say what comes next.
#include "platform/host/start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"
#include "platform/host/print_sinks.h"
#include "platform/host/runtime_dir.h"
#include "platform/machine.h"
#include "platform/terminal_text.h"

namespace platform {

namespace {

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole; a
// path ending in a slash gives an empty name.
std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether BOOK.<extension> is among the books of dir (a folder, or the
// folder of an archive the book reader would use).
bool BookFilePresent(const std::string& extension, const std::string& dir) {
  // One to three characters with no dot or slash: "001" goes on to the search, while "./001" stops
  // here and so can still be taken as a data location, even beside a BOOK.001.
  if (extension.empty() || extension.size() > 3 || extension.find_first_of("./\\") != std::string::npos) return false;
  const std::string wanted = "BOOK." + extension;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    auto folder = OpenFolderLocation(dir, false, {});
    if (!folder) return false;
    for (const std::string& n : folder->Names())
      if (SameIgnoringCase(n, wanted)) return true;
    return false;
  }
  if (!S_ISREG(st.st_mode) || !LooksLikeArchive(dir)) return false;
  ArchiveListing listing = ListArchive(dir);
  if (!listing.error.empty()) return false;
  std::vector<std::string> candidates;
  const std::string folder = ChooseDataFolder(listing, "leafmere", candidates);
  // Only files directly in the chosen folder count. With folder "books", "books/book.001" matches
  // 001, but "books/old/BOOK.001" does not, its parent being "books/old".
  for (const ArchiveEntry& e : listing.entries)
    if (!e.directory && Parent(e.path) == folder && SameIgnoringCase(Leaf(e.path), wanted)) return true;
  return false;
}

// A variable that is unset and one set to nothing look the same to the caller.
std::string EnvironmentValue(const HostSettings& s, const char* name) {
  auto it = s.environment.find(name);
  return it == s.environment.end() ? std::string() : it->second;
}

// The base of the overlays of read-only data: $XDG_STATE_HOME, else
// ~/.local/state; empty when neither is an absolute path.
std::string StateBase(const HostSettings& s) {
  // A state folder from the settings is used as it stands; the two variables count only when
  // absolute. XDG_STATE_HOME=state with HOME=/home/u gives /home/u/.local/state.
  if (!s.stateDir.empty()) return s.stateDir;
  if (std::string xdg = EnvironmentValue(s, "XDG_STATE_HOME"); !xdg.empty() && xdg[0] == '/') return xdg;
  if (std::string home = EnvironmentValue(s, "HOME"); !home.empty() && home[0] == '/') return home + "/.local/state";
  return {};
}

// stat follows links, so a link to a directory passes. The text starts with what, so it should
// name the setting at fault.
std::string CheckDirectory(const std::string& path, const char* what) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::string(what) + " " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::string(what) + " " + path + " is not a directory";
  return {};
}

// The pointer is into the map's own string: use it only while that entry is unchanged. Null means
// unset, which differs from set but empty.
const char* RuntimeDirOf(const std::map<std::string, std::string>& environment) {
  auto it = environment.find("XDG_RUNTIME_DIR");
  return it == environment.end() ? nullptr : it->second.c_str();
}

// HaveMachine is asked for each line, not once here, so one function serves both before and after
// the machine exists. The name is captured by copy because the function outlives this call.
std::function<void(const std::string&)> TellOrPrint(const std::string& programName) {
  return [programName](const std::string& line) {
    if (HaveMachine()) return M().Tell(line);
    std::printf("%s: %s\n", programName.c_str(), VisibleControls(line).c_str());
    std::fflush(stdout);
  };
}

}  // namespace

FirstArgumentRule FirstArgumentRuleFor(const ProgramInfo& info) {
  if (info.kind != DataKind::Books)
    return [](const std::string& a, const std::string&) { return TakenAsDataLocation(a, false); };
  // For books, an argument that could be a folder is refused as one when fallbackDir has a book of
  // that extension, which leaves it to be a DOS parameter.
  return [](const std::string& a, const std::string& fallbackDir) {
    return TakenAsDataLocation(a, true) && !BookFilePresent(a, fallbackDir);
  };
}

std::string OpenHostDataLocation(HostSettings& settings, const std::string& programName,
                                 std::function<void(const std::string&)> tell) {
  std::error_code ec;
  // In /data, "." becomes "/data/." and then "/data/"; the loop below drops the last slash but
  // keeps a lone "/". A failure in absolute falls back to the path as given.
  std::string path = std::filesystem::absolute(settings.dir.empty() ? "." : settings.dir, ec).lexically_normal();
  if (ec) path = settings.dir.empty() ? "." : settings.dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  DataLocationOptions o;
  o.path = path;
  o.programName = programName;
  o.followLinks = settings.followLinks;
  o.readOnly = settings.readOnly;
  o.stateDir = StateBase(settings);
  o.tell = tell ? std::move(tell) : TellOrPrint(programName);
  DataLocationResult r = OpenDataLocation(o);
  // On failure settings.data keeps what it held before.
  if (!r.location) return r.error;
  settings.data = std::move(r.location);
  return {};
}

std::string DefaultDriveC(const std::string& programName, const std::map<std::string, std::string>& environment) {
  return runtime::PrivateDriveCName(programName, RuntimeDirOf(environment));
}

std::string ResolveHostDefaults(HostSettings& settings, const std::string& programName) {
  if (settings.dir.empty()) settings.dir = ".";
  // After StartHost the data is already open and this is skipped; it serves a caller that comes
  // with settings.data empty.
  if (!settings.data)
    if (std::string e = OpenHostDataLocation(settings, programName, TellOrPrint(programName)); !e.empty()) return e;
  // Only the default folder is made here. One that was given must already be a directory, or the
  // start is refused.
  if (settings.driveC.empty()) {
    // A drive of its own per window (platform/host/runtime_dir.h).
    std::string e;
    settings.driveC = runtime::PrivateDriveC(programName, e, RuntimeDirOf(settings.environment));
    if (settings.driveC.empty()) return e;
  } else if (std::string e = CheckDirectory(settings.driveC, "drive C: directory"); !e.empty()) {
    return e;
  }
  if (settings.printDir.empty()) settings.printDir = DefaultPrintDir(programName, settings.environment);
  return {};
}

HostStart StartHost(const std::vector<std::string>& args, const std::vector<std::string>& env, const ProgramInfo& info,
                    const StartHooks& hooks) {
  HostStart start;
  const std::string& name = info.name;
  // Adds to err, so warnings gathered earlier stay ahead of the refusal. It returns a copy of
  // start, so whatever the caller should see must be set before the call.
  auto refuse = [&](int status, const std::string& line) {
    start.err += name + ": " + line + "\n";
    start.why = line;
    start.status = status;
    start.next = HostStart::Next::Exit;
    return start;
  };
  start.parsed = LoadHostSettings(args, env, name, FirstArgumentRuleFor(info));
  ParseResult& parsed = start.parsed;
  HostSettings& settings = parsed.settings;
  for (const std::string& w : parsed.warnings) start.err += name + ": " + w + "\n";
  // A usage error: status 2, as the help text says.
  if (!parsed.error.empty()) return refuse(2, parsed.error + "\nTry '" + name + " --help'.");
  // Help wins when version is asked for too. Both answers return with the defaults of HostStart,
  // Exit and status 0.
  if (settings.help) {
    start.out = name + " " + info.version + " - " + info.summary + "\n\n" + HostSettingsHelp(name, info.dosParameters);
    return start;
  }
  if (settings.version) {
    start.out = name + " " + info.version + " (build " ORS_BUILD_VERSION ")\n";
    return start;
  }
  const bool exporting = settings.ExportAsked();
  // An export or a settings listing never stops to ask. The question has to come before the
  // location is opened, since the answer replaces settings.dir; an empty answer leaves it alone.
  if (!exporting && !settings.printSettings && hooks.askData && ShouldAskForData(settings, name)) {
    if (std::string chosen = hooks.askData(settings.environment); !chosen.empty()) {
      settings.dir = DataLocationFromChoice(chosen);
      settings.dataNamed = true;
      parsed.origins["dir"] = "file chooser";
      parsed.values["dir"] = settings.dir;
    }
  }
  if (settings.dir.empty()) settings.dir = ".";
  // An export's standard output is its result; what the data says goes beside it.
  auto tell = hooks.tell ? hooks.tell
              : exporting
                  ? [name](const std::string&
                               line) { std::fprintf(stderr, "%s: %s\n", name.c_str(), VisibleControls(line).c_str()); }
                  : TellOrPrint(name);
  // The error is held, not refused at once: a settings listing reports it as "not opened: ..." and
  // still ends with status 0, while a run or an export is refused with status 1 further down.
  const std::string opened = OpenHostDataLocation(settings, name, tell);
  if (settings.printSettings) {
    // What a run or an export would use, made nowhere.
    parsed.location = opened.empty() ? settings.data->Describe() : "not opened: " + opened;
    // No recorded origin means nobody set the value, so the default is shown. DefaultDriveC only
    // works out the name, where ResolveHostDefaults would make the folder.
    if (!parsed.origins.count("drive-c")) parsed.values["drive-c"] = DefaultDriveC(name, settings.environment);
    if (std::string note = runtime::RuntimeDirNote(RuntimeDirOf(settings.environment)); !note.empty())
      start.err += name + ": " + note + "\n";
    if (!parsed.origins.count("print-dir")) parsed.values["print-dir"] = DefaultPrintDir(name, settings.environment);
    // The listing needs only the description taken above, so the result carries no open location.
    settings.data.reset();
    start.out = PrintedSettings(parsed);
    return start;
  }
  if (!opened.empty()) return refuse(1, opened);
  // Leaves before ResolveHostDefaults, so an export makes no drive C: folder.
  if (exporting) {
    start.next = HostStart::Next::Export;
    return start;
  }
  // Needs the data location open. A failure costs only a line through tell, never the start.
  if (!settings.openEntry.empty()) {
    const std::string why = info.openEntry ? info.openEntry(settings, settings.openEntry) : "opens no entries";
    if (!why.empty()) tell("--open=" + settings.openEntry + ": " + why + "; starting as usual");
  }
  if (std::string e = ResolveHostDefaults(settings, name); !e.empty()) return refuse(1, e);
  // Said once: a runtime folder we cannot use is not quietly replaced.
  if (std::string note = runtime::RuntimeDirNote(RuntimeDirOf(settings.environment)); !note.empty())
    start.err += name + ": " + note + "\n";
  start.next = HostStart::Next::Run;
  return start;
}

RunResult RunOnHost(Machine& machine, const ProgramInfo& info, const std::function<void()>& entry) {
  StartClockNow(machine.clock);
  ConnectHostPrinter(machine);
  if (std::string problem = CheckPrinterSetting(machine.settings.printer); !problem.empty()) machine.Tell(problem);
  try {
    // Only the program's run is covered by the try; an exception from the clock or printer steps
    // above goes to the caller.
    return RunProgram(machine, entry);
  } catch (const std::exception& e) {
    const std::string line = std::string("internal error: ") + e.what();
    std::fprintf(stderr, "%s: %s\n", info.name.c_str(), VisibleControls(line).c_str());
    machine.TellHostProblem(line);
    // A fresh result: nothing of the broken run is passed on but status 70.
    RunResult result;
    result.status = 70;
    return result;
  }
}

}  // namespace platform
