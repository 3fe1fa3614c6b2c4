// orvane-open, the desktop's one way in: looks into the folder, archive or
// disc image it is given and starts the program that reads what is there,
// asking when there is a choice and saying in a box when there is nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/choice.h"
#include "platform/host/file_services.h"
#include "platform/sdl/message_box.h"

namespace {

constexpr const char* kTitle = "Veltmoor and Leafmere";
// At most eight data sets get a button, which with Cancel makes nine. The question's text still
// counts every set found, and --print lists them all.
constexpr size_t kMostChoices = 8;

// The text goes to stderr before the box is tried, so a terminal has it whatever becomes of the
// box.
void Say(const std::string& text) {
  std::fprintf(stderr, "orvane-open: %s\n", text.c_str());
  platform::sdl::ShowMessageBox(kTitle, platform::sdl::WrapLines(text, 64), nullptr);
}

// An empty folder means the top of the location, so the kind stands alone; a sub-folder gives a
// label such as "Books: SHELF2".
std::string Label(const launcher::DataSet& set) {
  std::string kind = set.program == launcher::Program::Magazine ? "Magazine" : "Books";
  return set.folder.empty() ? kind : kind + ": " + set.folder;
}

// Counts every set in the inspection, also those past the button limit. Two issues and one set of
// books give "2 magazine issues and a set of books". The caller has at least two sets here, so the
// sentence has something to name.
std::string Choices(const launcher::Inspection& in) {
  size_t magazines = 0, books = 0;
  // The conditional yields the counter itself, not a copy, so += 1 lands in whichever of the two
  // was picked.
  for (const launcher::DataSet& s : in.found) (s.program == launcher::Program::Magazine ? magazines : books) += 1;
  auto count = [](size_t n, const char* one, const char* many) {
    return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
  };
  std::string what;
  if (magazines) what = count(magazines, "a magazine issue", "magazine issues");
  if (magazines && books) what += " and ";
  if (books) what += count(books, "a set of books", "sets of books");
  return in.location + " holds " + what + ". Which shall open?";
}

// Replaces this process with the chosen program, so it returns only when that failed, with 127,
// the status shells use for a command not found.
int Start(const launcher::Inspection& in, const launcher::DataSet& set) {
  const std::string program = platform::ProgramBeside(launcher::ProgramName(set.program));
  const std::string dir = "--dir=" + launcher::DataArgument(in, set);
  // The array holds bare pointers into program and dir, so both strings must stay alive and
  // unchanged until execvp. The closing nullptr is how execvp finds the end.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--ask-data"),
                             const_cast<char*>(dir.c_str()), nullptr};
  execvp(argv[0], argv.data());
  Say(std::string("Cannot start ") + launcher::ProgramName(set.program) + ": " + std::strerror(errno) + ".");
  return 127;
}

// The stream is a parameter because help that was asked for belongs on stdout, while help after a
// wrong argument goes to stderr.
void Usage(FILE* to) {
  std::fputs(
      "Usage: orvane-open [--print] [PATH]\n\n"
      "Starts the program that reads what PATH holds: veltmoor for a magazine issue (index\n"
      "files *.VMX and NEXT.TXT), leafmere for books (BOOK.* files). PATH is a folder, an\n"
      "archive or a disc image; without it the shelf opens (orvane-shelf). When PATH holds\n"
      "more than one, a box asks which; when it holds neither, a box says so.\n\n"
      "  --print    print the command for each choice instead of starting one\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n",
      to);
}

}  // namespace

// Exit status: 0 when done or cancelled, 1 when there is nothing to open or no box could ask, 2
// for wrong arguments, 127 when a program could not be started.
int main(int argc, char** argv) {
  bool print = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("orvane-open %s\n", ORS_BUILD_VERSION);
      return 0;
    }
    if (a == "--print") {
      print = true;
    } else if (a == "--" && i + 1 < argc && path.empty()) {
      // What follows "--" is taken as it is, so a path may itself begin with dashes. A "--" that
      // comes last or after a path falls through to the next branch and is refused.
      path = argv[++i];
    } else if (a.compare(0, 2, "--") == 0 || !path.empty()) {
      std::fprintf(stderr, "orvane-open: unexpected argument %s\n", a.c_str());
      Usage(stderr);
      return 2;
    } else {
      // Only a double dash marks an option: "-x" arrives here and counts as a path.
      path = a;
    }
  }
  // With no data named, the shelf: every set the reader keeps, and a search.
  if (path.empty()) {
    const std::string shelf = platform::ProgramBeside("orvane-shelf");
    if (print) {
      std::printf("orvane-shelf\n");
      return 0;
    }
    std::vector<char*> args = {const_cast<char*>(shelf.c_str()), nullptr};
    execvp(args[0], args.data());
    Say(std::string("Cannot start the shelf (orvane-shelf): ") + std::strerror(errno) + ".");
    return 127;
  }

  launcher::Inspection in = launcher::Inspect(path);
  // Tested before the empty list, so that a location that could not be read is not reported as one
  // that holds nothing.
  if (!in.error.empty()) {
    Say(in.error + ".");
    return 1;
  }
  if (in.found.empty()) {
    Say(in.location + " holds neither a magazine issue (index files *.VMX and NEXT.TXT) nor books (BOOK.* files).");
    return 1;
  }
  if (print) {
    // Each a line a shell runs as it is, whatever the names hold.
    for (const launcher::DataSet& s : in.found)
      std::printf("%s --ask-data %s\n", launcher::ProgramName(s.program),
                  launcher::ShellQuoted("--dir=" + launcher::DataArgument(in, s)).c_str());
    return 0;
  }
  if (in.found.size() == 1) return Start(in, in.found.front());

  std::vector<std::string> buttons;
  // Button i stands for found[i], and the answer is used as that index below, so the buttons must
  // keep the order of the list, with Cancel last.
  for (size_t i = 0; i < in.found.size() && i < kMostChoices; ++i) buttons.push_back(Label(in.found[i]));
  buttons.emplace_back("Cancel");
  int chosen = platform::sdl::AskWithButtons(kTitle, platform::sdl::WrapLines(Choices(in), 64), buttons);
  if (chosen == -2) {
    std::fprintf(stderr, "orvane-open: %s (no box could ask; orvane-open --print lists them)\n", Choices(in).c_str());
    return 1;
  }
  // With three sets there are four buttons, and Cancel is number 3: 3 + 1 equals 4. Cancel and the
  // remaining negative answers end quietly with status 0.
  if (chosen < 0 || chosen + 1 == static_cast<int>(buttons.size())) return 0;
  return Start(in, in.found[static_cast<size_t>(chosen)]);
}
