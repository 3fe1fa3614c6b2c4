// The data location's name rules on any names (one a line): what an archive
// entry may be called, the ARCHIVE/FOLDER split, the folder looked up in a
// listing, the overlay folder's name and the terminal's escapes. Whatever
// the names, an accepted one never leaves its folder or goes past the
// limits, an overlay stays under its state folder with a plain leaf, and no
// line for the terminal carries a control character.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/datalocation.h"
#include "platform/terminal_text.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool Climbs(const std::string& n) {
  for (size_t i = 0; i <= n.size();) {
    size_t s = n.find_first_of("/\\", i);
    if (s == std::string::npos) s = n.size();
    if (n.compare(i, s - i, "..") == 0 && s - i == 2) return true;
    i = s + 1;
  }
  return false;
}

bool Inert(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return false;
  }
  return true;
}

// A file standing for an archive: what follows it names a folder inside.
const std::string kArchive = "/tmp/data-names-fuzz-" + std::to_string(getpid()) + ".zip";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static const bool made = [] {
    std::ofstream(kArchive) << "not read";
    return true;
  }();
  (void)made;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Require(Inert(platform::VisibleControls(text)));
  std::vector<std::string> names;
  for (size_t i = 0; i <= text.size() && names.size() < 256;) {
    size_t nl = text.find('\n', i);
    if (nl == std::string::npos) nl = text.size();
    names.push_back(text.substr(i, nl - i));
    i = nl + 1;
  }
  platform::ArchiveListing listing;
  std::vector<platform::DataEntry> shown;
  for (const std::string& n : names) {
    if (!platform::RefuseEntryName(n).empty()) continue;
    Require(!n.empty() && n.size() <= platform::kMaxEntryNameBytes && n[0] != '/' && n[0] != '\\' && !Climbs(n));
    Require(!(n.size() >= 2 && n[1] == ':'));
    for (char c : n) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    listing.entries.push_back({n, false, n.size(), listing.entries.size()});
    shown.push_back({n, false, n.size()});
  }
  for (const std::string& n : names) {
    std::string found;
    if (platform::FindArchiveFolder(listing, n, found) && !found.empty())
      Require(!Climbs(found) && found.front() != '/' && found.back() != '/');
    std::string archive, folder;
    if (platform::SplitArchivePath(kArchive + "/" + n, archive, folder))
      Require(archive == kArchive && !folder.empty() && !Climbs(folder) && folder.front() != '/');
  }
  std::vector<std::string> candidates;
  platform::ChooseDataFolder(listing, "veltmoor", candidates);
  Require(Inert(platform::VisibleControls(platform::ArchiveFolderList(candidates))));
  const std::string state = "/state";
  const std::string overlay = platform::OverlayFolderFor(state, "veltmoor", "/data/" + names.front(), shown);
  const std::string base = state + "/veltmoor/overlays/";
  Require(overlay.compare(0, base.size(), base) == 0);
  const std::string leaf = overlay.substr(base.size());
  Require(!leaf.empty() && leaf[0] != '.' && leaf.find('/') == std::string::npos);
  for (char c : leaf)
    Require((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.');
  return 0;
}
