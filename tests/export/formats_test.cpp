// Every format --export takes, through the one table of writers: an issue
// and a set of books come out in that format's own kind of file, so a
// format named in the settings but dispatched to another writer fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "export/export.h"
#include "platform/host/modules/export_table.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "ors-exportformats-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string Head(const fs::path& p, size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

platform::HostSettings Settings(const fs::path& dir, std::string_view format, const fs::path& output) {
  platform::HostSettings s;
  s.dir = dir.string();
  s.exportFormat = std::string(format);
  s.output = output.string();
  EXPECT_EQ(platform::OpenHostDataLocation(s, "export"), "");
  return s;
}

TEST(ExportFormats, EachFormatIsWrittenByItsOwnWriter) {
  TempDir t;
  const fs::path issue = t.path / "issue", books = t.path / "books";
  fs::create_directories(issue);
  fs::create_directories(books);
  std::ofstream(issue / "VELTMOOR.CFG", std::ios::binary) << "Formats issue\r\n";
  std::ofstream(issue / "NEXT.TXT", std::ios::binary) << "Next time.\r\n";
  std::ofstream(issue / "ARTICLES.VMX", std::ios::binary) << "An article                    ART\r\n";
  for (const char* name : {"REVIEWS.VMX", "CHEATS.VMX", "H&T.VMX"}) std::ofstream(issue / name, std::ios::binary);
  std::ofstream(issue / "ART.TXT", std::ios::binary) << "An article\r\n0\r\nIts text.\r\n";
  std::ofstream(books / "BOOK.001", std::ios::binary) << "A book\r\n@One\r\nText\r\n$$END$$\r\n";

  // What each format's file looks like: a page, a PDF, a ZIP of an EPUB.
  struct Kind {
    bool issueIsFolder;
    std::string issueFile;  // in the folder, or empty for the file itself
    std::string magic;
    std::string bookFile;  // in the books' folder
  };
  const std::map<std::string_view, Kind> kinds = {
      {"html", {true, "index.html", "<!DOCTYPE html", "index.html"}},
      {"pdf", {false, "", "%PDF-", "book-001.pdf"}},
      {"epub", {false, "", "PK\x03\x04", "book-001.epub"}},
  };
  for (std::string_view format : platform::exporting::kFormats) {
    SCOPED_TRACE(std::string(format));
    auto kind = kinds.find(format);
    ASSERT_NE(kind, kinds.end()) << "a format this test does not know: say what its files look like";
    const Kind& k = kind->second;

    const fs::path out = t.path / ("issue-" + std::string(format));
    EXPECT_EQ(exporter::Run(Settings(issue, format, out), platform::DataKind::Magazine, "veltmoor"), 0);
    EXPECT_EQ(fs::is_directory(out), k.issueIsFolder);
    EXPECT_EQ(Head(k.issueIsFolder ? out / k.issueFile : out, k.magic.size()), k.magic);

    const fs::path shelf = t.path / ("books-" + std::string(format));
    EXPECT_EQ(exporter::Run(Settings(books, format, shelf), platform::DataKind::Books, "leafmere"), 0);
    EXPECT_TRUE(fs::is_directory(shelf));
    EXPECT_EQ(Head(shelf / k.bookFile, k.magic.size()), k.magic);
  }
  // Only what the table names is a format at all.
  platform::ParseResult bad = platform::ParseHostSettings({"--export=docx"}, {});
  EXPECT_NE(bad.error.find("expected html, pdf or epub"), std::string::npos) << bad.error;
  const std::string help = platform::HostSettingsHelp("veltmoor");
  EXPECT_NE(help.find("instead of running, as html, pdf or epub"), std::string::npos);
}

}  // namespace
