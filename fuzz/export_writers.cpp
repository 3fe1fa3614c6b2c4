// The export as the command line runs it, on any bytes as an issue's index,
// an article and a book: the programs' own parsers read them, the HTML and
// EPUB writers write them. Whatever the bytes, the export never takes its
// settings for a usage error, every file it writes has a plain name, and
// every page and the navigation are text an XML reader takes: UTF-8
// without a character XML 1.0 forbids.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "export/export.h"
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

// A name the export gives a file: letters, digits, "-", "_" and dots, not
// hidden, never a way up.
bool PlainName(const std::string& n) {
  if (n.empty() || n[0] == '.') return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

bool PlainPath(const std::string& path) {
  for (size_t i = 0; i <= path.size();) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    if (!PlainName(path.substr(i, slash - i))) return false;
    i = slash + 1;
  }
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
    Require(PlainPath(name));
    char buf[1 << 14];
    for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
    if (IsPage(name)) Require(XmlText(data));
  }
  archive_read_free(a);
}

}  // namespace

void CheckPages(const std::filesystem::path& folder) {
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(f.path(), folder).string();
    Require(PlainPath(name) || name == ".export");  // the export's stamp of its own folder
    if (f.is_regular_file() && IsPage(f.path().string())) {
      std::ifstream in(f.path(), std::ios::binary);
      std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Require(XmlText(page));
    }
  }
}

// One export as the command line runs it; its pages checked when written.
void Export(platform::HostSettings settings, exporter::Program program, const char* name, const std::string& format,
            const std::filesystem::path& output) {
  std::error_code ec;
  std::filesystem::remove_all(output, ec);
  settings.exportFormat = format;
  settings.output = output.string();
  const int status = exporter::Run(settings, program, name);
  Require(status != 2);  // never a usage error: the settings are right
  if (!std::filesystem::exists(output)) return;
  if (std::filesystem::is_directory(output))
    CheckPages(output);
  else
    CheckEpub(output);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static const fuzzdrv::Scratch scratch("export-fuzz");
  scratch.Reset();
  // The bytes as the first section's index (its entries name the articles,
  // found or missing), as its first article and as a book.
  fuzzdrv::WriteFile(scratch.dir / "ARTICLES.VMX", data, size);
  fuzzdrv::WriteFile(scratch.dir / "FIRST.TXT", data, size);
  fuzzdrv::WriteFile(scratch.dir / "BOOK.001", data, size);
  // The outputs go outside the data folder, as the export demands.
  static const struct Out {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("export-fuzz-out-" + std::to_string(getpid()));
    Out() { std::filesystem::create_directories(dir); }
    ~Out() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } out;
  platform::HostSettings settings = scratch.Settings();
  settings.driveC.clear();
  using exporter::Program;
  Export(settings, Program::Magazine, "veltmoor", "html", out.dir / "issue-html");
  Export(settings, Program::Magazine, "veltmoor", "epub", out.dir / "issue.epub");
  Export(settings, Program::Books, "leafmere", "html", out.dir / "books-html");
  Export(settings, Program::Books, "leafmere", "epub", out.dir / "books.epub");
  return 0;
}
