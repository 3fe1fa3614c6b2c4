// Looking into the data through the programs' own data-location code, so
// the launcher finds what the programs will find.
#include "launcher/choice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/host/archive_formats.h"
#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"
#include "platform/host/file_services.h"

namespace launcher {

namespace {

std::string Upper(std::string s) {
  // Only ASCII a to z change, whatever the locale; bytes from 0x80 up pass through untouched.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// What the file names of one folder add up to. A flag once set stays set, so names may be added in
// any order and more than once.
struct Markers {
  bool index = false, next = false, book = false;
  void Add(const std::string& leaf) {
    std::string u = Upper(leaf);
    // The size test demands something before the extension: "a.vmx" counts, a bare ".VMX" does
    // not. In the same way "BOOK." needs at least one character after it.
    index = index || (u.size() > 4 && u.compare(u.size() - 4, 4, ".VMX") == 0);
    next = next || u == "NEXT.TXT";
    book = book || (u.size() > 5 && u.compare(0, 5, "BOOK.") == 0);
  }
  bool Magazine() const { return index && next; }
};

// The sets of one folder, magazine first.
void AddSets(const Markers& m, const std::string& folder, std::vector<DataSet>& magazines,
             std::vector<DataSet>& books) {
  // A folder can hold both sets and then goes into both lists. Keeping two lists lets Inspect put
  // every magazine ahead of every book.
  if (m.Magazine()) magazines.push_back({Program::Magazine, folder});
  if (m.book) books.push_back({Program::Books, folder});
}

Markers MarkersOf(platform::DataLocation& d) {
  Markers m;
  for (const std::string& n : d.Names()) m.Add(n);
  return m;
}

void InspectFolder(Inspection& in, std::vector<DataSet>& magazines, std::vector<DataSet>& books) {
  auto top = platform::OpenFolderLocation(in.location, false, nullptr);
  if (!top) {
    in.error = in.location + ": cannot open the folder";
    return;
  }
  AddSets(MarkersOf(*top), "", magazines, books);
  // Sets in the folder itself end the search; its subfolders are looked at only when it has none.
  if (!magazines.empty() || !books.empty()) return;
  // A disc copied to a folder: the issues in folders of their own.
  std::vector<std::string> subs;
  for (const platform::DataEntry& e : top->List())
    if (e.directory && !e.outside && e.name[0] != '.') subs.push_back(e.name);
  // In name order without regard to case, as the programs choose in an archive.
  std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) {
    std::string ua = Upper(a), ub = Upper(b);
    // Names that differ only in case fall back to their bytes, so "DISC" comes before "disc"
    // however the listing was ordered.
    return ua != ub ? ua < ub : a < b;
  });
  // Cut after sorting, so the 64 kept are the first by name. Each one kept is opened and listed
  // below.
  if (subs.size() > 64) subs.resize(64);
  // A subfolder that cannot be opened is passed over without setting an error.
  for (const std::string& s : subs)
    if (auto sub = platform::OpenFolderLocation(in.location + "/" + s, false, nullptr))
      AddSets(MarkersOf(*sub), s, magazines, books);
}

void InspectArchive(Inspection& in, std::vector<DataSet>& magazines, std::vector<DataSet>& books) {
  platform::ArchiveListing listing = platform::ListArchive(in.location);
  if (!listing.error.empty()) {
    in.error = in.location + ": cannot read it as an archive: " + listing.error;
    return;
  }
  // Keyed by the path before the last slash, with an empty key for the archive's top:
  // "A/B/NEXT.TXT" adds "NEXT.TXT" to "A/B".
  std::map<std::string, Markers> folders;
  for (const platform::ArchiveEntry& e : listing.entries) {
    if (e.directory) continue;
    size_t slash = e.path.rfind('/');
    folders[slash == std::string::npos ? std::string() : e.path.substr(0, slash)].Add(
        slash == std::string::npos ? e.path : e.path.substr(slash + 1));
  }
  // The folders in the order the programs choose among them.
  for (const char* program : {"veltmoor", "leafmere"}) {
    std::vector<std::string> candidates;
    platform::ChooseDataFolder(listing, program, candidates);
    for (const std::string& c : candidates) {
      const Markers& m = folders[c];
      // The first candidate is marked as the program's own pick, even if it lacks the markers and
      // gives no set. DataArgument relies on this mark.
      const bool own = c == candidates.front();
      if (std::string(program) == "veltmoor" && m.Magazine()) magazines.push_back({Program::Magazine, c, own});
      if (std::string(program) == "leafmere" && m.book) books.push_back({Program::Books, c, own});
    }
  }
}

}  // namespace

const char* ProgramName(Program p) { return p == Program::Magazine ? "veltmoor" : "leafmere"; }

Inspection Inspect(const std::string& path) {
  Inspection in;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    in.location = path;
    in.error = path + ": no such file or folder";
    return in;
  }
  const bool archive = S_ISREG(st.st_mode) && platform::LooksLikeArchive(path);
  in.archive = archive;
  // A regular file that is no archive goes through DataLocationFromChoice first, and the result is
  // then inspected as a folder.
  in.location =
      platform::RealPathOrAsGiven(archive || S_ISDIR(st.st_mode) ? path : platform::DataLocationFromChoice(path));
  std::vector<DataSet> magazines, books;
  if (archive)
    InspectArchive(in, magazines, books);
  else
    InspectFolder(in, magazines, books);
  in.found = std::move(magazines);
  in.found.insert(in.found.end(), books.begin(), books.end());
  return in;
}

std::string DataArgument(const Inspection& in, const DataSet& set) {
  // For an archive "d.zip" the program's own pick gives "d.zip", while another set in "TWO" gives
  // "d.zip/TWO". A plain folder's subfolder is always spelled out.
  if (set.folder.empty() || (in.archive && set.programsOwnPick)) return in.location;
  return in.location + "/" + set.folder;
}

std::string ShellQuoted(const std::string& a) {
  auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // An empty argument must not count as quiet: unquoted it would vanish from the command line, so
  // it comes out as ''.
  bool quiet = !a.empty(), control = false;
  for (unsigned char c : a) {
    quiet = quiet && plain(c);
    control = control || c < 0x20 || c == 0x7f;
  }
  if (quiet) return a;
  std::string out;
  if (!control) {
    out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : a) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Control characters need the $'...' form, which bash understands but a plain POSIX shell may
  // not. Backslashes are special here, so they are escaped along with quotes.
  out = "$'";
  // Taken as unsigned, so that bytes from 0x80 up do not turn negative and pass for control
  // characters.
  for (unsigned char c : a) {
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      // Always two digits: byte 0x1b becomes \x1b, four characters and the closing NUL within the
      // eight of the buffer.
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

}  // namespace launcher
