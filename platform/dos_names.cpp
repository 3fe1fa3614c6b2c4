// DOS error state, names and where they land, directory search, free space,
// environment and parameters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ascii.h"
#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/machine.h"

namespace platform {

DataLocation& Data() {
  HostSettings& s = M().settings;
  if (!s.data) s.data = MakeMissingLocation(s.dir.empty() ? "." : s.dir);
  return *s.data;
}

DataLocation& DriveC() {
  Machine& m = M();
  // Opened again should the settings name another folder.
  if (!m.dos.driveC || m.dos.driveC->Describe() != m.settings.driveC)
    m.dos.driveC = OpenWritableFolder(m.settings.driveC, [](const std::string& line) {
      // Drive C: is ours: a file it cannot make is a fault of the host.
      if (HaveMachine()) M().TellHostProblem(line);
    });
  return *m.dos.driveC;
}

}  // namespace platform

namespace platform::dos {

// --- Error state --------------------------------------------------------------

int IoResult() {
  DosState& d = M().dos;
  int r = d.ioResult;
  d.ioResult = 0;
  return r;
}

// The first error of a sequence is the one kept. With checking on, the
// pending error (the earlier unchecked one, if any) is raised.
void Fail(int error) {
  DosState& d = M().dos;
  if (d.ioResult == 0) d.ioResult = error;
  if (d.ioChecking) {
    int code = d.ioResult;
    d.ioResult = 0;
    RunError(code);
  }
}

bool Blocked() { return M().dos.ioResult != 0; }

IoCheckOff::IoCheckOff() : saved_(M().dos.ioChecking) { M().dos.ioChecking = false; }
IoCheckOff::~IoCheckOff() {
  if (HaveMachine()) M().dos.ioChecking = saved_;
}

// --- Names ----------------------------------------------------------------------

namespace {

// A single name inside a directory: nothing that could climb out or name
// a device or a pattern.
bool PlainName(std::string_view n) {
  if (n.empty() || n == "." || n == "..") return false;
  for (char c : n) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || u < 32) return false;
  }
  return true;
}

}  // namespace

std::optional<HostName> ResolveName(std::string_view dosName) {
  M().Work();  // every named file service comes here: it is work, never idling
  std::string upper = UpperAscii(dosName);
  if (upper == "LPT1" || upper == "LPT1:" || upper == "PRN") return HostName{HostName::Printer, {}};
  const HostSettings& s = M().settings;
  if (upper.size() > 3 && upper.compare(0, 3, "C:\\") == 0) {
    std::string_view rest = dosName.substr(3);
    if (!PlainName(rest) || s.driveC.empty()) return std::nullopt;
    return HostName{HostName::DriveCFile, FindName(DriveC(), rest)};
  }
  if (!PlainName(dosName)) return std::nullopt;
  return HostName{HostName::DataFile, FindName(Data(), dosName)};
}

DataLocation& DriveOf(const HostName& name) { return name.kind == HostName::DriveCFile ? DriveC() : Data(); }

bool CanOpen(std::string_view name) {
  auto host = ResolveName(name);
  if (!host) return false;
  if (host->kind == HostName::Printer) return true;
  int fd = -1;
  int rc = DriveOf(*host).Open(host->path, O_RDONLY | O_NONBLOCK, 0, fd);
  if (host->kind == HostName::DataFile) M().dos.dataMissed = rc == err::FileNotFound;
  if (rc != 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return ok;
}

void Erase(std::string_view name) {
  DosState& d = M().dos;
  if (d.ioResult != 0) {
    if (d.ioChecking) Fail(d.ioResult);
    return;
  }
  auto host = ResolveName(name);
  if (!host) return Fail(err::FileNotFound);
  if (host->kind == HostName::Printer) return Fail(err::AccessDenied);
  if (int rc = DriveOf(*host).Erase(host->path)) Fail(rc);
}

int64_t DiskFree(int drive) {
  Machine& m = M();
  m.Work();
  if (drive == 0) return Data().FreeBytes();
  if (drive != 3) return -1;
  if (m.dos.driveCFree >= 0) return m.dos.driveCFree;
  return m.settings.driveC.empty() ? -1 : DriveC().FreeBytes();
}

// --- Directory search -------------------------------------------------------------

namespace {

// One field of an 8.3 name: "*" takes the rest of the field, "?" any one
// character or the blank padding at its end.
bool FieldMatch(std::string_view pattern, std::string_view field) {
  size_t i = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (i < field.size()) ++i;
      continue;
    }
    if (i >= field.size() || UpperAscii(p) != UpperAscii(field[i])) return false;
    ++i;
  }
  return i == field.size();
}

