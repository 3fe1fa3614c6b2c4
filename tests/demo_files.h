// The demo data as its generators write it: the names on their own lists
// (demoissue --list, make_books --list; the build writes them), read from
// the committed folders. State files a run left beside them are never seen,
// so they cannot change a result.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace demofiles {

namespace fs = std::filesystem;

inline fs::path MagazineFolder() { return fs::path(ORS_SOURCE_DIR) / "demo" / "magazine"; }
inline fs::path BooksFolder() { return fs::path(ORS_SOURCE_DIR) / "demo" / "books"; }

// ORS_DEMO_MAGAZINE_FILES or ORS_DEMO_BOOKS_FILES.
inline std::vector<std::string> Names(const std::string& list) {
  std::ifstream in(list);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  if (names.empty()) throw std::runtime_error("no names in " + list + " (the build's demo_lists target writes it)");
  return names;
}

// The listed files of folder copied into to (made if needed).
inline void Copy(const fs::path& folder, const std::string& list, const fs::path& to) {
  fs::create_directories(to);
  for (const std::string& n : Names(list)) fs::copy_file(folder / n, to / n, fs::copy_options::overwrite_existing);
}

inline void CopyMagazine(const fs::path& to) { Copy(MagazineFolder(), ORS_DEMO_MAGAZINE_FILES, to); }

}  // namespace demofiles
