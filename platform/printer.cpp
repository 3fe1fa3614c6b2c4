// Printer sinks: where the bytes sent to LPT1 and PRN end up on the host.
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "platform/dos.h"
#include "platform/module.h"
#include "platform/pdf_module.h"

extern char** environ;

// Cairo's toy font cache and fontconfig's configuration live until the
// process ends and show up as leaks in sanitizer builds; they are not ours.
#if defined(__SANITIZE_ADDRESS__)
#define ORS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORS_LEAK_CHECKED 1
#endif
#endif
#ifdef ORS_LEAK_CHECKED
// What the system's own libraries keep until exit: the font configuration
// (PDF prints) and the desktop bus (the window's input methods).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

namespace platform {

namespace {

constexpr int kFault = err::DeviceWriteFault;

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A new job file <dir>/<program>-YYYYMMDD-HHMMSS[-N].<ext>, created
// exclusively so an earlier job is never overwritten.
int CreateJobFile(const std::string& dir, const std::string& program, const char* ext, std::string& path) {
  if (!MakeFolders(dir)) return -1;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = dir + (dir.back() == '/' ? "" : "/") + program + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    path = base + (n > 1 ? "-" + std::to_string(n) : "") + "." + ext;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

// --- none: no printer attached ---------------------------------------------------
class NoneSink : public PrinterSink {
 public:
  int Begin() override { return 0; }
  int Write(std::string_view) override { return kFault; }
  int End(std::string& path) override {
    path.clear();
    return 0;
  }
};

// --- file:PATH: the bytes exactly as sent, appended ------------------------------------
class FileSink : public PrinterSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  ~FileSink() override {
    if (fd_ >= 0) close(fd_);
  }
  int Begin() override {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    return fd_ < 0 ? kFault : 0;
  }
  int Write(std::string_view bytes) override { return fd_ >= 0 && WriteAll(fd_, bytes) ? 0 : kFault; }
  int End(std::string& path) override {
    path.clear();
    int rc = fd_ >= 0 && close(fd_) == 0 ? 0 : kFault;
    fd_ = -1;
    return rc;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// --- text: one UTF-8 file per job --------------------------------------------------
class TextSink : public PrinterSink {
 public:
  TextSink(std::string dir, std::string program) : dir_(std::move(dir)), program_(std::move(program)) {}
  ~TextSink() override {
    if (fd_ >= 0) close(fd_);
  }
  int Begin() override {
    fd_ = CreateJobFile(dir_, program_, "txt", path_);
    return fd_ < 0 ? kFault : 0;
  }
  int Write(std::string_view bytes) override {
    return fd_ >= 0 && WriteAll(fd_, Cp437ToUtf8(bytes)) ? 0 : kFault;
  }
  int End(std::string& path) override {
    path = path_;
    int rc = fd_ >= 0 && close(fd_) == 0 ? 0 : kFault;
    fd_ = -1;
    return rc;
  }

 private:
  std::string dir_, program_, path_;
  int fd_ = -1;
};

// Pages of 66 lines of up to 80 columns, as a continuous-form printer lays
// out what it is sent: LF advances, CR returns to column 1, FF ejects, TAB
// goes to the next multiple of 8, longer lines wrap. Other control bytes
// are printer commands and print nothing.
std::vector<std::vector<std::u32string>> LayOut(std::string_view bytes) {
  constexpr size_t kColumns = 80, kLines = 66;
  std::vector<std::vector<std::u32string>> pages(1);
  std::u32string line;
  size_t column = 0;
  auto newLine = [&] {
    pages.back().push_back(line);
    line.clear();
    column = 0;
    if (pages.back().size() == kLines) pages.emplace_back();
  };
  auto put = [&](char32_t c) {
    if (column >= kColumns) newLine();
    if (line.size() <= column) line.resize(column + 1, U' ');
    // Overprinting after a CR: keep what is already inked unless it was blank.
    if (line[column] == U' ' || c != U' ') line[column] = c;
    ++column;
  };
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    if (b == '\n') {
      newLine();
    } else if (b == '\r') {
      column = 0;
    } else if (b == '\f') {
      if (!line.empty()) newLine();
      if (!pages.back().empty()) pages.emplace_back();
    } else if (b == '\t') {
      do put(U' ');
      while (column % 8 != 0 && column < kColumns);
    } else if (b >= 32) {
      put(Cp437ToUnicode(b));
    }
  }
  if (!line.empty()) newLine();
  // The line end after a job's final form feed leaves a sheet in the printer
  // that was never printed on: no page for it.
  auto blank = [](const std::vector<std::u32string>& page) {
    for (const auto& l : page)
      if (l.find_first_not_of(U' ') != std::u32string::npos) return false;
    return true;
  };
  while (pages.size() > 1 && blank(pages.back())) pages.pop_back();
  return pages;
}

std::string ToUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Letter where the locale's paper is, A4 elsewhere.
bool LetterPaper() {
  for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s = v;
    for (const char* region : {"_US", "_CA", "_MX", "_PH", "_CL", "_CO", "_VE"})
      if (s.find(region) != std::string::npos) return true;
    return false;
  }
  return false;
}

bool WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  int fd = *static_cast<int*>(closure);
  return WriteAll(fd, std::string_view(reinterpret_cast<const char*>(data), length));
}

// --- pdf: one PDF per job ----------------------------------------------------------
class PdfSink : public PrinterSink {
 public:
  PdfSink(std::string dir, std::string program) : dir_(std::move(dir)), program_(std::move(program)) {}
  ~PdfSink() override {
    if (fd_ >= 0) close(fd_);
  }
  int Begin() override {
    fd_ = CreateJobFile(dir_, program_, "pdf", path_);
    return fd_ < 0 ? kFault : 0;
  }
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int End(std::string& path) override {
    bool ok = Render();
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok) {
      unlink(path_.c_str());
      path.clear();
      return kFault;
    }
    path = path_;
    return 0;
  }

