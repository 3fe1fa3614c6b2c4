// The export's run: checks the settings, builds the output under a hidden
// temporary name beside the final one and renames it into place only when
// everything was written.
#include "export/export.h"

#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>

#include "export/load.h"
#include "export/writers.h"

namespace exporter {

namespace {

constexpr const char* kStamp = ".export";  // marks a folder this export made

int Removed(const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : -1; }

void RemoveTree(const std::string& path) {
  if (!path.empty()) nftw(path.c_str(), Removed, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Absolute(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return {};
  return buffer;
}

bool Inside(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

struct Place {
  std::string final;   // the output as named
  std::string parent;  // its folder, absolute
  std::string base;    // its last component
  bool exists = false, existsAsFolder = false;
};

// Where the output goes, or a usage error.
std::string Locate(const std::string& output, const std::string& dataDir, Place& place) {
  std::string out = output;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  size_t slash = out.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : out.substr(0, slash));
  place.base = slash == std::string::npos ? out : out.substr(slash + 1);
  if (place.base.empty() || place.base == "." || place.base == "..") return "--output: not a usable name: " + output;
  place.parent = Absolute(parent);
  if (place.parent.empty()) return "--output: the folder " + parent + " does not exist";
  place.final = (place.parent == "/" ? "" : place.parent) + "/" + place.base;
  std::string data = Absolute(dataDir);
  if (data.empty()) return "the data directory " + dataDir + " does not exist";
  struct stat st;
  if (lstat(place.final.c_str(), &st) == 0) {
    place.exists = true;
    place.existsAsFolder = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) return "--output: " + place.final + " is a symbolic link; not replaced";
  }
  // Nothing is written into the data location, nor replaces it.
  std::string resolved = place.exists ? Absolute(place.final) : place.final;
  if (Inside(place.parent, data) || Inside(data, resolved))
    return "--output: " + place.final + " is inside the data directory " + data + "; choose another place";
  return {};
}

// Puts the finished temporary output in place, replacing an earlier export.
std::string Commit(const std::string& temp, const Place& place) {
  if (!place.exists) {
    // Never over something that appeared meanwhile.
    if (link(temp.c_str(), place.final.c_str()) == 0) {
      unlink(temp.c_str());
      return {};
    }
    if (errno != EPERM && errno != EXDEV && errno != ENOSYS) return place.final + ": " + std::strerror(errno);
    // Folders cannot be linked; a rename onto a missing name is safe enough.
    struct stat st;
    if (lstat(place.final.c_str(), &st) == 0) return place.final + ": appeared during the export; not replaced";
    if (rename(temp.c_str(), place.final.c_str()) != 0) return place.final + ": " + std::strerror(errno);
    return {};
  }
  if (!place.existsAsFolder) {
    if (rename(temp.c_str(), place.final.c_str()) != 0) return place.final + ": " + std::strerror(errno);
    return {};
  }
  std::string old = place.parent + "/." + place.base + ".old-XXXXXX";
  std::vector<char> name(old.begin(), old.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return place.final + ": " + std::strerror(errno);
  old = name.data();
  std::string aside = old + "/" + place.base;
  if (rename(place.final.c_str(), aside.c_str()) != 0) {
    std::string why = std::strerror(errno);
    rmdir(old.c_str());
    return place.final + ": " + why;
  }
  if (rename(temp.c_str(), place.final.c_str()) != 0) {
    std::string why = std::strerror(errno);
    rename(aside.c_str(), place.final.c_str());
    rmdir(old.c_str());
    return place.final + ": " + why;
  }
  RemoveTree(old);
  return {};
}

bool IsEarlierExport(const std::string& folder) {
  struct stat st;
  return lstat((folder + "/" + kStamp).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

std::string Stamp(const std::string& folder, const std::string& format) {
  std::FILE* f = std::fopen((folder + "/" + kStamp).c_str(), "wx");
  if (!f) return folder + "/" + kStamp + ": cannot create";
  std::fprintf(f, "%s\n", format.c_str());
  return std::fclose(f) == 0 ? std::string() : folder + "/" + kStamp + ": write error";
}

std::string EachBook(const BookSet& books, const Look& look, const std::string& folder,
                     std::string (*write)(const Book&, const Look&, const std::string&), const char* extension) {
  for (const Book& b : books.books)
    if (std::string error = write(b, look, folder + "/" + b.slug + "." + extension); !error.empty()) return error;
  return {};
}

// The formats: one row each, the names in the order --export lists them.
struct Writer {
  std::string_view name;
  bool issueFolder;  // an issue is a folder, else one file; a set of books is always a folder
  bool tunes;        // the issue's tunes are read and mixed (its pages play them)
  std::string (*issue)(const Issue&, const Look&, const std::string& path);
  std::string (*books)(const BookSet&, const Look&, const std::string& folder);
};

constexpr Writer kWriters[] = {
    {"html", true, true, WriteIssueHtml, WriteBooksHtml},
    {"pdf", false, false, WriteIssuePdf,
     [](const BookSet& b, const Look& l, const std::string& f) { return EachBook(b, l, f, WriteBookPdf, "pdf"); }},
    {"epub", false, false, WriteIssueEpub,
     [](const BookSet& b, const Look& l, const std::string& f) { return EachBook(b, l, f, WriteBookEpub, "epub"); }},
};

constexpr bool WritersMatchTheSetting() {
  const auto& names = platform::exporting::kFormats;
  if (std::size(kWriters) != std::size(names)) return false;
  for (size_t i = 0; i < std::size(names); ++i)
    if (kWriters[i].name != names[i]) return false;
  return true;
}
static_assert(WritersMatchTheSetting(), "every format --export takes has one writer, in the same order");

}  // namespace

int Run(const platform::HostSettings& settings, Program program, const std::string& programName) {
  auto usage = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
    return 2;
  };
  const std::string& format = settings.exportFormat;
  if (format.empty()) return usage("--output and --force go with --export=FORMAT (see --help)");
  const Writer* writer = nullptr;
  for (const Writer& w : kWriters)
    if (w.name == format) writer = &w;
  if (!writer) return usage("--export: no such format \"" + format + "\"");
  if (settings.output.empty()) return usage("--export needs --output=PATH");
  Place place;
  if (std::string e = Locate(settings.output, settings.dir.empty() ? "." : settings.dir, place); !e.empty())
    return usage(e);
  // One file for an issue's PDF or EPUB; a folder for HTML and for a set
  // of books (one PDF or EPUB per book).
  const bool folder = writer->issueFolder || program == Program::Books;
  if (place.exists && !settings.force) return usage(place.final + " exists; give --force to replace it");
  if (place.exists && place.existsAsFolder != folder)
    return usage(place.final + (folder ? " is not a folder" : " is a folder") + "; not replaced");
  if (place.exists && folder && !IsEarlierExport(place.final))
    return usage(place.final + " is a folder this export did not make; not replaced");
  if (!settings.data) return usage("no data location open (the host start opens it)");

  std::string temp = place.parent + "/." + place.base + ".part-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  if (folder) {
    if (!mkdtemp(name.data())) {
      std::fprintf(stderr, "%s: %s: %s\n", programName.c_str(), place.parent.c_str(), std::strerror(errno));
      return 1;
    }
    temp = name.data();
    chmod(temp.c_str(), 0755);
  } else {
    int fd = mkstemp(name.data());
    if (fd < 0) {
      std::fprintf(stderr, "%s: %s: %s\n", programName.c_str(), place.parent.c_str(), std::strerror(errno));
      return 1;
    }
    close(fd);
    temp = name.data();
    unlink(temp.c_str());  // the writers create it themselves, exclusively
  }

  Progress progress;
  Look look{Capitalised(programName)};
  std::string error;
  if (program == Program::Magazine) {
    error = writer->issue(LoadIssue(settings, progress, writer->tunes), look, temp);
  } else {
    BookSet books = LoadBooks(settings, progress);
    if (books.books.empty()) progress.Problem("no readable BOOK.* files in " + settings.dir);
    error = writer->books(books, look, temp);
  }
  if (error.empty() && folder) error = Stamp(temp, format);
  progress.Finish();
  if (error.empty()) error = Commit(temp, place);
  if (!error.empty()) {
    RemoveTree(temp);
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

}  // namespace exporter
