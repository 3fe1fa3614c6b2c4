// The shelf's index: an SQLite database in the cache folder with one FTS5
// row per article and per chapter. Every container (a folder or an archive)
// is written in one transaction, so a scan killed at any moment leaves an
// index that opens and answers, and the next scan completes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shelf/scan.h"
#include "shelf/shelf_types.h"

struct sqlite3;

namespace shelf {

struct ScanReport {
  int read = 0;       // containers read (new or changed)
  int unchanged = 0;  // containers known with the same stamp
  int dropped = 0;    // containers gone
  int sets = 0;       // data sets written by this scan
};

class Index {
 public:
  // Opens or makes the index at path; one that is not a database of ours
  // (a broken cache) is replaced. Null with why.
  static std::unique_ptr<Index> Open(const std::string& path, std::string& why);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // Brings the index up to date with the sources: containers of sources no
  // longer named are dropped, unchanged ones kept without reading, the rest
  // read. tell gets a line for each problem (the scan goes on).
  ScanReport Rescan(const std::vector<std::string>& sources, const std::function<void(const std::string&)>& tell,
                    const WalkBounds& bounds = {});
  // Drops what one source brought.
  void DropSource(const std::string& source);

  std::vector<ShelfSet> Sets();
  // words as typed: words (all must be there), "quoted phrases" and
  // prefixes (word*). Empty with error set for a query that cannot be run.
  std::vector<ShelfHit> Search(const std::string& words, std::size_t limit, std::string* error = nullptr);
  // Bytes of text the index holds (titles and bodies).
  uint64_t TextBytes();
  // Merges the index's segments (after a large scan: smaller, faster).
  void Optimize();

 private:
  explicit Index(sqlite3* db) : db_(db) {}
  bool Exec(const char* sql);
  void WriteContainer(const std::string& source, const Container& c, const std::string& hash,
                      const std::function<void(const std::string&)>& tell, ScanReport& report);
  void DropContainer(const std::string& path);

  sqlite3* db_;
};

// The FTS5 query for what a user typed: each word a quoted string (so
// punctuation cannot break the query), "phrases" kept, a trailing * a prefix.
std::string MatchQuery(const std::string& words);

// The shelf window's view of an index.
class IndexSource final : public ShelfSource {
 public:
  explicit IndexSource(Index& index) : index_(index) {}
  std::vector<ShelfSet> Sets() override { return index_.Sets(); }
  std::vector<ShelfHit> Search(const std::string& words, std::size_t limit) override {
    return index_.Search(words, limit);
  }

 private:
  Index& index_;
};

}  // namespace shelf
