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

std::string Printable(std::string_view dosName) { return ToUtf8(dosName); }

std::string TrimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// A line of an article as DrawArticleLine shows it.
Line ArticleLine(std::string_view raw) {
  Line line;
  if (!raw.empty() && raw[0] == '~') {
    line.highlight = true;
    raw.remove_prefix(1);
  }
  if (!raw.empty() && raw[0] == '`') {
    line.fixed = true;
    raw.remove_prefix(1);
  } else {
    constexpr int kMaxWidth = 440;
    while (!raw.empty() && platform::graph::TextWidthIn(platform::graph::SmallFont, 4, raw) > kMaxWidth)
      raw.remove_suffix(1);
  }
  line.text = ToUtf8(TrimRight(raw));
  return line;
}

uint8_t ByteAt(const std::vector<uint8_t>& b, size_t i) { return i < b.size() ? b[i] : 0; }

// The checks after which the decoder shows nothing although it read the
// file: reported instead of exported as an empty screen.
std::string PictureFault(const std::string& name, bool sixteen) {
  dos::IoCheckOff off;
  dos::IoResult();
  dos::RecordFile f;
  f.Assign(name.substr(0, 79));
  f.ResetReadOnly(1);
  if (int e = dos::IoResult(); e != 0) return Why(e);
  std::vector<uint8_t> head(128);
  uint32_t got = f.BlockRead(head.data(), 128);
  int64_t size = f.FileSize();
  std::vector<uint8_t> mark(1);
  if (!sixteen && size >= 769) {
    f.Seek(size - 769);
    f.BlockRead(mark.data(), 1);
  }
  f.Close();
  dos::IoResult();
  if (got < 128) return "not a PCX picture (too short)";
  if (ByteAt(head, 0) != 0x0A) return "not a PCX picture";
  if (sixteen) {
    if (ByteAt(head, 66) == 0) return "not a 16-colour PCX picture";
    return {};
  }
  if (ByteAt(head, 1) < 5 || size < 128 + 769 || mark[0] != 0x0C) return "not a 256-colour PCX picture";
  return {};
}

// One screen shot decoded the way the screen-shot viewer shows it.
bool DecodePicture(const std::string& name, Picture& p, Progress& progress, const std::string& article) {
  const bool sixteen = !name.empty() && name[0] == '!';
  if (std::string fault = PictureFault(name, sixteen); !fault.empty()) {
    progress.Problem(Printable(name) + " (screen shot of " + article + "): " + fault + "; skipped");
    return false;
  }
  int error = Guarded([&] {
    platform::BiosSetMode(3);
    if (sixteen) {
      platform::graph::SetGraphicsMode();
      platform::graph::ClearScreen();
      magazine::ShowPicture16(9, name);
    } else {
      platform::BiosSetMode(0x13);
      magazine::ShowPicture256(name);
    }
  });
  if (error != 0) {
    progress.Problem(Printable(name) + " (screen shot of " + article + "): " + Why(error) + "; skipped");
    return false;
  }
  platform::Frame frame;
  platform::RenderFrame(platform::M().video, frame);
  p.dosName = name;
  p.width = frame.width;
  p.height = frame.height;
  p.rgb = std::move(frame.pixels);
  p.wide = !sixteen;
  progress.Picture();
  return true;
}

