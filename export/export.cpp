// The export's run: checks the settings, reads the data with the programs'
// own readers, and writes the output through the host's staged output
// (platform/host/staged_output.h).
#include "export/export.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "export/load.h"
#include "export/writers.h"
#include "platform/host/datalocation.h"
#include "platform/host/signals.h"
#include "platform/host/staged_output.h"

namespace exporter {

namespace {

std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

// The date PDF and EPUB record: SOURCE_DATE_EPOCH of the start's environment
// when set, so that the same data gives the same files; otherwise now. An
// error for a value that is no whole number of seconds.
std::string ExportDate(const std::map<std::string, std::string>& environment, std::time_t& date) {
  const auto it = environment.find("SOURCE_DATE_EPOCH");
  if (it == environment.end() || it->second.empty()) {
    date = std::time(nullptr);
    return {};
  }
  const char* fixed = it->second.c_str();
  errno = 0;
  char* end = nullptr;
  long long seconds = std::strtoll(fixed, &end, 10);
  constexpr long long kLast = 253402300799;  // 9999-12-31T23:59:59Z
  if (errno != 0 || *end != '\0' || end == fixed || !std::isdigit(static_cast<unsigned char>(*fixed)) ||
      seconds > kLast)
    return std::string("SOURCE_DATE_EPOCH=") + fixed + " is not a whole number of seconds since 1970";
  date = static_cast<std::time_t>(seconds);
  return {};
}

std::string EachBook(const BookSet& books, const Look& look, Target& folder,
                     std::string (*write)(const Book&, const Look&, std::string&), const char* extension) {
  for (const Book& b : books.books) {
    std::string file;
    std::string error = write(b, look, file);
    if (error.empty()) error = folder.Put(b.slug + "." + extension, std::move(file));
    if (!error.empty()) return error;
  }
  return {};
}

// The formats: one row each, the names in the order --export lists them. A
// folder format writes into its Target; a one-file format returns its bytes.
struct Writer {
  std::string_view name;
  bool issueFolder;  // an issue is a folder, else one file; a set of books is always a folder
  bool tunes;        // the issue's tunes are read and mixed (its pages play them)
  std::string (*issueFiles)(const Issue&, const Look&, Target& folder);    // for a folder issue
  std::string (*issueFile)(const Issue&, const Look&, std::string& file);  // for a one-file issue
  std::string (*books)(const BookSet&, const Look&, Target& folder);
};

constexpr Writer kWriters[] = {
    {"html", true, true, WriteIssueHtml, nullptr, WriteBooksHtml},
    {"pdf", false, false, nullptr, WriteIssuePdf,
     [](const BookSet& b, const Look& l, Target& f) { return EachBook(b, l, f, WriteBookPdf, "pdf"); }},
    {"epub", false, false, nullptr, WriteIssueEpub,
     [](const BookSet& b, const Look& l, Target& f) { return EachBook(b, l, f, WriteBookEpub, "epub"); }},
};

constexpr bool WritersMatchTheSetting() {
  const auto& names = platform::exporting::kFormats;
  if (std::size(kWriters) != std::size(names)) return false;
  for (size_t i = 0; i < std::size(names); ++i)
    if (kWriters[i].name != names[i] || (kWriters[i].issueFolder ? !kWriters[i].issueFiles : !kWriters[i].issueFile))
      return false;
  return true;
}
static_assert(WritersMatchTheSetting(), "every format --export takes has one writer, in the same order");

// The writers' folder is the staged output's.
class Folder final : public Target {
 public:
  explicit Folder(platform::StagedOutput& out) : out_(out) {}
  std::string Put(const std::string& name, std::string bytes, bool) override { return out_.Put(name, bytes); }

 private:
  platform::StagedOutput& out_;
};

int Export(const platform::HostSettings& settings, Program program, const std::string& programName) {
  auto usage = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
    return 2;
  };
  const std::string& format = settings.exportFormat;
  if (format.empty()) return usage("--output and --force go with --export=FORMAT (see --help)");
  const Writer* writer = nullptr;
  for (const Writer& w : kWriters)
    if (w.name == format) writer = &w;
  if (!writer) return usage("--export=" + format + ": not a format (see --help)");
  if (settings.output.empty()) return usage("--export needs --output=PATH");
  Look look{Capitalised(programName)};
  if (std::string e = ExportDate(settings.environment, look.date); !e.empty()) return usage(e);
  // One file for an issue's PDF or EPUB; a folder for HTML and for a set
  // of books (one PDF or EPUB per book).
  const bool folder = writer->issueFolder || program == Program::Books;
  if (!settings.data) return usage("no data location open (the host start opens it)");
  // Not into the data, by any path: neither where it is read from nor where
  // its state files go.
  const std::vector<std::string> keepOut = {platform::DataSourceOf(settings.dir), settings.data->WritesTo()};
  platform::OutputPlace place;
  platform::PlaceError kind = platform::PlaceError::None;
  if (std::string e = platform::LocateOutput(settings.output, keepOut, folder, settings.force, place, kind);
      !e.empty()) {
    if (kind == platform::PlaceError::Usage) return usage(e);
    std::fprintf(stderr, "%s: export failed, nothing written: %s\n", programName.c_str(), e.c_str());
    return 1;
  }

  platform::StagedOutput out(place, programName, format);
  Folder files(out);
  std::string error = out.Start();
  Progress progress(program);
  if (error.empty() && program == Program::Magazine) {
    const Issue issue = LoadIssue(settings, progress, writer->tunes);
    if (writer->issueFolder) {
      error = writer->issueFiles(issue, look, files);
    } else {
      std::string file;
      error = writer->issueFile(issue, look, file);
      if (error.empty()) error = out.PutWhole(file);
    }
  } else if (error.empty()) {
    BookSet books = LoadBooks(settings, progress);
    if (books.books.empty()) progress.Problem("no readable BOOK.* files in " + settings.dir);
    error = writer->books(books, look, files);
  }
  progress.Finish();
  if (error.empty()) error = out.Commit();
  if (!error.empty()) {
    std::fprintf(stderr, "%s: export failed, nothing written: %s\n", programName.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s\n", place.final.c_str());
  std::fflush(stdout);
  if (!progress.problems().empty()) {
    std::fprintf(stderr, "%s: %zu file(s) skipped or marked; see above\n", programName.c_str(),
                 progress.problems().size());
    return 1;
  }
  return 0;
}

}  // namespace

int Run(const platform::HostSettings& settings, Program program, const std::string& programName) {
  // The result's path goes to standard output: a reader that went away
  // must not kill the export half way.
  platform::BrokenPipesFailWrites();
  auto failed = [&](const std::string& why) {
    std::fprintf(stderr, "%s: export failed, nothing written: %s\n", programName.c_str(), why.c_str());
    return 1;
  };
  // What cannot be had ends the export as a failure; the staged output
  // has removed its temporary by then.
  try {
    return Export(settings, program, programName);
  } catch (const std::bad_alloc&) {
    return failed(std::strerror(ENOMEM));
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

}  // namespace exporter
