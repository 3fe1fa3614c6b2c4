// orvane-shelf: every magazine issue and book set a reader owns on one
// shelf, searched in full text; with no arguments, the shelf window.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/file_services.h"
#include "platform/host/host_file.h"
#include "platform/terminal_text.h"
#include "shelf/index.h"
#include "shelf/sources.h"

// Parses the command line into one action, or none for the window, and carries it out over two
// stores: the saved list of sources and the index built from them. An add or remove edits and
// saves the list first, then the index follows it. Removing ends there; the other actions first
// rescan the listed sources, so that listing, searching and the window work on refreshed data.
// Results go to stdout and problems to stderr. The exit status is 2 for a command line or query
// that cannot be used, and 1 for a failure or a search without hits.
extern char** environ;

namespace {

// Handed to the index as the search's limit; the output does not say when it cut the list off.
constexpr std::size_t kMostHits = 50;

void Usage(FILE* to) {
  std::fputs(
      "Usage: orvane-shelf [--add PATH... | --remove PATH... | --list | --search WORDS... | --rescan] [--json]\n\n"
      "Keeps every magazine issue and set of books found under the paths added (folders, walked\n"
      "through; archives and disc images) on one shelf, and searches their text. With no\n"
      "arguments the shelf window opens.\n\n"
      "  --add PATH...      put folders, archives or disc images on the shelf and read them\n"
      "  --remove PATH...   take them off\n"
      "  --list             one line per data set: kind, title, location, entries\n"
      "  --search WORDS...  the articles and chapters that hold every word, best first;\n"
      "                     \"a phrase\" in quotes, word* for every word it begins\n"
      "  --rescan           read what changed since the last scan (every start does this too)\n"
      "  --json             one JSON object a line\n"
      "  --help             print this help and exit\n\n"
      "The list of sources is $XDG_CONFIG_HOME/orvane/shelf.sources; the index is a cache in\n"
      "$XDG_CACHE_HOME/orvane/ that may be deleted at any time.\n",
      to);
}

// Indent -1 keeps an object on one line, as --json promises. The replace handler matters because
// titles and paths may hold bytes that are not UTF-8: the default handler would throw on them,
// this one puts U+FFFD in their place.
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The marks of a snippet on a terminal: bold; elsewhere in brackets.
std::string Marked(const std::string& snippet, bool terminal) {
  std::string out;
  for (char c : snippet) {
    if (c == shelf::kMarkOpen)
      out += terminal ? "\033[1m" : "[";
    else if (c == shelf::kMarkClose)
      out += terminal ? "\033[0m" : "]";
    else
      out += c == '\n' || c == '\t' ? ' ' : c;
  }
  return out;
}

std::string Shown(const std::string& text) { return platform::VisibleControls(text); }

// On stderr, so that a pipe reading the list, the hits or the JSON gets nothing else.
void Tell(const std::string& line) { std::fprintf(stderr, "orvane-shelf: %s\n", Shown(line).c_str()); }

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Window, Add, Remove, List, Search, Rescan } mode = Mode::Window;
  bool json = false;
  std::vector<std::string> operands, hostArgs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto set = [&](Mode m) {
      // Window doubles as "no action named yet". Repeating the same action is allowed: --add A
      // --add B gathers both paths.
      if (mode != Mode::Window && mode != m) {
        std::fprintf(stderr, "orvane-shelf: %s cannot be combined with the other action\n", a.c_str());
        std::exit(2);
      }
      mode = m;
    };
    if (a == "--help") {
      Usage(stdout);
      return 0;
    }
    if (a == "--add") {
      set(Mode::Add);
    } else if (a == "--remove") {
      set(Mode::Remove);
    } else if (a == "--list") {
      set(Mode::List);
    } else if (a == "--search") {
      set(Mode::Search);
    } else if (a == "--rescan") {
      set(Mode::Rescan);
    } else if (a == "--json") {
      json = true;
    } else if (a == "--") {
      // Everything after -- is an operand, so a path that begins with two dashes can be named.
      // This uses up the arguments and ends the outer loop too.
      for (++i; i < argc; ++i) operands.emplace_back(argv[i]);
    } else if (a.compare(0, 2, "--") == 0 && mode == Mode::Window) {
      hostArgs.push_back(a);  // the window's host settings
    } else if (a.compare(0, 2, "--") == 0 && mode != Mode::Search) {
      // Not reached while searching: there an unknown word with leading dashes is taken as a
      // search word.
      std::fprintf(stderr, "orvane-shelf: unknown option %s\n", Shown(a).c_str());
      Usage(stderr);
      return 2;
    } else {
      operands.push_back(a);
    }
  }
  const bool wantsOperands = mode == Mode::Add || mode == Mode::Remove || mode == Mode::Search;
  // The first comparison catches both mistakes: an action that needs operands but has none (true
  // == true), and one that takes none but was given some (false == false).
  if (wantsOperands == operands.empty() || (mode == Mode::Window && !operands.empty())) {
    std::fprintf(stderr, "orvane-shelf: %s\n",
                 wantsOperands ? "name what to add, remove or search for" : "unexpected argument");
    Usage(stderr);
    return 2;
  }

  shelf::Environment env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    // Split at the first equals sign only, since a value may hold more: A=b=c gives A the value
    // b=c.
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  const std::string sourcesPath = shelf::SourcesPath(env), indexPath = shelf::IndexPath(env);
  std::string why;
  std::vector<std::string> sources;
  if (!shelf::LoadSources(sourcesPath, sources, why)) {
    Tell(why);
    return 1;
  }

  // The list changes first: a source is on the shelf as soon as it is named.
  if (mode == Mode::Add || mode == Mode::Remove) {
    // All operands are resolved before the list is touched, so one bad path leaves it as it was.
    std::vector<std::string> named;
    for (const std::string& p : operands) {
      std::string name = shelf::SourceName(p, why);
      if (name.empty()) {
        Tell(why);
        return 2;
      }
      // Only adding asks that the path exists; a folder since deleted can still be taken off the
      // shelf.
      if (mode == Mode::Add && access(name.c_str(), F_OK) != 0) {
        Tell(name + ": " + std::strerror(errno));
        return 1;
      }
      named.push_back(name);
    }
    // Edited as a copy and saved only when whole. Adding the same path twice enters it once;
    // removing it twice fails at the second, with nothing saved.
    std::vector<std::string> changed = sources;
    for (const std::string& n : named) {
      auto at = std::find(changed.begin(), changed.end(), n);
      if (mode == Mode::Add && at == changed.end()) changed.push_back(n);
      if (mode == Mode::Remove) {
        if (at == changed.end()) {
          Tell(n + " is not on the shelf");
          return 1;
        }
        changed.erase(at);
      }
    }
    if (changed != sources) {
      if (!platform::MakeFolders(sourcesPath.substr(0, sourcesPath.rfind('/'))) ||
          !shelf::SaveSources(sourcesPath, changed, why)) {
        Tell("the list of sources cannot be written: " + why);
        return 1;
      }
      sources = changed;
    }
  }

  if (!platform::MakeFolders(indexPath.substr(0, indexPath.rfind('/')))) {
    Tell(platform::ErrorText(indexPath + ": its folder cannot be made", errno));
    return 1;
  }
  auto index = shelf::Index::Open(indexPath, why);
  if (!index) {
    Tell("the index cannot be opened: " + why);
    return 1;
  }
  if (mode == Mode::Remove) {
    // DropSource compares names exactly, so the operand goes through SourceName again to match
    // what the list held. A container that a remaining source also covers goes too, and the next
    // rescan reads it back under that source.
    for (const std::string& p : operands) index->DropSource(shelf::SourceName(p, why));
    return 0;
  }

  // Every start brings the index up to date; unchanged sets are not read.
  int problems = 0;
  // Goes over the whole list, not just paths newly added, because Rescan drops containers it does
  // not meet under the sources given.
  const shelf::ScanReport report = index->Rescan(sources, [&problems](const std::string& line) {
    ++problems;
    Tell(line);
  });
  // Counts containers written in this scan: 20 leave the segments alone, 21 merge them.
  if (report.read > 20) index->Optimize();
  if (mode == Mode::Add || mode == Mode::Rescan) {
    if (!json)
      std::printf("%d read, %d unchanged, %d gone; %zu data sets on the shelf\n", report.read, report.unchanged,
                  report.dropped, index->Sets().size());
    // A problem does not undo the scan: what could be read is in the index, and only the status
    // tells.
    return problems ? 1 : 0;
  }

  if (mode == Mode::List) {
    for (const shelf::ShelfSet& s : index->Sets()) {
      if (json) {
        std::printf(
            "%s\n",
            Dump({{"kind", s.kind}, {"title", s.title}, {"location", s.location}, {"entries", s.entries}}).c_str());
      } else {
        const char* unit = s.kind == "magazine" ? (s.entries == 1 ? "article" : "articles")
                                                : (s.entries == 1 ? "chapter" : "chapters");
        std::printf("%s\t%s\t%s\t%d %s\n", s.kind.c_str(), Shown(s.title).c_str(), Shown(s.location).c_str(), s.entries,
                    unit);
      }
    }
    return 0;
  }

  if (mode == Mode::Search) {
    std::string words;
    // The shell has already taken its own quotes off, so a phrase needs a second pair: '"blue
    // sky"' arrives as a phrase, "blue sky" as two separate words.
    for (const std::string& o : operands) words += (words.empty() ? "" : " ") + o;
    std::string error;
    const std::vector<shelf::ShelfHit> hits = index->Search(words, kMostHits, &error);
    if (!error.empty()) {
      Tell("cannot search for " + words + ": " + error);
      return 2;
    }
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    for (const shelf::ShelfHit& h : hits) {
      if (json)
        std::printf("%s\n", Dump({{"location", h.location},
                                  {"program", h.program},
                                  {"entry", h.entry},
                                  {"title", h.title},
                                  {"snippet", h.snippet}})
                                .c_str());
      else
        std::printf("%s\t%s\t%s\t%s\t%s\n", Shown(h.location).c_str(), h.program.c_str(), Shown(h.entry).c_str(),
                    Shown(h.title).c_str(), Shown(Marked(h.snippet, terminal)).c_str());
    }
    return hits.empty() ? 1 : 0;
  }

  // Holds only a reference, so index has to live until the window returns.
  shelf::IndexSource source(*index);
  return shelf::RunShelfWindow(source, hostArgs);
}
