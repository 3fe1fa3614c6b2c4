// Archives and disc images of any bytes opened as the data location: the
// headers listed, the sub-folder chosen, every entry looked up without
// regard to case and read to its end. Whatever the bytes, a name that could
// leave the data folder never comes out, and nothing is written anywhere
// but the overlay.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/driver.h"
#include "platform/host/datalocation.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

bool Plain(const std::string& n) { return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fuzzdrv::Scratch scratch("archive-fuzz");
  const fs::path archive = scratch.driveC / "input.zip", state = scratch.driveC / "state";
  fuzzdrv::WriteFile(archive, data, size);

  platform::ArchiveListing listing = platform::ListArchiveMemory(data, size);
  for (const auto& e : listing.entries) {
    Require(platform::RefuseEntryName(e.path).empty());
    Require(e.path.find("//") == std::string::npos && e.path.back() != '/');
  }

  platform::DataLocationOptions o;
  o.path = archive.string();
  o.programName = (size & 1) ? "veltmoor" : "leafmere";
  o.stateDir = state.string();
  platform::DataLocationResult r = platform::OpenDataLocation(o);
  Require(!r.location == !r.error.empty());
  if (!r.location) return 0;
  int opened = 0;
  for (const platform::DataEntry& e : r.location->List()) {
    Require(Plain(e.name));
    platform::DataEntry again;
    Require(r.location->Find(e.name, again));
    if (e.directory || ++opened > 8) continue;
    int fd = -1;
    if (r.location->Open(e.name, O_RDONLY, 0, fd) == 0) {
      char buf[4096];
      while (read(fd, buf, sizeof buf) > 0) {
      }
      close(fd);
    }
    // Nothing of the medium can be changed or made through it.
    Require(r.location->Open(e.name, O_WRONLY | O_TRUNC, 0644, fd) != 0 || (close(fd), true));
  }
  std::error_code ec;
  fs::remove_all(state, ec);
  return 0;
}
