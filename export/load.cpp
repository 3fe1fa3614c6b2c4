// The export's view of the data: every file is read through the emulated
// PC's DOS services, so it sees what the programs see, wherever the data
// location keeps its files.
#include "export/load.h"

#include <algorithm>
#include <functional>
#include <map>
#include <new>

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
  platform::RunProgram(m, body);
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
    case platform::err::AccessDenied: return "access denied";
    case platform::err::ReadPastEnd: return "read past the end (a short or broken file)";
    case platform::err::HeapOverflow: return "too big";
    default: return "DOS error " + std::to_string(error);
  }
}

// A name from the data as the export shows it.
std::string Shown(std::string_view dosName) { return ToUtf8(dosName); }

std::string TrimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// A stored line as the viewer draws it, but whole: the viewer cuts a line
// at its page's edge, the text is what printing sends.
Line ArticleLine(std::string_view stored) {
  const magazine::LineLook look = magazine::LookOf(stored);
  return {ToUtf8(TrimRight(look.Content)), look.Highlight, look.Fixed};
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
    int error = Guarded([&] { issue.identity = ToUtf8(TrimRight(magazine::ReadIdentityLine())); });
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
        entry.text = ToUtf8(TrimRight(magazine::ListedText(raw)));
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
    for (const std::string& row : closing.Rows) issue.closing.push_back(ToUtf8(TrimRight(row)));
    while (!issue.closing.empty() && issue.closing.back().empty()) issue.closing.pop_back();
    if (error != 0)
      progress.Problem("NEXT.TXT: " + Why(error) +
                       (issue.closing.empty() ? "; no closing page" : "; the closing page holds what was read"));
  });
  return issue;
}

BookSet LoadBooks(const platform::HostSettings& settings, Progress& progress) {
  BookSet set;
  Names names;
  for (const char* own : {"index", "style", "cover", "nav", "contents"}) names.Unique(own, "");
  OnMachine(settings, [&] {
    std::vector<bookreader::BookEntry> found;
    Guarded([&] { found = bookreader::ScanBooks(); });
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
      b.title = ToUtf8(TrimRight(book.Title));
      size_t dot = entry.FileName.find('.');
      b.slug = names.Unique("book-" + (dot == std::string::npos ? entry.FileName : entry.FileName.substr(dot + 1)), "");
      for (int n = 1; n <= book.ChapterCount; ++n) {
        const bookreader::Chapter& c = book.At(n);
        Chapter chapter;
        chapter.heading = ToUtf8(TrimRight(c.Heading));
        for (int k = 1; k <= bookreader::kChapterLines; ++k) {
          const bookreader::LineLook look = bookreader::LookOf(c.Line(k));
          chapter.lines.push_back({ToUtf8(TrimRight(look.Content)), look.Highlight, false});
        }
        while (!chapter.lines.empty() && chapter.lines.back().text.empty()) chapter.lines.pop_back();
        b.chapters.push_back(std::move(chapter));
        progress.Chapter();
      }
      set.books.push_back(std::move(b));
      progress.Book();
    }
  });
  return set;
}

}  // namespace exporter
