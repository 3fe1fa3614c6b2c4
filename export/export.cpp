// The export's run: checks the settings, reads the data with the programs'
// own readers, and writes the output through export/output.h.
#include "export/export.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "export/load.h"
#include "export/output.h"
#include "export/writers.h"

extern char** environ;

namespace exporter {

namespace {

std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

// The date PDF and EPUB record: SOURCE_DATE_EPOCH when set, so that the same
// data gives the same files; otherwise now. An error for a value that is no
// whole number of seconds.
std::string ExportDate(std::time_t& date) {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (!fixed || !*fixed) {
    date = std::time(nullptr);
    return {};
  }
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

}  // namespace

int Run(const platform::HostSettings& settings, Program program, const std::string& programName) {
  auto usage = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
    return 2;
  };
  const std::string& format = settings.exportFormat;
  if (format.empty()) return usage("--output and --force go with --export=html, pdf or epub");
  if (format != "html" && format != "pdf" && format != "epub")
    return usage("--export=" + format + ": not a format (html, pdf or epub)");
  if (settings.output.empty()) return usage("--export needs --output=PATH");
  Look look{Capitalised(programName)};
  if (std::string e = ExportDate(look.date); !e.empty()) return usage(e);
  // One file for an issue's PDF or EPUB; a folder for HTML and for a set
  // of books (one PDF or EPUB per book).
  const bool folder = format == "html" || program == Program::Books;
  Place place;
  if (std::string e = Locate(settings.output, settings.dir.empty() ? "." : settings.dir, folder, settings.force, place);
      !e.empty())
    return usage(e);

  Output out(place, programName, format);
  std::string error = out.Start();
  Progress progress(program);
  if (error.empty() && program == Program::Magazine) {
    Issue issue = LoadIssue(settings, progress, format == "html");
    std::string file;
    if (format == "html") error = WriteIssueHtml(issue, look, out);
    if (format == "pdf") error = WriteIssuePdf(issue, look, file);
    if (format == "epub") error = WriteIssueEpub(issue, look, file);
    if (error.empty() && format != "html") error = out.PutWhole(file);
  } else if (error.empty()) {
    BookSet books = LoadBooks(settings, progress);
    if (books.books.empty()) progress.Problem("no readable BOOK.* files in " + settings.dir);
    if (format == "html") {
      error = WriteBooksHtml(books, look, out);
    } else {
      for (const Book& b : books.books) {
        std::string file;
        error = format == "pdf" ? WriteBookPdf(b, look, file) : WriteBookEpub(b, look, file);
        if (error.empty()) error = out.Put(b.slug + "." + format, std::move(file));
        if (!error.empty()) break;
      }
    }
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

std::optional<int> FromCommandLine(int argc, char** argv, Program program, const std::string& programName) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  platform::ParseResult parsed = platform::ParseHostSettings(args, env);
  const platform::HostSettings& s = parsed.settings;
  // Errors, --help and --version are the program's own business.
  if (!parsed.error.empty() || s.help || s.version) return std::nullopt;
  if (s.exportFormat.empty() && s.output.empty() && !s.force) return std::nullopt;
  return Run(s, program, programName);
}

}  // namespace exporter