 private:
  bool Render() {
    const bool letter = LetterPaper();
    const double width = letter ? 612.0 : 595.276, height = letter ? 792.0 : 841.89;
    const double margin = 36.0;  // half an inch all round
    const double lineHeight = (height - 2 * margin) / 66.0;
    // DejaVu Sans Mono advances 0.602 em; 80 columns must fit the width.
    const double size = std::min((width - 2 * margin) / (80 * 0.602), lineHeight / 1.1);
    // Drawn by the pdf module (cairo), opened at the first job.
    std::string why;
    const auto* table = module::LoadTable<pdf::Table>("pdf", why);
    if (!table || table->version != pdf::kVersion) return false;
    std::vector<std::string> text;
    std::vector<size_t> perPage;
    for (const auto& page : LayOut(bytes_)) {
      perPage.push_back(page.size());
      for (const auto& line : page) text.push_back(ToUtf8(line));
    }
    std::vector<const char*> lines;
    for (const auto& t : text) lines.push_back(t.c_str());
    pdf::Job job;
    job.width = width;
    job.height = height;
    job.margin = margin;
    job.lineHeight = lineHeight;
    job.fontSize = size;
    job.font = "DejaVu Sans Mono";
    job.pageCount = perPage.size();
    job.linesPerPage = perPage.data();
    job.lines = lines.data();
    job.write = WriteToFd;
    job.closure = &fd_;
    return table->render(job);
  }

  std::string dir_, program_, path_;
  std::string bytes_;
  int fd_ = -1;
};

// --- lp: the host spooler -------------------------------------------------------------
class LpSink : public PrinterSink {
 public:
  explicit LpSink(std::string program) : program_(std::move(program)) {}
  int Begin() override { return 0; }
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int End(std::string& path) override {
    path.clear();
    // The text goes through an unlinked temporary file on lp's standard
    // input: no shell, and no pipe that could stall or raise SIGPIPE.
    char name[] = "/tmp/ors-lp-XXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) return kFault;
    unlink(name);
    bool ok = WriteAll(fd, Cp437ToUtf8(bytes_)) && lseek(fd, 0, SEEK_SET) == 0;
    pid_t pid = -1;
    if (ok) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fd, 0);
      std::string title = program_;
      char* argv[] = {const_cast<char*>("lp"), const_cast<char*>("-t"), title.data(), nullptr};
      ok = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ) == 0;
      posix_spawn_file_actions_destroy(&actions);
    }
    close(fd);
    if (!ok) return kFault;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return kFault;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kFault;
  }

 private:
  std::string program_;
  std::string bytes_;
};

// Value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("$HOME/..." or absolute).
std::string XdgDocuments() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string file = (config && *config ? std::string(config) : HomeDir() + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = HomeDir() + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return HomeDir() + "/Documents";
}

}  // namespace

std::string DefaultPrintDir(const std::string& programName) { return XdgDocuments() + "/" + programName; }

std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view setting, const std::string& printDir,
                                             const std::string& programName) {
  std::string dir = printDir.empty() ? DefaultPrintDir(programName) : printDir;
  std::string program = programName.empty() ? "print" : programName;
  if (setting == "none") return std::make_unique<NoneSink>();
  if (setting == "text") return std::make_unique<TextSink>(dir, program);
  if (setting == "pdf" || setting.empty()) return std::make_unique<PdfSink>(dir, program);
  if (setting == "lp") return std::make_unique<LpSink>(program);
  if (setting.substr(0, 5) == "file:" && setting.size() > 5)
    return std::make_unique<FileSink>(std::string(setting.substr(5)));
  return nullptr;
}

}  // namespace platform
