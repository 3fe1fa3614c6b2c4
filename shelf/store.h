// The index's rows and their search: an SQLite database with one FTS5 row
// per article and per chapter, grouped by the container (a folder, an
// archive, a data set kept in a browser) they came from, with the stamp
// the container had when it was read. What a container holds is replaced
// in one transaction, so an index cut off at any moment opens and answers.
// The desktop's index (index.h) walks and stamps its sources over it; the
// web page's shelf keeps its own containers in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shelf/read.h"
#include "shelf/shelf_types.h"

struct sqlite3;

namespace shelf {

// What the index knows of one container: the source it came through and
// its stamps (see scan.h).
struct Known {
  std::string source, stamp, hash;
};

// One data set of a container, as its rows are written.
struct SetRows {
  std::string kind;      // "magazine" or "books"
  std::string location;  // what a hit names
  const SetText* text = nullptr;
};

class Store {
 public:
  // Opens or makes the index at path; one that is not a database of ours
  // (a broken cache) is replaced. journal: SQLite's journal mode for it.
  // Null with why.
  static std::unique_ptr<Store> Open(const std::string& path, const std::string& journal, std::string& why);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::map<std::string, Known> Containers();
  // Replaces what container brought with sets, and its stamps; false with
  // why, and the index as it was.
  bool Replace(const std::string& container, const Known& known, const std::vector<SetRows>& sets, std::string& why);
  // A container read again to the same content: its new stamp only.
  bool Restamp(const std::string& container, const Known& known);
  // Forgets what a container brought; false: the index as it was.
  bool Drop(const std::string& container);

  std::vector<ShelfSet> Sets();
  // words as typed: words (all must be there), "quoted phrases" and
  // prefixes (word*). Empty with error set for a query that cannot be run.
  std::vector<ShelfHit> Search(const std::string& words, std::size_t limit, std::string* error = nullptr);
  // Bytes of text the index holds (titles and bodies).
  uint64_t TextBytes();
  // Merges the index's segments (after a large scan: smaller, faster).
  void Optimize();

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  bool Exec(const char* sql);
  void DropRows(const std::string& container);

  sqlite3* db_;
};

// The FTS5 query for what a user typed: each word a quoted string (so
// punctuation cannot break the query), "phrases" kept, a trailing * a prefix.
std::string MatchQuery(const std::string& words);

}  // namespace shelf
