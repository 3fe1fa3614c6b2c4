/*
 * Makes the contents of small test issues and book sets in memory, as maps from file name to
 * bytes, and puts such a map on disk or into a list of archive entries. Building and storing are
 * separate steps, so one map can serve as a folder and as an archive. Article and book text gets
 * CR LF line ends on its way into the map. The temporary folder lives as long as the object that
 * made it.
 */
#include "tests/shelf/shelf_fixture.h"

#include <stdlib.h>

#include <fstream>

namespace shelftest {

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string IndexLine(std::string title, const std::string& file) {
  // Pads or cuts the title to 29 bytes, so the file name starts at offset 30 whatever the title:
  // "Brick Code" gets 19 blanks, then the separating one.
  title.resize(29, ' ');
  return title + ' ' + file;
}

}  // namespace

std::map<std::string, std::string> IssueFiles(const std::string& identity, const std::vector<Article>& articles) {
  std::map<std::string, std::string> files;
  std::vector<std::string> index;
  for (const Article& a : articles) {
    index.push_back(IndexLine(a.title, a.file));
    files[a.file + ".TXT"] = Lines(a.lines);
  }
  files["ARTICLES.VMX"] = Lines(index);
  files["REVIEWS.VMX"] = files["CHEATS.VMX"] = files["H&T.VMX"] = "";
  files["VELTMOOR.CFG"] = identity + "\r\n";
  files["NEXT.TXT"] = "See you next time.\r\n";
  files["SCRLWIN.VGA"] = std::string(504, '\0');
  files["TUNE.MOD"] = std::string(1084, '\0');
  return files;
}

std::map<std::string, std::string> BookFile(const std::string& extension, const std::string& title,
                                            const std::vector<Chapter>& chapters) {
  std::vector<std::string> lines = {title};
  for (const Chapter& c : chapters) {
    lines.push_back("@" + c.heading);
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
  }
  lines.emplace_back("$$END$$");
  return {{"BOOK." + extension, Lines(lines)}};
}

void WriteFiles(const fs::path& dir, const std::map<std::string, std::string>& files) {
  fs::create_directories(dir);
  for (const auto& [name, bytes] : files) std::ofstream(dir / name, std::ios::binary) << bytes;
}

void AddEntries(std::vector<archivewriter::Entry>& entries, const std::string& prefix,
                const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    archivewriter::Entry e;
    e.name = prefix + name;
    e.data = bytes;
    entries.push_back(e);
  }
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ors-shelf-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec a file system failure is dropped instead of thrown out of the destructor.
  fs::remove_all(path_, ec);
}

}  // namespace shelftest
