// The export's view of the data: every file is read through the emulated
// PC's DOS services, so it sees what the programs see, wherever the data
// location keeps its files.
#include "export/load.h"

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "bookreader/bookreader.h"
#include "bookreader/files.h"
#include "magazine/magazine.h"
#include "magazine/pictures.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"

namespace exporter {

namespace dos = platform::dos;

namespace {

// Nothing to show and nothing to feed: the export only reads.
class QuietBackend final : public platform::Backend {
 public:
  void Sync(platform::Machine&, platform::Wait) override {}
};

void OnMachine(const platform::HostSettings& hs, const std::function<void()>& body) {
  platform::HostSettings s = hs;
  s.printer = "none";
  s.driveC.clear();  // no drive C: at all: names on it are not found
  s.exportFormat.clear();
  s.speed = "max";
  QuietBackend backend;
  platform::Machine m(std::move(s), &backend);
  m.programName = "export";
  // The body guards each file; an end outside those (memory for the whole
  // issue) would leave the rest unread, so it fails the export.
  const platform::RunResult r = platform::RunProgram(m, body);
  if (r.runtimeError && r.exitCode == platform::err::HeapOverflow) throw std::bad_alloc();
  if (r.runtimeError || r.exitCode != 0)
    throw std::runtime_error("reading the data ended with run-time error " + std::to_string(r.exitCode));
}

// Runs the reading of one file; a run-time error or a heap overflow ends
// only that file. Returns 0, or the error number.
int Guarded(const std::function<void()>& read) {
  try {
    read();
    return 0;
  } catch (const platform::ProgramEnd& e) {
    dos::IoResult();
    return e.exitCode != 0 ? e.exitCode : 1;
  } catch (const std::bad_alloc&) {
    dos::IoResult();
    return platform::err::HeapOverflow;
  }
}

std::string Why(int error) {
  switch (error) {
    case platform::err::FileNotFound: return "file not found";
    case platform::err::PathNotFound: return "path not found";
    case platform::err::TooManyFiles: return "too many open files (the host's limit of open files)";
    case platform::err::AccessDenied: return "access denied";
    case platform::err::ReadPastEnd: return "read past the end (a short or broken file)";
    case platform::err::HeapOverflow: return "too big";
    default: return "DOS error " + std::to_string(error);
  }
}

// A name from the data as the export shows it.
std::string Shown(std::string_view dosName) { return ToUtf8(dosName); }

std::string TrimTrailingSpaces(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// A stored line as the viewer draws it, but whole: the viewer cuts a line
// at its page's edge, the text is what printing sends.
Line ArticleLine(std::string_view stored) {
  const magazine::LineLook look = magazine::LookOf(stored);
  return {ToUtf8(TrimTrailingSpaces(look.Content)), look.Highlight, look.Fixed};
}

// One screen shot decoded by the screen-shot viewer's own decoders.
bool DecodePicture(const std::string& name, Picture& p, Progress& progress, const std::string& article) {
  const bool sixteen = !name.empty() && name[0] == '!';
  int outcome = 0;
  int error = Guarded([&] {
    platform::BiosSetMode(3);
    if (sixteen) {
      platform::graph::SetGraphicsMode();
      platform::graph::ClearScreen();
      outcome = magazine::ShowPicture16(9, name);
    } else {
      platform::BiosSetMode(0x13);
      outcome = magazine::ShowPicture256(name);
    }
  });
  if (error == 0 && outcome != 0) error = outcome;
  if (error != 0) {
    std::string why =
        error == magazine::kPictureDeclined ? "not a picture the viewer shows (it stays blank)" : Why(error);
    progress.Problem(Shown(name) + " (screen shot of " + article + "): " + why + "; skipped");
    return false;
  }
  platform::Frame frame;
  platform::RenderFrame(platform::M().video, frame);
  p.name = Shown(name);
  p.width = frame.width;
  p.height = frame.height;
  p.rgb = std::move(frame.pixels);
  p.wide = !sixteen;
  progress.Picture();
  return true;
}

// The tunes the playlist plays, read as the player loads them and mixed
// once through.
void LoadTunes(Issue& issue, Names& names, Progress& progress) {
  for (const std::string& name : music::PlaylistModules()) {
    Tune t;
    t.name = Shown(name);
    bool ok = false;
    t.module = music::ReadModuleFile(name, ok);
    if (!ok) {
      progress.Problem(t.name + ": cannot be read as the player loads modules; skipped");
      continue;
    }
    music::ModuleEngine engine;
    if (engine.Play(music::kOutputCard, kTuneRate, t.module, true) != 0) {
      progress.Problem(t.name + ": not a module the player can load; skipped");
      continue;
    }
    // A song that never ends is cut after 20 minutes.
    constexpr size_t kChunk = 4096, kMost = size_t(kTuneRate) * 60 * 20;
    while (t.samples.size() < kMost) {
      size_t at = t.samples.size();
      t.samples.resize(at + kChunk);
      size_t got = engine.Render(t.samples.data() + at, kChunk);
      t.samples.resize(at + got);
      if (got < kChunk) break;
    }
    t.rate = kTuneRate;
    t.slug = names.Unique(name, "");
    issue.tunes.push_back(std::move(t));
    progress.Tune();
  }
}

// Picture files are named by their place, unique over the whole export; a
// picture shown by several articles is one file.
struct PictureFiles {
  Names names;
  std::map<std::string, std::string> byName;  // upper-case DOS name -> file

  std::string For(const std::string& dosName) {
    auto [it, fresh] = byName.try_emplace(platform::UpperAscii(dosName));
    if (fresh) it->second = names.Unique(dosName, ".png");
    return it->second;
  }
};

// One article, read as the viewer reads it but without its 2000-line store.
bool LoadArticle(const std::string& dosFile, Article& a, Progress& progress, PictureFiles& files) {
  const std::string shown = Shown(dosFile);
  magazine::ArticleText text;
  int e = Guarded([&] {
    a.caption = ToUtf8(magazine::ReadCaption(dosFile));
    text = magazine::ReadArticle(dosFile, kMostArticleLines + 1);
  });
  if (e == 0) e = text.Error;
  if (e != 0) {
    progress.Problem(shown + ": " + Why(e) + "; skipped, the entry is marked");
    return false;
  }
  if (text.Lines.size() > kMostArticleLines) {
    text.Lines.resize(kMostArticleLines);
    progress.Problem(shown + ": more than " + std::to_string(kMostArticleLines) + " lines; the rest is left out");
  }
  a.file = shown;
  for (const auto& stored : text.Lines) a.lines.push_back(ArticleLine(stored));
  if (a.lines.size() > size_t(magazine::kLineCapacity)) a.viewerEnd = magazine::kLineCapacity;
  if (text.HasShots)
    for (const auto& shot : text.ShotNames) {
      if (shot.empty()) continue;
      Picture p;
      if (!DecodePicture(shot, p, progress, shown)) continue;
      p.fileName = files.For(shot);
      a.pictures.push_back(std::move(p));
    }
  return true;
}

}  // namespace

std::string ToUtf8(std::string_view cp437) { return platform::Cp437GlyphsToUtf8(cp437); }

std::string Names::Unique(std::string_view dosName, std::string_view extension) {
  // The DOS extension is dropped; "!" (the 16-colour mark) and other
  // characters become "_"; nothing can name a folder or a parent.
  std::string_view stem = dosName.substr(0, dosName.rfind('.') == 0 ? dosName.size() : dosName.rfind('.'));
  std::string base;
  for (char upper : stem) {
    const char c = platform::LowerAscii(upper);
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    base += ok ? c : '_';
    if (base.size() >= 40) break;
  }
  if (base.empty() || base.find_first_not_of('_') == std::string::npos) base = "file" + base;
  std::string name = base + std::string(extension);
  for (int n = 2; used_.count(name) != 0; ++n) name = base + "-" + std::to_string(n) + std::string(extension);
  used_.insert(name);
  return name;
}

Issue LoadIssue(const platform::HostSettings& settings, Progress& progress, bool withTunes) {
  Issue issue;
  Names names;
  // Names of the export's own pages.
  for (const char* own : {"index", "next", "style", "cover", "nav", "contents", "music", "tunes"})
    names.Unique(own, "");
  OnMachine(settings, [&] {
    int error = Guarded([&] { issue.identity = ToUtf8(TrimTrailingSpaces(magazine::ReadIdentityLine())); });
    if (error != 0) progress.Problem("VELTMOOR.CFG: " + Why(error) + "; the issue has no identity line");

    std::map<std::string, int> byFile;  // upper-case DOS name -> article, -1 missing
    PictureFiles pictures;
    for (const magazine::Section& tab : magazine::Sections()) {
      Section section;
      section.label = tab.Label;
      section.file = tab.File;
      std::vector<std::string> index;
      if (int e = Guarded([&] { index = magazine::ReadIndex(tab.File); }); e != 0) {
        progress.Problem(std::string(tab.File) + ": " + Why(e) + "; its section is empty");
        index.clear();
      }
      for (const std::string& raw : index) {
        Entry entry;
        entry.text = ToUtf8(TrimTrailingSpaces(magazine::ListedText(raw)));
        const std::string dosFile = magazine::ArticleFileName(raw);
        entry.file = Shown(dosFile);
        auto [seen, fresh] = byFile.try_emplace(platform::UpperAscii(dosFile), -1);
        if (fresh) {
          Article a;
          if (!toolkit::FileExists(dosFile)) {
            progress.Problem(entry.file + " (listed in " + tab.File + "): missing; the entry is marked");
          } else if (LoadArticle(dosFile, a, progress, pictures)) {
            a.slug = names.Unique(dosFile, "");
            issue.articles.push_back(std::move(a));
            seen->second = static_cast<int>(issue.articles.size()) - 1;
            progress.Article();
          }
        }
        entry.article = seen->second;
        section.entries.push_back(std::move(entry));
      }
      issue.sections.push_back(std::move(section));
    }

    if (withTunes) LoadTunes(issue, names, progress);

    magazine::ClosingText closing;
    error = Guarded([&] { closing = magazine::ReadClosingText(); });
    if (error == 0) error = closing.Error;
    for (const std::string& row : closing.Rows) issue.closing.push_back(ToUtf8(TrimTrailingSpaces(row)));
    while (!issue.closing.empty() && issue.closing.back().empty()) issue.closing.pop_back();
    if (error != 0)
      progress.Problem("NEXT.TXT: " + Why(error) +
                       (issue.closing.empty() ? "; no closing page" : "; the closing page holds what was read"));
  });
  return issue;
}

namespace {

// "A, B, C and 4 more".
std::string SomeOf(const std::vector<std::string>& names) {
  constexpr size_t kShown = 5;
  std::string t;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) t += (i ? ", " : "") + names[i];
  if (names.size() > kShown) t += " and " + std::to_string(names.size() - kShown) + " more";
  return t;
}

// The book files past the selection's 50, in the order the search finds
// them (the selection keeps the first 50 it finds).
std::vector<std::string> BooksLeftOut(const std::vector<bookreader::BookEntry>& listed) {
  std::vector<std::string> out;
  if (listed.size() < bookreader::kMaxBooks) return out;
  std::set<std::string> kept;
  for (const auto& entry : listed) kept.insert(entry.FileName);
  dos::SearchRec rec;
  for (int found = dos::FindFirst("book.*", dos::attr::Archive, rec); found == 0; found = dos::FindNext(rec)) {
    const size_t dot = rec.name.find('.');
    if (dot != std::string::npos && platform::UpperAscii(rec.name.substr(dot + 1)) == "BAK") continue;
    if (!kept.count(rec.name)) out.push_back(Shown(rec.name));
  }
  return out;
}

}  // namespace

BookSet LoadBooks(const platform::HostSettings& settings, Progress& progress) {
  BookSet set;
  Names names;
  for (const char* own : {"index", "style", "cover", "nav", "contents"}) names.Unique(own, "");
  // What the reader's limits leave out, said once per kind at the end.
  std::vector<std::string> longChapters, manyChapters, leftOut;
  OnMachine(settings, [&] {
    std::vector<bookreader::BookEntry> found;
    Guarded([&] { found = bookreader::ScanBooks(); });
    Guarded([&] { leftOut = BooksLeftOut(found); });
    bookreader::Book book;
    bookreader::AllocateChapters(book);
    for (const auto& entry : found) {
      bookreader::ClearBook(book);
      bool ok = false, opened = false;
      int e = Guarded([&] {
        bookreader::FileLines in(entry.FileName);
        opened = in.Opened();
        if (opened) bookreader::ReadBook(in, book);
        ok = in.Finish();
      });
      if (e != 0 || !opened || !ok) {
        progress.Problem(Shown(entry.FileName) + ": cannot be read; skipped");
        continue;
      }
      Book b;
      b.file = Shown(entry.FileName);
      b.title = ToUtf8(TrimTrailingSpaces(book.Title));
      size_t dot = entry.FileName.find('.');
      b.slug = names.Unique("book-" + (dot == std::string::npos ? entry.FileName : entry.FileName.substr(dot + 1)), "");
      if (book.TooManyChapters) manyChapters.push_back(b.file);
      for (int n = 1; n <= book.ChapterCount; ++n) {
        const bookreader::Chapter& c = book.At(n);
        Chapter chapter;
        chapter.heading = ToUtf8(TrimTrailingSpaces(c.Heading));
        if (book.Cut(n)) longChapters.push_back(b.file + " \"" + chapter.heading + "\"");
        for (int k = 1; k <= bookreader::kChapterLines; ++k) {
          const bookreader::LineLook look = bookreader::LookOf(c.Line(k));
          chapter.lines.push_back({ToUtf8(TrimTrailingSpaces(look.Content)), look.Highlight, false});
        }
        while (!chapter.lines.empty() && chapter.lines.back().text.empty()) chapter.lines.pop_back();
        b.chapters.push_back(std::move(chapter));
        progress.Chapter();
      }
      set.books.push_back(std::move(b));
      progress.Book();
    }
  });
  const std::string lines = std::to_string(bookreader::kChapterLines);
  const std::string chapters = std::to_string(bookreader::kMaxChapters);
  const std::string books = std::to_string(bookreader::kMaxBooks);
  if (!longChapters.empty())
    progress.Problem(std::to_string(longChapters.size()) + " chapter(s) of more than " + lines +
                     " lines: only the first " + lines + " of each are exported, as the reader shows (" +
                     SomeOf(longChapters) + ")");
  if (!manyChapters.empty())
    progress.Problem(std::to_string(manyChapters.size()) + " book(s) of more than " + chapters +
                     " chapters: only the first " + chapters + " of each are exported, as the reader uses (" +
                     SomeOf(manyChapters) + ")");
  if (!leftOut.empty())
    progress.Problem(std::to_string(leftOut.size() + size_t(bookreader::kMaxBooks)) + " books: only the " + books +
                     " the reader lists are exported; " + std::to_string(leftOut.size()) + " left out (" +
                     SomeOf(leftOut) + ")");
  return set;
}

}  // namespace exporter
