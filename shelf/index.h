// The shelf's index: the store (store.h) in the cache folder, kept up to
// date with the sources' folders and archives by their stamps. Every
// container is written in one transaction, so a scan killed at any moment
// leaves an index that opens and answers, and the next scan completes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shelf/scan.h"
#include "shelf/shelf_types.h"
#include "shelf/store.h"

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
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // Brings the index up to date with the sources: containers of sources no
  // longer named are dropped, unchanged ones kept without reading, the rest
  // read. tell gets a line for each problem (the scan goes on).
  ScanReport Rescan(const std::vector<std::string>& sources, const std::function<void(const std::string&)>& tell,
                    const WalkBounds& bounds = {});
  // Drops what one source brought.
  void DropSource(const std::string& source);

  std::vector<ShelfSet> Sets() { return store_->Sets(); }
  // words as typed: words (all must be there), "quoted phrases" and
  // prefixes (word*). Empty with error set for a query that cannot be run.
  std::vector<ShelfHit> Search(const std::string& words, std::size_t limit, std::string* error = nullptr) {
    return store_->Search(words, limit, error);
  }
  // Bytes of text the index holds (titles and bodies).
  uint64_t TextBytes() { return store_->TextBytes(); }
  // Merges the index's segments (after a large scan: smaller, faster).
  void Optimize() { store_->Optimize(); }

 private:
  explicit Index(std::unique_ptr<Store> store) : store_(std::move(store)) {}
  void WriteContainer(const std::string& source, const Container& c, const std::string& hash,
                      const std::function<void(const std::string&)>& tell, ScanReport& report);

  std::unique_ptr<Store> store_;
};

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
