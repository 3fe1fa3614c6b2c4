// The host's printer sinks: where the bytes the emulated printer port
// takes end up (--printer): a PDF or a text file per job in the print
// folder, the host spooler, a file or device, or nothing.
#include "platform/host/print_sinks.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/host/file_services.h"
#include "platform/host/host_file.h"
#include "platform/host/modules/module.h"
#include "platform/host/modules/pdf_table.h"
#include "platform/host/xdg.h"
#include "platform/machine.h"

extern char** environ;

namespace platform {

namespace {

constexpr int kFault = err::DeviceWriteFault;

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// --- none: no printer attached ---------------------------------------------------
class NoneSink : public PrinterSink {
 public:
  int Begin() override { return 0; }
  int Write(std::string_view) override {
    why = "the printer is set to none";
    return kFault;
  }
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
    // Without O_NONBLOCK a FIFO nobody reads would hold the program here.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) {
      why = errno == ENXIO ? path_ + ": nothing reads from it (printer not ready)" : Reason(path_, errno);
      return kFault;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
      why = path_ + ": neither a file nor a character device (printer not ready)";
      close(fd_);
      fd_ = -1;
      return kFault;
    }
    // A file takes what it is given; a device (a printer port, a terminal)
    // stays non-blocking and gets a time-out, as the printer BIOS had.
    device_ = S_ISCHR(st.st_mode);
    if (!device_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return 0;
  }
  int Write(std::string_view bytes) override {
    if (fd_ < 0) {
      why = Reason(path_, EBADF);
      return kFault;
    }
    if (!device_) {
      if (WriteAll(fd_, bytes)) return 0;
      why = Reason(path_, errno);
      return kFault;
    }
    // One DOS write (a line, as the programs print) gets the time-out as a
    // whole, however the device dribbles its room out.
    const auto deadline = std::chrono::steady_clock::now() + kDeviceTimeout;
    while (!bytes.empty()) {
      ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EAGAIN) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          why = path_ + ": the device took nothing for " + std::to_string(kDeviceTimeout.count()) +
                " s (printer not ready)";
          return kFault;
        }
        pollfd p{fd_, POLLOUT, 0};
        // A signal (SIGTERM, SIGINT) ends the wait: the program is about to end.
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno == EINTR) {
          why.clear();
          return kFault;
        }
        continue;
      }
      why = Reason(path_, n < 0 ? errno : EIO);
      return kFault;
    }
    return 0;
  }
  int End(std::string& path) override {
    path.clear();
    if (fd_ < 0) return 0;
    int rc = close(fd_);
    fd_ = -1;
    if (rc == 0) return 0;
    why = Reason(path_, errno);
    return kFault;
  }
  void Discard() override {
    // What reached a device or an appended file cannot be taken back.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  static constexpr std::chrono::seconds kDeviceTimeout{3};
  std::string path_;
  int fd_ = -1;
  bool device_ = false;
};

// --- text: one UTF-8 file per job --------------------------------------------------
class TextSink : public PrinterSink {
 public:
  TextSink(std::string dir, std::string program) : dir_(std::move(dir)), program_(std::move(program)) {}
  int Begin() override {
    if (file_.Open(dir_)) return 0;
    why = file_.why();
    return kFault;
  }
  int Write(std::string_view bytes) override {
    if (file_.Write(Cp437ToUtf8(bytes))) return 0;
    why = file_.why();
    return kFault;
  }
  int End(std::string& path) override {
    if (file_.Commit(StampedStem(program_), ".txt", path)) return 0;
    why = file_.why();
    return kFault;
  }
  void Discard() override { file_.Discard(); }

 private:
  std::string dir_, program_;
  HostFileWriter file_;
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

bool WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<HostFileWriter*>(closure)->Write(data, length);
}

