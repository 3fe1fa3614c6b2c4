// The export on any bytes as an issue's index, an article and a book: the
// loader reads them through the programs' own parsers, the HTML and EPUB
// writers write them. Whatever the bytes, every export name is a plain
// unique file name, and every page and the navigation are text an XML
// reader takes: UTF-8 without a character XML 1.0 forbids.
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "export/load.h"
#include "export/progress.h"
#include "export/writers.h"
#include "fuzz/driver.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// XML 1.0's characters: tab, line ends, and from the blank up, in UTF-8.
bool XmlText(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
      ++i;
      continue;
    }
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) return false;
    i += n;
  }
  return true;
}

bool PlainName(const std::string& n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

bool IsPage(const std::string& name) {
  for (const char* ext : {".html", ".xhtml", ".opf", ".ncx", ".css"})
    if (name.size() > std::string(ext).size() &&
        name.compare(name.size() - std::string(ext).size(), std::string::npos, ext) == 0)
      return true;
  return false;
}

// Every page of the EPUB, read back with libarchive.
void CheckEpub(const std::filesystem::path& file) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  Require(archive_read_open_filename(a, file.c_str(), 1 << 16) == ARCHIVE_OK);
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    std::string name = archive_entry_pathname(e), data;
    char buf[1 << 14];
    for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
    if (IsPage(name)) Require(XmlText(data));
  }
  archive_read_free(a);
}

}  // namespace

void CheckPages(const std::filesystem::path& folder) {
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder))
    if (f.is_regular_file() && IsPage(f.path().string())) {
      std::ifstream in(f.path(), std::ios::binary);
      std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Require(XmlText(page));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  if (size > 8192) return 0;
  static const fuzzdrv::Scratch scratch("export-fuzz");
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  scratch.Reset();
  // The bytes as the first section's index (its entries name the articles,
  // found or missing), as its first article and as a book.
  fuzzdrv::WriteFile(scratch.dir / "ARTICLES.VMX", data, size);
  fuzzdrv::WriteFile(scratch.dir / "FIRST.TXT", data, size);
  fuzzdrv::WriteFile(scratch.dir / "BOOK.001", data, size);
  const platform::HostSettings settings = scratch.Settings();
  exporter::Progress progress(nowhere, true);
  const exporter::Issue issue = exporter::LoadIssue(settings, progress, false);
  const exporter::BookSet books = exporter::LoadBooks(settings, progress);

  std::set<std::string> names;
  for (const auto& a : issue.articles) Require(PlainName(a.slug) && names.insert(a.slug).second);
  for (const auto& b : books.books) Require(PlainName(b.slug) && names.insert(b.slug).second);

  const fs::path html = scratch.driveC / "html", epub = scratch.driveC / "out.epub";
  std::error_code ec;
  fs::remove_all(html, ec);
  fs::create_directories(html / "issue");
  fs::create_directories(html / "books");
  Require(exporter::WriteIssueHtml(issue, exporter::Look{"Veltmoor"}, (html / "issue").string()).empty());
  if (!books.books.empty())
    Require(exporter::WriteBooksHtml(books, exporter::Look{"Leafmere"}, (html / "books").string()).empty());
  CheckPages(html);
  fs::remove(epub, ec);  // the writers make a new file only
  Require(exporter::WriteIssueEpub(issue, exporter::Look{"Veltmoor"}, epub.string()).empty());
  CheckEpub(epub);
  if (!books.books.empty()) {
    fs::remove(epub, ec);
    Require(exporter::WriteBookEpub(books.books.front(), exporter::Look{"Leafmere"}, epub.string()).empty());
    CheckEpub(epub);
  }
  return 0;
}
