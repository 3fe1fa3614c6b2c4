// The export's HTML and EPUB writers on an issue and a book made from any
// bytes the way the loader makes them: texts through ToUtf8, file names as
// the data spells them, export names from Names. Whatever the bytes, every
// name is a plain unique file name, and every page and the navigation are
// text an XML reader takes: UTF-8 without a character XML 1.0 forbids.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  if (size > 8192) return 0;
  static const fuzzdrv::Scratch scratch("export-fuzz");
  std::vector<std::string> parts;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i <= bytes.size() && parts.size() < 64;) {
    size_t nl = bytes.find('\n', i);
    if (nl == std::string::npos) nl = bytes.size();
    parts.push_back(bytes.substr(i, nl - i));
    i = nl + 1;
  }
  auto at = [&](size_t i) { return parts[i % parts.size()]; };
  auto line = [&](const std::string& raw) {
    exporter::Line l;
    l.highlight = !raw.empty() && (raw[0] & 1);
    l.fixed = !raw.empty() && (raw[0] & 2);
    l.text = exporter::ToUtf8(raw);
    return l;
  };

  exporter::Names names;
  std::set<std::string> slugs;
  auto slug = [&](const std::string& dosName) {
    std::string s = names.Unique(dosName, "");
    Require(PlainName(s) && slugs.insert(s).second);
    return s;
  };
  exporter::Issue issue;
  issue.identity = exporter::ToUtf8(at(0));
  exporter::Section section;
  section.label = "Articles";
  section.dosFile = "ARTICLES.VMX";
  const size_t articles = std::min<size_t>(parts.size(), 6);
  for (size_t k = 0; k < articles; ++k) {
    exporter::Article a;
    a.dosFile = at(k + 1).substr(0, 12);
    a.slug = slug(a.dosFile);
    a.caption = exporter::ToUtf8(at(k + 2));
    for (size_t i = 0; i < parts.size(); i += k + 1) a.lines.push_back(line(parts[i]));
    issue.articles.push_back(std::move(a));
    section.entries.push_back({exporter::ToUtf8(at(k)), issue.articles.back().dosFile, static_cast<int>(k)});
  }
  section.entries.push_back({exporter::ToUtf8(at(3)), at(4).substr(0, 12), -1});  // a missing article
  issue.sections.push_back(section);
  for (size_t i = 0; i < parts.size() && i < 25; ++i) issue.closing.push_back(exporter::ToUtf8(parts[i]));

  exporter::Book book;
  book.dosFile = "BOOK." + at(1).substr(0, 3);
  book.slug = slug(book.dosFile);
  book.title = exporter::ToUtf8(at(2));
  for (size_t c = 0; c < std::min<size_t>(parts.size(), 4); ++c) {
    exporter::Chapter ch;
    ch.heading = exporter::ToUtf8(at(c + 3));
    for (size_t i = c; i < parts.size(); i += 2) ch.lines.push_back(line(parts[i]));
    book.chapters.push_back(std::move(ch));
  }
  exporter::BookSet set;
  set.books.push_back(book);

  const fs::path html = scratch.driveC / "html", epub = scratch.driveC / "out.epub";
  std::error_code ec;
  fs::remove_all(html, ec);
  fs::create_directories(html);
  const exporter::Look look{"Veltmoor"};
  Require(exporter::WriteIssueHtml(issue, look, html.string()).empty());
  Require(exporter::WriteBooksHtml(set, exporter::Look{"Leafmere"}, (html / "books").string()).empty() ||
          !fs::exists(html / "books"));
  for (const auto& f : fs::recursive_directory_iterator(html))
    if (f.is_regular_file() && IsPage(f.path().string())) {
      std::ifstream in(f.path(), std::ios::binary);
      std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Require(XmlText(page));
    }
  fs::remove(epub, ec);  // the writers make a new file only
  Require(exporter::WriteIssueEpub(issue, look, epub.string()).empty());
  CheckEpub(epub);
  fs::remove(epub, ec);
  Require(exporter::WriteBookEpub(book, exporter::Look{"Leafmere"}, epub.string()).empty());
  CheckEpub(epub);
  return 0;
}
