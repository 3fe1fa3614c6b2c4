// The index's own part of its tables is the containers' stamps: a scan
// compares them with what the walk finds and reads only what changed.
#include "shelf/index.h"

#include <map>
#include <set>

#include "platform/terminal_text.h"
#include "shelf/read.h"

namespace shelf {

std::unique_ptr<Index> Index::Open(const std::string& path, std::string& why) {
  // WAL: the window's searches go on while a scan writes.
  std::unique_ptr<Store> store = Store::Open(path, "WAL", why);
  if (!store) return nullptr;
  return std::unique_ptr<Index>(new Index(std::move(store)));
}

void Index::WriteContainer(const std::string& source, const Container& c, const std::string& hash,
                           const std::function<void(const std::string&)>& tell, ScanReport& report) {
  // Read before the transaction, so that the index is locked only for the writing.
  Opened opened = OpenSets(c);
  struct Read {
    FoundSet set;
    SetText text;
  };
  std::vector<Read> read;
  for (FoundSet& s : opened.sets) {
    SetText text = s.kind == "magazine" ? ReadIssue(s.data) : ReadBooks(s.data);
    s.data.reset();
    read.push_back({std::move(s), std::move(text)});
  }
  std::string problems;
  for (const std::string& p : opened.problems) problems += (problems.empty() ? "" : "; ") + p;
  for (const Read& r : read)
    for (const std::string& p : r.text.problems)
      problems += (problems.empty() ? platform::VisibleControls(r.set.location) + ": " : "; ") + p;
  if (!problems.empty() && tell) tell(problems);

  std::vector<SetRows> rows;
  rows.reserve(read.size());
  for (const Read& r : read) rows.push_back({r.set.kind, r.set.location, &r.text});
  report.sets += static_cast<int>(rows.size());
  std::string why;
  if (!store_->Replace(c.path, {source, c.stamp, hash}, rows, why)) {
    if (!why.empty() && tell) tell(platform::VisibleControls(c.path) + ": the index cannot be written: " + why);
    return;
  }
  ++report.read;
}

ScanReport Index::Rescan(const std::vector<std::string>& sources, const std::function<void(const std::string&)>& tell,
                         const WalkBounds& bounds) {
  ScanReport report;
  const std::map<std::string, Known> known = store_->Containers();
  std::set<std::string> claimed;
  for (const std::string& source : sources) {
    Walk walk = WalkSource(source, bounds);
    for (const std::string& p : walk.problems)
      if (tell) tell(p);
    for (const Container& c : walk.containers) {
      if (!claimed.insert(c.path).second) continue;  // an earlier source has it
      auto k = known.find(c.path);
      if (k != known.end() && k->second.stamp == c.stamp) {
        ++report.unchanged;
        continue;
      }
      const std::string hash = c.archive ? ContentHash(c.path) : c.stamp;
      if (k != known.end() && c.archive && !hash.empty() && k->second.hash == hash) {
        // Touched or copied again, the same bytes: nothing to read.
        store_->Restamp(c.path, {source, c.stamp, hash});
        ++report.unchanged;
        continue;
      }
      WriteContainer(source, c, hash, tell, report);
    }
  }
  for (const auto& [path, k] : known) {
    if (claimed.count(path)) continue;
    if (store_->Drop(path)) ++report.dropped;
  }
  return report;
}

void Index::DropSource(const std::string& source) {
  std::vector<std::string> paths;
  for (const auto& [path, k] : store_->Containers())
    if (k.source == source) paths.push_back(path);
  for (const std::string& p : paths) store_->Drop(p);
}

}  // namespace shelf
