// The file chooser of the desktop, as a separate program we start without a
// shell; its standard output is the chosen path.
#include "platform/host/chooser.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/datalocation.h"

extern char** environ;

namespace platform {

namespace {

// One matching name is enough, so the scan stops there. A folder that cannot be opened counts as
// holding nothing, which lets ShouldAskForData bring up the chooser.
bool HoldsData(const std::string& dir, const std::string& programName) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (MarksProgramData(e->d_name, programName)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string FindOnPath(const std::string& tool, const std::map<std::string, std::string>& env) {
  auto it = env.find("PATH");
  std::string path = it == env.end() ? "/usr/local/bin:/usr/bin:/bin" : it->second;
  size_t i = 0;
  // The bound includes path.size() so that the last part is taken too. For "/usr/bin:/bin" (13
  // characters) the parts end at 8 and 13, and i goes 0, 9, 14, which ends the loop.
  while (i <= path.size()) {
    size_t colon = path.find(':', i);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(i, colon - i);
    i = colon + 1;
    if (dir.empty() || dir[0] != '/') continue;  // never the current folder
    std::string candidate = dir + "/" + tool;
    struct stat st;
    // access alone would also accept a folder, whose execute bit means search; hence the test for
    // a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Runs argv; returns its standard output, or fails on a non-zero status.
bool Run(const std::vector<std::string>& argv, std::string& out) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy at 1 does not inherit O_CLOEXEC and survives into the child, while the pipe's own two
  // descriptors close on exec.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never report the end of
  // the output.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past 64 KiB the output is still read but dropped, so a talkative child does not block on a
    // full pipe.
    if (out.size() < 65536) out.append(buf, static_cast<size_t>(n));
  }
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The folder is scanned last, only when both settings already call for asking.
bool ShouldAskForData(const HostSettings& s, const std::string& programName) {
  return s.askData && !s.dataNamed && !HoldsData(s.dir, programName);
}

// Only ASCII letters become a bracket pair: "*.7z" gives "*.7[zZ]".
std::string AnyCase(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (lower == upper)
      out += c;
    else
      out += std::string("[") + lower + upper + "]";
  }
  return out;
}

std::vector<FileFilter> ChooserFilters(const std::string& programName) {
  FileFilter data;
  data.name = programName == "leafmere" ? "Books" : programName.empty() ? "Magazine issue or books" : "Magazine issue";
  // An empty programName passes both tests and so gets both patterns.
  if (programName != "leafmere") data.patterns.push_back(AnyCase("*.vmx"));
  if (programName != "veltmoor") data.patterns.push_back(AnyCase("book.*"));
  for (const std::string& suffix : ArchiveSuffixes()) data.patterns.push_back(AnyCase("*" + suffix));
  return {data, FileFilter{"All files", {"*"}}};
}

ChooserResult AskForDataLocation(const std::string& programName, const std::string& title,
                                 const std::map<std::string, std::string>& env) {
  ChooserResult r;
  const std::string what = programName == "leafmere" ? "books (a BOOK file"
                           : programName.empty()     ? "magazine issue or books (an index or BOOK file"
                                                     : "magazine issue (its index file";
  const std::string prompt = title + ": choose the " + what + ", a folder or an archive)";
  const std::vector<FileFilter> filters = ChooserFilters(programName);
  r = AskPortal(prompt, env, filters);
  // A portal that answered settles the matter even with an empty path: a cancelled dialog must not
  // be followed by a second one.
  if (!r.tool.empty()) return r;
  std::vector<std::string> argv;
  if (std::string zenity = FindOnPath("zenity", env); !zenity.empty()) {
    r.tool = "zenity";
    argv = {zenity, "--file-selection", "--title=" + prompt};
    for (const FileFilter& f : filters) {
      // zenity wants a name, a bar, then the patterns separated by blanks.
      std::string arg = "--file-filter=" + f.name + " |";
      for (const std::string& p : f.patterns) arg += " " + p;
      argv.push_back(arg);
    }
  } else if (std::string kdialog = FindOnPath("kdialog", env); !kdialog.empty()) {
    r.tool = "kdialog";
    // KDE's filters match without regard to case already.
    std::string filter;
    if (programName != "leafmere") filter += "*.vmx *.VMX ";
    if (programName != "veltmoor") filter += "BOOK.* book.* ";
    for (const std::string& suffix : ArchiveSuffixes()) filter += "*" + suffix + " *" + UpperAscii(suffix) + " ";
    // Drops the trailing blank. The archive suffixes are added for every programName, so filter is
    // not empty here.
    filter.pop_back();
    argv = {kdialog, "--title", prompt, "--getopenfilename", ".", filter + "|" + filters.front().name};
  } else {
    return r;
  }
  std::string out;
  // A cancelled dialog ends with a non-zero status, so path stays empty while tool still names the
  // chooser.
  if (!Run(argv, out)) return r;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Only one absolute path is accepted; several lines or a relative name leave path empty.
  if (out.find('\n') == std::string::npos && !out.empty() && out[0] == '/') r.path = out;
  return r;
}

// "/mnt/BOOK.001" gives "/mnt", "/BOOK.001" gives "/" and a bare "BOOK.001" gives ".". A path that
// cannot be examined comes back unchanged, so the error appears when it is opened.
std::string DataLocationFromChoice(const std::string& chosen) {
  struct stat st;
  if (stat(chosen.c_str(), &st) != 0) return chosen;
  if (S_ISDIR(st.st_mode) || LooksLikeArchive(chosen)) return chosen;
  size_t slash = chosen.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : chosen.substr(0, slash);
}

}  // namespace platform