// --- pdf: one PDF per job ----------------------------------------------------------
class PdfSink : public PrinterSink {
 public:
  PdfSink(std::string dir, std::string program) : dir_(std::move(dir)), program_(std::move(program)) {}
  int Begin() override {
    // The file is started at once, so that a folder that cannot take it
    // fails the job's first write rather than its end.
    if (file_.Open(dir_)) return 0;
    why = file_.why();
    return kFault;
  }
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int End(std::string& path) override {
    path.clear();
    std::string failure = Render();
    if (failure.empty() && file_.Commit(StampedStem(program_), ".pdf", path)) return 0;
    why = !file_.ok() ? file_.why() : !failure.empty() ? failure : file_.why();
    file_.Discard();
    return kFault;
  }
  void Discard() override { file_.Discard(); }

 private:
  // Empty when the whole document reached the file; else why not.
  std::string Render() {
    const bool letter = LetterPaper();
    const double width = letter ? 612.0 : 595.276, height = letter ? 792.0 : 841.89;
    const double margin = 36.0;  // half an inch all round
    const double lineHeight = (height - 2 * margin) / 66.0;
    // DejaVu Sans Mono advances 0.602 em; 80 columns must fit the width.
    const double size = std::min((width - 2 * margin) / (80 * 0.602), lineHeight / 1.1);
    // Drawn by the pdf module (cairo), opened at the first job.
    std::string missing;
    const auto* table = module::LoadTable<pdf::Table>("pdf", pdf::kVersion, missing);
    if (!table) return missing;
    std::vector<std::string> text;
    std::vector<size_t> perPage;
    for (const auto& page : LayOut(bytes_)) {
      perPage.push_back(page.size());
      for (const auto& line : page) text.push_back(Utf8(line));
    }
    std::vector<const char*> lines;
    lines.reserve(text.size());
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
    job.write = WriteToFile;
    job.closure = &file_;
    // The trailer is written when the module finishes the surface: only then is it a whole PDF.
    if (table->render(job) && file_.ok()) return {};
    return "the PDF could not be made";
  }

  std::string dir_, program_;
  std::string bytes_;
  HostFileWriter file_;
};

// Whether program can be started from PATH.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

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
    // The text goes through an unnamed temporary file on lp's standard
    // input: no shell, and no pipe that could stall or raise SIGPIPE.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp == '/' ? tmp : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      std::string name = dir + "/ors-lp-XXXXXX";
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) {
      why = Reason(dir, errno);
      return kFault;
    }
    bool ok = WriteAll(fd, Cp437ToUtf8(bytes_)) && lseek(fd, 0, SEEK_SET) == 0;
    if (!ok) why = Reason(dir, errno);
    pid_t pid = -1;
    if (ok) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fd, 0);
      std::string title = program_;
      char* argv[] = {const_cast<char*>("lp"), const_cast<char*>("-t"), title.data(), nullptr};
      int rc = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&actions);
      ok = rc == 0;
      if (!ok) why = rc == ENOENT ? "lp: not found on PATH" : Reason("lp", rc);
    }
    close(fd);
    if (!ok) return kFault;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        why = Reason("lp", errno);
        return kFault;
      }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    why = WIFEXITED(status) ? "lp: ended with status " + std::to_string(WEXITSTATUS(status))
                            : "lp: ended by signal " + std::to_string(WTERMSIG(status));
    return kFault;
  }

 private:
  std::string program_;
  std::string bytes_;
};

}  // namespace

std::string DefaultPrintDir(const std::string& programName) {
  return xdg::UserDir("DOCUMENTS", "Documents") + "/" + programName;
}

std::string DefaultPrintDir(const std::string& programName, const std::map<std::string, std::string>& environment) {
  return xdg::UserDir("DOCUMENTS", "Documents", environment) + "/" + programName;
}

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

void ConnectHostPrinter(Machine& m) {
  m.printer.connect = [&m] { return MakePrinterSink(m.settings.printer, m.settings.printDir, m.programName); };
}

std::string CheckPrinterSetting(std::string_view setting) {
  if (setting == "lp") return OnPath("lp") ? std::string() : "printer lp: lp is not found on PATH; printing will fail";
  if (setting.substr(0, 5) != "file:" || setting.size() <= 5) return {};
  std::string path(setting.substr(5));
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "printer " + std::string(setting) + ": the folder " + dir + " does not exist; printing will fail";
  return {};
}

}  // namespace platform
