// The table of archive formats against everything that lists them: the
// reader opens every row under every suffix, and the launcher's desktop entry, the
// man pages and the README name the same suffixes and MIME types. A format
// or a suffix added in one place and missing in another fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/datalocation.h"
#include "platform/host/settings.h"
#include "tools/archive/archive_writer.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> TableSuffixes() {
  std::set<std::string> all;
  for (const auto& f : platform::kArchiveFormats)
    for (std::string_view s : f.suffixes)
      if (!s.empty()) {
        EXPECT_TRUE(all.insert(std::string(s)).second) << s << " is in two rows";
      }
  return all;
}

std::set<std::string> TableMimeTypes() {
  std::set<std::string> all;
  for (const auto& f : platform::kArchiveFormats)
    for (std::string_view m : f.mimeTypes)
      if (!m.empty()) all.insert(std::string(m));
  return all;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "ors-formats-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(ArchiveFormats, EveryRowIsReadUnderEverySuffixInEitherCase) {
  TempDir t;
  const std::vector<archivewriter::Entry> entries = {
      {archivewriter::Entry::File, "issue/ARTICLES.VMX", "A first article               FIRST\r\n", {}},
      {archivewriter::Entry::File, "issue/FIRST.TXT", "First\r\n0\r\nText.\r\n", {}},
  };
  int read = 0;
  for (const auto& format : platform::kArchiveFormats) {
    SCOPED_TRACE(std::string(format.name));
    for (std::string_view suffix : format.suffixes) {
      if (suffix.empty()) continue;
      for (bool upper : {false, true}) {
        const std::string name = "issue" + (upper ? platform::UpperAscii(suffix) : std::string(suffix));
        SCOPED_TRACE(name);
        const fs::path path = t.path / name;
        EXPECT_EQ(platform::ArchiveFormatOf(path.string()), &format);
        // LHA, RAR and CAB are read but never written by libarchive: their
        // rows are known by name only here.
        if (!archivewriter::Write(path.string(), format.formats[0], format.filter, entries).empty()) {
          std::ofstream(path) << "not really";
          EXPECT_TRUE(platform::NamesDataLocation(path.string()));
          continue;
        }
        EXPECT_TRUE(platform::NamesDataLocation(path.string()));
        platform::DataLocationOptions o;
        o.path = path.string();
        o.programName = "veltmoor";
        o.stateDir = (t.path / "state").string();
        platform::DataLocationResult r = platform::OpenDataLocation(o);
        ASSERT_NE(r.location, nullptr) << r.error;
        platform::DataEntry e;
        EXPECT_TRUE(r.location->Find("ARTICLES.VMX", e));
        EXPECT_TRUE(r.location->Find("FIRST.TXT", e));
        ++read;
      }
    }
  }
  // zip, 7z, tar and each of its filters, cpio, ISO 9660: written and read.
  EXPECT_GE(read, 30);
  EXPECT_FALSE(platform::LooksLikeArchive("issue.gz"));
  EXPECT_FALSE(platform::LooksLikeArchive("issue.tar.bz"));
  EXPECT_FALSE(platform::LooksLikeArchive("zip"));
}

TEST(ArchiveFormats, TheHelpTheDesktopEntriesTheManPagesAndTheReadmeListTheTable) {
  const fs::path source = ORS_SOURCE_DIR;
  const std::set<std::string> suffixes = TableSuffixes(), mimeTypes = TableMimeTypes();

  // --help prints the table's suffixes, nothing else.
  std::string help = platform::HostSettingsHelp("veltmoor");
  for (const std::string& s : suffixes) EXPECT_NE(help.find(" " + s), std::string::npos) << s;

  // The launcher's desktop entry declares the table's MIME types, and no
  // archive type the reader does not open; the programs' own entries claim
  // none (the launcher picks the program that fits).
  int entries = 0;
  for (const auto& file : fs::directory_iterator(source / "packaging")) {
    if (file.path().string().find(".desktop") == std::string::npos) continue;
    SCOPED_TRACE(file.path().filename().string());
    std::string text = Slurp(file.path());
    std::set<std::string> declared;
    if (std::smatch m; std::regex_search(text, m, std::regex("\nMimeType=([^\n]*)"))) {
      std::stringstream list(m[1].str());
      for (std::string type; std::getline(list, type, ';');)
        if (type.rfind("application/", 0) == 0) declared.insert(type);
    }
    if (file.path().filename().string().rfind("orvane-open.desktop", 0) == 0) {
      EXPECT_EQ(declared, mimeTypes);
      ++entries;
    } else {
      EXPECT_TRUE(declared.empty());
    }
  }
  EXPECT_EQ(entries, 1);

  // The man pages and the README list the suffixes after the same words.
  const std::string lead = "known by their suffix, in either case:";
  for (const char* doc : {"packaging/veltmoor.6", "packaging/leafmere.6", "README.md"}) {
    SCOPED_TRACE(doc);
    std::string text = Slurp(source / doc);
    size_t at = text.find(lead);
    ASSERT_NE(at, std::string::npos);
    // The list runs to the first full stop not inside a suffix.
    std::string rest = text.substr(at + lead.size());
    std::set<std::string> listed;
    std::regex suffix(R"(`?(\.[A-Za-z0-9]+(\.[A-Za-z0-9]+)?)`?([,.]))");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), suffix); it != std::sregex_iterator(); ++it) {
      listed.insert((*it)[1].str());
      if ((*it)[3].str() == ".") break;
    }
    EXPECT_EQ(listed, suffixes);
  }
}

// The desktop's own names for each suffix (shared-mime-info), where the
// machine has them: the table's MIME types are what a file manager sees.
TEST(ArchiveFormats, TheMimeTypesAreThoseTheDesktopGivesTheSuffixes) {
  const fs::path globs = "/usr/share/mime/globs2";
  if (!fs::exists(globs)) GTEST_SKIP() << "no shared-mime-info database";
  std::multimap<std::string, std::string> bySuffix;  // lower-case "*.tar.gz" -> type
  std::stringstream in(Slurp(globs));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::string type = line.substr(a + 1, b - a - 1), glob = line.substr(b + 1, line.find(':', b + 1) - b - 1);
    std::string lower;
    for (char c : glob) lower += platform::LowerAscii(c);
    bySuffix.emplace(lower, type);
  }
  std::map<std::string, std::string> aliases;  // alias -> type
  std::stringstream al(Slurp("/usr/share/mime/aliases"));
  for (std::string alias, type; al >> alias >> type;) aliases[alias] = type;
  for (const auto& format : platform::kArchiveFormats) {
    std::set<std::string> ours;
    for (std::string_view m : format.mimeTypes)
      if (!m.empty()) {
        ours.insert(std::string(m));
        if (aliases.count(std::string(m))) ours.insert(aliases[std::string(m)]);
      }
    for (std::string_view suffix : format.suffixes) {
      if (suffix.empty()) continue;
      std::string key = "*";
      for (char c : suffix) key += platform::LowerAscii(c);
      SCOPED_TRACE(key);
      auto [from, to] = bySuffix.equal_range(key);
      if (from == to) continue;  // a suffix this database does not know
      bool known = false;
      for (auto it = from; it != to; ++it) known = known || ours.count(it->second) > 0;
      EXPECT_TRUE(known) << "the desktop calls it " << from->second;
    }
  }
}

}  // namespace
