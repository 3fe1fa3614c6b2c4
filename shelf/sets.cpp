// Opening a container reads only its own listing: a folder's names, an
// archive's table of entries; the data locations' own code does the rest.
#include "shelf/sets.h"

#include <map>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/datalocation.h"
#include "platform/terminal_text.h"

namespace shelf {

// The flags stay set once found, so names may come in any order, but each folder needs a Markers
// of its own. The length tests ask for something beside the fixed part: BOOK.1 counts, BOOK. alone
// does not.
void Markers::Add(std::string_view leaf) {
  index = index || (leaf.size() > 4 && platform::EndsWithIgnoringCase(leaf, ".VMX"));
  next = next || platform::SameIgnoringCase(leaf, "NEXT.TXT");
  book = book || (leaf.size() > 5 && platform::StartsWithIgnoringCase(leaf, "BOOK."));
}

namespace {

std::string Shown(const std::string& path) { return platform::VisibleControls(path); }

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is kept.
std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A folder with both kinds of markers yields two sets that share one data location.
void OpenFolder(const Container& c, Opened& out) {
  auto tell = [&out](const std::string& line) { out.problems.push_back(line); };
  auto folder = platform::OpenFolderLocation(c.path, false, tell);
  if (!folder) {
    out.problems.push_back(Shown(c.path) + ": cannot be opened");
    return;
  }
  Markers m;
  for (const std::string& n : folder->Names()) m.Add(n);
  if (m.Magazine()) out.sets.push_back({"magazine", c.path, folder});
  if (m.book) out.sets.push_back({"books", c.path, folder});
}

void OpenArchive(const Container& c, Opened& out) {
  platform::ArchiveListing listing = platform::ListArchive(c.path);
  if (!listing.error.empty()) {
    out.problems.push_back(Shown(c.path) + ": cannot be read as an archive: " + listing.error);
    return;
  }
  for (const std::string& note : platform::ListingNotes(c.path, listing)) out.problems.push_back(note);
  // Keyed by the folder's path inside the archive, empty for its top: ISSUE1/NEXT.TXT is counted
  // under ISSUE1.
  std::map<std::string, Markers> folders;
  for (const platform::ArchiveEntry& e : listing.entries) {
    if (e.directory) continue;
    const size_t slash = e.path.rfind('/');
    folders[slash == std::string::npos ? std::string() : e.path.substr(0, slash)].Add(Leaf(e.path));
  }
  // The folders in the order the programs choose among them; the one a
  // program takes by itself is named by the archive alone.
  for (const char* program : {"veltmoor", "leafmere"}) {
    const bool magazine = std::string_view(program) == "veltmoor";
    std::vector<std::string> candidates;
    platform::ChooseDataFolder(listing, program, candidates);
    for (const std::string& f : candidates) {
      // A candidate with no files directly in it gets empty Markers here and fails the next test.
      const Markers& m = folders[f];
      if (magazine ? !m.Magazine() : !m.book) continue;
      auto location = platform::OpenArchiveLocation(c.path, listing, f);
      if (!location) continue;
      // The comparison is with the first candidate, whether or not it passed the marker test. If
      // the candidates of disc.zip are A and B, they are named disc.zip and disc.zip/B.
      const std::string named = f == candidates.front() ? c.path : c.path + "/" + f;
      out.sets.push_back({magazine ? "magazine" : "books", named, location});
    }
  }
}

}  // namespace

// The walk picks archives by file name alone, so an archive may well turn out here to hold no set.
Opened OpenSets(const Container& container) {
  Opened out;
  if (container.archive)
    OpenArchive(container, out);
  else
    OpenFolder(container, out);
  return out;
}

}  // namespace shelf