void SplitName(std::string_view n, std::string_view& base, std::string_view& ext) {
  size_t dot = n.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    base = n;
    ext = {};
  } else {
    base = n.substr(0, dot);
    ext = n.substr(dot + 1);
  }
}

// Fills the record from the next match still present on the host.
int NextMatch(SearchRec& rec) {
  DataLocation& data = Data();
  while (rec.next < rec.matches.size()) {
    const std::string& host = rec.matches[rec.next++];
    DataEntry st;
    if (!data.Find(host, st)) continue;
    uint8_t a = 0;
    if (st.directory)
      a |= attr::Directory;
    else
      a |= attr::Archive;
    if (host[0] == '.') a |= attr::Hidden;
    if (st.readOnly) a |= attr::ReadOnly;
    // Ordinary and read-only files are always found; the other kinds only when asked.
    if ((a & attr::Directory) && !(rec.wanted & attr::Directory)) continue;
    if ((a & attr::Hidden) && !(rec.wanted & attr::Hidden)) continue;
    rec.name = UpperAscii(host);
    rec.attributes = a;
    rec.size = static_cast<uint32_t>(std::min<uint64_t>(st.size, UINT32_MAX));
    return 0;
  }
  rec.name.clear();
  rec.attributes = 0;
  rec.size = 0;
  return err::NoMoreFiles;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  // A pattern without a dot has an empty extension field, as DOS pads it.
  size_t dot = pattern.rfind('.');
  if (dot == std::string_view::npos) {
    pb = pattern;
  } else {
    pb = pattern.substr(0, dot);
    pe = pattern.substr(dot + 1);
  }
  SplitName(name, nb, ne);
  return FieldMatch(pb, nb) && FieldMatch(pe, ne);
}

int FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec) {
  M().Work();
  rec = SearchRec{};
  rec.wanted = attributes;
  if (pattern.empty()) return err::FileNotFound;
  for (char c : pattern)
    if (c == '\\' || c == '/' || c == ':') return err::PathNotFound;
  DataLocation& data = Data();
  if (!data.Exists()) return err::PathNotFound;
  for (const DataEntry& e : data.List())
    if (!e.outside && WildcardMatch(pattern, e.name)) rec.matches.push_back(e.name);
  M().dos.dataMissed = rec.matches.empty();
  // A host directory has no DOS order; byte order of the upper-case names is
  // the same on every host.
  std::sort(rec.matches.begin(), rec.matches.end(), [](const std::string& a, const std::string& b) {
    std::string ua = UpperAscii(a), ub = UpperAscii(b);
    return ua != ub ? ua < ub : a < b;
  });
  return NextMatch(rec);
}

int FindNext(SearchRec& rec) {
  M().Work();
  return NextMatch(rec);
}

// --- Environment and parameters ---------------------------------------------------

std::string GetEnv(std::string_view name) {
  const auto& env = M().settings.environment;
  if (auto it = env.find(std::string(name)); it != env.end()) return it->second;
  for (const auto& [key, value] : env)
    if (SameIgnoringCase(key, name)) return value;
  return {};
}

int ParamCount() { return static_cast<int>(M().settings.dosParams.size()); }

std::string ParamStr(int index) {
  const Machine& m = M();
  if (index == 0) return "C:\\" + UpperAscii(m.programName) + ".EXE";
  if (index < 1 || index > static_cast<int>(m.settings.dosParams.size())) return {};
  return m.settings.dosParams[static_cast<size_t>(index - 1)];
}

}  // namespace platform::dos
