// What the data location tests share: scratch folders and the demo issue
// as archive entries.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/demo_files.h"
#include "tools/archive/archive_writer.h"

namespace datatest {

namespace fs = std::filesystem;
using archivewriter::Entry;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "ors-data-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator(); ++it)
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// The generator's files of a demo folder as archive entries.
inline std::vector<Entry> DemoEntries(const fs::path& folder, const char* list, const std::string& prefix) {
  std::string error;
  auto entries = archivewriter::ListedEntries(folder.string(), demofiles::Names(list), prefix, true, error);
  EXPECT_EQ(error, "");
  return entries;
}

// The demo issue with names in lower case under prefix.
inline std::vector<Entry> Issue(const std::string& prefix) {
  return DemoEntries(demofiles::MagazineFolder(), ORS_DEMO_MAGAZINE_FILES, prefix);
}

// The demo issue in disc/issue/ with lower-case names, a second candidate
// folder later in name order, and a stray file at the top.
inline std::vector<Entry> IssueEntries() {
  std::vector<Entry> e = {{Entry::File, "readme.txt", "not the issue", {}}};
  auto issue = Issue("disc/issue/");
  e.insert(e.end(), issue.begin(), issue.end());
  e.push_back({Entry::File, "disc/spare/cheats.vmx", "", {}});
  return e;
}

}  // namespace datatest
