// Reading for the shelf runs the programs' readers on a machine of its own
// that shows nothing and never waits, like the export's.
#include "shelf/read.h"

#include <functional>
#include <map>
#include <new>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "magazine/magazine.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/host/datalocation.h"
#include "platform/machine.h"
#include "toolkit/toolkit.h"

namespace shelf {

namespace {

namespace dos = platform::dos;

// Sync returns at once, so a reader that asks the machine to wait goes straight on instead of
// holding up an unattended read.
class QuietBackend final : public platform::Backend {
 public:
  void Sync(platform::Machine&, platform::Wait) override {}
};

// Sets up a fresh machine for each call. The bodies passed in fill their callers' locals by
// reference, so body must have ended by the time this returns.
void OnMachine(std::shared_ptr<platform::DataLocation> data, const std::function<void()>& body) {
  platform::HostSettings s;
  s.printer = "none";
  s.driveC.clear();
  s.speed = "max";
  s.data = std::move(data);
  QuietBackend backend;
  // The machine gets a pointer to the backend, which is declared first so that it is destroyed
  // last.
  platform::Machine m(std::move(s), &backend);
  m.programName = "shelf";
  platform::RunProgram(m, body);
}

// A run-time error or a heap overflow ends only the file being read.
bool Guarded(const std::function<void()>& read) {
  // Other exceptions pass through. After false, whatever read was filling may be unset or half
  // filled, so the file loops below skip it.
  try {
    read();
    return true;
  } catch (const platform::ProgramEnd&) {
    dos::IoResult();
    return false;
  } catch (const std::bad_alloc&) {
    dos::IoResult();
    return false;
  }
}

// Cuts trailing spaces before converting: in "AB  " the last other character is at 1, so two
// characters are kept. Empty or all-space text gives an empty string.
std::string Utf8(std::string_view cp437) {
  size_t end = cp437.find_last_not_of(' ');
  return platform::Cp437GlyphsToUtf8(end == std::string_view::npos ? std::string_view() : cp437.substr(0, end + 1));
}

// An article is indexed whole, as the export reads it, up to a bound for
// hostile files only.
constexpr size_t kMostArticleLines = 100000;

}  // namespace

SetText ReadIssue(std::shared_ptr<platform::DataLocation> data) {
  SetText set;
  OnMachine(std::move(data), [&] {
    if (!Guarded([&] { set.title = Utf8(magazine::ReadIdentityLine()); }))
      set.problems.emplace_back("VELTMOOR.CFG cannot be read");
    // Shared by all sections, so an article listed in two index files becomes one Doc, placed
    // where it was first listed.
    std::map<std::string, bool> seen;
    for (const magazine::Section& tab : magazine::Sections()) {
      std::vector<std::string> index;
      if (!Guarded([&] { index = magazine::ReadIndex(tab.File); })) {
        set.problems.push_back(std::string(tab.File) + " cannot be read");
        continue;
      }
      for (const std::string& raw : index) {
        const std::string file = magazine::ArticleFileName(raw);
        // The name is noted before the file is looked for or read, so a broken article listed
        // twice is tried and reported once.
        if (!seen.try_emplace(platform::UpperAscii(file), true).second) continue;
        if (!toolkit::FileExists(file)) continue;
        magazine::ArticleText text;
        if (!Guarded([&] { text = magazine::ReadArticle(file, kMostArticleLines); }) || text.Error != 0) {
          set.problems.push_back(Utf8(file) + " cannot be read");
          continue;
        }
        Doc doc;
        // BRICKCOD.TXT gives BRICKCOD; without a dot the position is npos and substr keeps the
        // whole name.
        const size_t dot = file.find('.');
        doc.entry = Utf8(file.substr(0, dot));
        doc.title = Utf8(magazine::ListedText(raw));
        for (const std::string& stored : text.Lines) {
          doc.body += Utf8(magazine::LookOf(stored).Content);
          doc.body += '\n';
        }
        set.docs.push_back(std::move(doc));
      }
    }
  });
  return set;
}

SetText ReadBooks(std::shared_ptr<platform::DataLocation> data) {
  SetText set;
  OnMachine(std::move(data), [&] {
    std::vector<bookreader::BookEntry> found;
    Guarded([&] { found = bookreader::ScanBooks(); });
    // One Book serves for all the files: its chapters are allocated once, and it is cleared before
    // each read so that nothing of the previous book stays in it.
    bookreader::Book book;
    bookreader::AllocateChapters(book);
    for (const bookreader::BookEntry& entry : found) {
      bookreader::ClearBook(book);
      bool ok = false;
      const bool read = Guarded([&] {
        bookreader::FileLines in(entry.FileName);
        if (in.Opened()) bookreader::ReadBook(in, book);
        // Finish stands first in the test so that it is called even for a file that did not open.
        ok = in.Finish() && in.Opened();
      });
      if (!read || !ok) {
        set.problems.push_back(Utf8(entry.FileName) + " cannot be read");
        continue;
      }
      const std::string title = Utf8(book.Title);
      set.title += (set.title.empty() ? "" : "; ") + title;
      // BOOK.001 has its dot at 4, so the extension is 001 and its third chapter gets the entry
      // 001:3.
      const size_t dot = entry.FileName.find('.');
      const std::string extension = Utf8(dot == std::string::npos ? std::string() : entry.FileName.substr(dot + 1));
      for (int n = 1; n <= book.ChapterCount; ++n) {
        const bookreader::Chapter& c = book.At(n);
        Doc doc;
        doc.entry = extension + ":" + std::to_string(n);
        doc.title = Utf8(c.Heading);
        // The line count is fixed, so a short chapter yields a run of blank lines at its end. The
        // loop after this one cuts them until a single newline is left; an all-blank chapter
        // becomes just that newline.
        for (int k = 1; k <= bookreader::kChapterLines; ++k) {
          doc.body += Utf8(bookreader::LookOf(c.Line(k)).Content);
          doc.body += '\n';
        }
        while (doc.body.size() >= 2 && doc.body[doc.body.size() - 2] == '\n') doc.body.pop_back();
        set.docs.push_back(std::move(doc));
      }
    }
  });
  return set;
}

}  // namespace shelf