// A whole file through the DOS services (modules are loaded whole too).
bool ReadWhole(const std::string& name, std::vector<uint8_t>& bytes, std::string& why) {
  constexpr int64_t kMostBytes = 64 << 20;
  dos::IoCheckOff off;
  dos::IoResult();
  dos::RecordFile f;
  f.Assign(name);
  f.ResetReadOnly(1);
  int64_t size = f.FileSize();
  if (int e = dos::IoResult(); e != 0) {
    why = Why(e);
    return false;
  }
  if (size > kMostBytes) {
    f.Close();
    why = "too big";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  uint32_t got = size > 0 ? f.BlockRead(bytes.data(), static_cast<uint32_t>(size)) : 0;
  f.Close();
  int e = dos::IoResult();
  if (e != 0 || got != size) {
    why = e != 0 ? Why(e) : "short read";
    return false;
  }
  return true;
}

void LoadTunes(Issue& issue, Names& names, Progress& progress) {
  dos::SearchRec rec;
  std::vector<std::string> found;
  for (int r = dos::FindFirst("*.MOD", dos::attr::AnyFile, rec); r == 0; r = dos::FindNext(rec))
    if ((rec.attributes & dos::attr::Directory) == 0) found.push_back(rec.name);
  for (const std::string& name : found) {
    Tune t;
    t.dosName = name;
    std::string why;
    if (!ReadWhole(name, t.module, why)) {
      progress.Problem(Printable(name) + ": " + why + "; skipped");
      continue;
    }
    music::ModuleEngine engine;
    if (engine.Play(music::kOutputCard, kTuneRate, t.module, true) != 0) {
      progress.Problem(Printable(name) + ": not a module the player can load; skipped");
      continue;
    }
    // Played once through; a song that never ends is cut after 20 minutes.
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
    int error = Guarded([&] {
      dos::TextFile f;
      f.Assign("VELTMOOR.CFG");
      f.Reset();
      issue.identity = ToUtf8(TrimRight(f.ReadLine(255)));
      f.Close();
    });
    if (error != 0) progress.Problem("VELTMOOR.CFG: " + Why(error) + "; the issue has no identity line");

    magazine::AllocateTables();
    std::map<std::string, int> byFile;  // upper-case DOS name -> article, -1 missing
    for (const magazine::Section& tab : magazine::Sections()) {
      Section section;
      section.label = tab.Label;
      section.dosFile = tab.File;
      magazine::S().IndexCount = 0;
      if (int e = Guarded([&] { magazine::LoadIndex(tab.File); }); e != 0) {
        progress.Problem(std::string(tab.File) + ": " + Why(e) + "; its section is empty");
        magazine::S().IndexCount = 0;
      }
      for (int k = 1; k <= magazine::S().IndexCount; ++k) {
        std::string_view raw = magazine::Entry(k).View();
        Entry entry;
        entry.text = ToUtf8(TrimRight(magazine::ListedText(raw)));
        entry.dosFile = magazine::ArticleFileName(raw);
        std::string key = platform::UpperAscii(entry.dosFile);
        auto seen = byFile.find(key);
        if (seen != byFile.end()) {
          entry.article = seen->second;
          section.entries.push_back(std::move(entry));
          continue;
        }
        int index = -1;
        std::string shown = Printable(entry.dosFile);
        if (!toolkit::FileExists(entry.dosFile)) {
          progress.Problem(shown + " (listed in " + tab.File + "): missing; the entry is marked");
        } else {
          Article a;
          a.dosFile = entry.dosFile;
          magazine::ArticleText text;
          int e = Guarded([&] {
            dos::TextFile f;
            f.Assign(entry.dosFile);
            f.Reset();
            a.caption = ToUtf8(magazine::CaptionOf(f.ReadLine(255)));
            f.Close();
            text = magazine::ReadArticle(entry.dosFile);
          });
          if (e == 0) e = text.Error;
          if (e != 0) {
            progress.Problem(shown + ": " + Why(e) + "; skipped, the entry is marked");
          } else {
            for (const auto& stored : text.Lines) a.lines.push_back(ArticleLine(stored));
            a.truncated = text.Truncated;
            a.slug = names.Unique(entry.dosFile, "");
            if (text.HasShots)
              for (const auto& shot : text.ShotNames) {
                if (shot.empty()) continue;
                Picture p;
                if (DecodePicture(shot, p, progress, shown)) a.pictures.push_back(std::move(p));
              }
            issue.articles.push_back(std::move(a));
            index = static_cast<int>(issue.articles.size()) - 1;
            progress.Article();
          }
        }
        byFile[key] = index;
        entry.article = index;
        section.entries.push_back(std::move(entry));
      }
      issue.sections.push_back(std::move(section));
    }

    // Picture files are named by their place, unique over the whole export.
    // A picture shown by several articles is one file.
    Names pictureNames;
    std::map<std::string, std::string> pictureFiles;
    for (auto& a : issue.articles)
      for (auto& p : a.pictures) {
        auto [it, fresh] = pictureFiles.try_emplace(platform::UpperAscii(p.dosName));
        if (fresh) it->second = pictureNames.Unique(p.dosName, ".png");
        p.fileName = it->second;
      }

    if (withTunes) LoadTunes(issue, names, progress);

    error = Guarded([&] {
      dos::IoCheckOff off;
      dos::IoResult();
      dos::TextFile f;
      f.Assign("NEXT.TXT");
      f.Reset();
      // The closing screen shows 25 rows of 77 characters.
      while (!f.Eof()) {
        std::string line = f.ReadLine(255);
        if (issue.closing.size() < 25)
          issue.closing.push_back(ToUtf8(TrimRight(line.substr(0, std::min<size_t>(77, line.size())))));
      }
      if (f.IsOpen()) f.Close();
      if (int e = dos::IoResult(); e != 0) platform::RunError(e);
    });
    if (error != 0) progress.Problem("NEXT.TXT: " + Why(error) + "; no closing page");
    while (!issue.closing.empty() && issue.closing.back().empty()) issue.closing.pop_back();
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
        progress.Problem(Printable(entry.FileName) + ": cannot be read; skipped");
        continue;
      }
      Book b;
      b.dosFile = entry.FileName;
      b.title = ToUtf8(TrimRight(book.Title));
      size_t dot = entry.FileName.find('.');
      b.slug = names.Unique("book-" + (dot == std::string::npos ? entry.FileName : entry.FileName.substr(dot + 1)), "");
      for (int n = 1; n <= book.ChapterCount; ++n) {
        const bookreader::Chapter& c = book.At(n);
        Chapter chapter;
        chapter.heading = ToUtf8(TrimRight(c.Heading));
        for (int k = 1; k <= bookreader::kChapterLines; ++k) {
          std::string_view raw = c.Line(k);
          Line line;
          if (!raw.empty() && raw[0] == '~') {
            line.highlight = true;
            raw.remove_prefix(1);
          }
          line.text = ToUtf8(TrimRight(raw));
          chapter.lines.push_back(std::move(line));
        }
        while (!chapter.lines.empty() && chapter.lines.back().text.empty()) chapter.lines.pop_back();
        b.chapters.push_back(std::move(chapter));
        progress.Chapter();
      }
      set.books.push_back(std::move(b));
    }
  });
  return set;
}

}  // namespace exporter
