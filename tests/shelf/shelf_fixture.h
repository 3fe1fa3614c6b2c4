// Small issues and book sets written by the shelf's tests, as folders or
// archive entries.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/archive/archive_writer.h"

namespace shelftest {

namespace fs = std::filesystem;

// An article: its file stem, the title the index lists, its lines.
struct Article {
  std::string file;
  std::string title;
  std::vector<std::string> lines;
};

// The files of an issue (DOS name -> bytes, code page 437) with every file
// the programs look for.
std::map<std::string, std::string> IssueFiles(const std::string& identity, const std::vector<Article>& articles);

struct Chapter {
  std::string heading;
  std::vector<std::string> lines;
};
// BOOK.<extension>.
std::map<std::string, std::string> BookFile(const std::string& extension, const std::string& title,
                                            const std::vector<Chapter>& chapters);

void WriteFiles(const fs::path& dir, const std::map<std::string, std::string>& files);
// As entries of an archive, under prefix ("issue1/").
void AddEntries(std::vector<archivewriter::Entry>& entries, const std::string& prefix,
                const std::map<std::string, std::string>& files);

// A fresh folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace shelftest
