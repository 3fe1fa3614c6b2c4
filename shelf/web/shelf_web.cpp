// The web page's shelf (web/chooser.js): the store of the desktop's index
// in the page's memory file system, each of its containers one data set
// of the page (a demo, a set kept in the browser) by the page's own key,
// read with the programs' readers as the desktop reads a folder or an
// archive. The page gives the files, the stamps and the words; the answers
// are text the page splits: records end in \x1e, their fields in \x1f.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "shelf/read.h"
#include "shelf/sets.h"
#include "shelf/store.h"

namespace {

std::unique_ptr<shelf::Store> store;
std::string why;     // the last call's problem, one line ("": none)
std::string answer;  // what the last call gives the page, kept until the next

void Also(const std::string& line) { why += (why.empty() ? "" : "; ") + line; }

}  // namespace

extern "C" {

// Opens or makes the index at path (a copy the page keeps); 0: see ors_shelf_why.
EMSCRIPTEN_KEEPALIVE int ors_shelf_open(const char* path) {
  why.clear();
  store.reset();
  // The page keeps the file whole between calls: no journal file beside it to lose.
  store = shelf::Store::Open(path, "MEMORY", why);
  return store ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* ors_shelf_why() { return why.c_str(); }

// Every container the index holds with its stamp: "key\x1fstamp\x1e" each.
EMSCRIPTEN_KEEPALIVE const char* ors_shelf_stamps() {
  answer.clear();
  if (store)
    for (const auto& [key, known] : store->Containers()) answer += key + '\x1f' + known.stamp + '\x1e';
  return answer.c_str();
}

// Reads the data set at path (its folder, or its archive when archive is
// set) as the key's container with its stamp, replacing what the key had.
// The sets a program opens there by itself (the page's links reach no
// other): their number, -1 when the index cannot be written; why names
// what could not be read.
EMSCRIPTEN_KEEPALIVE int ors_shelf_read(const char* key, const char* stamp, const char* path, int archive) {
  why.clear();
  if (!store) return -1;
  shelf::Opened opened = shelf::OpenSets({path, archive != 0, stamp});
  for (const std::string& p : opened.problems) Also(p);
  struct Read {
    std::string kind;
    shelf::SetText text;
  };
  std::vector<Read> read;
  for (shelf::FoundSet& s : opened.sets) {
    if (s.location != path) continue;
    read.push_back({s.kind, s.kind == "magazine" ? shelf::ReadIssue(s.data) : shelf::ReadBooks(s.data)});
    s.data.reset();
    for (const std::string& p : read.back().text.problems) Also(p);
  }
  if (read.empty() && opened.problems.empty()) Also("it holds no magazine issue or books");
  std::vector<shelf::SetRows> rows;
  rows.reserve(read.size());
  for (const Read& r : read) rows.push_back({r.kind, key, &r.text});
  std::string failed;
  if (!store->Replace(key, {"page", stamp, stamp}, rows, failed)) {
    why = "the index cannot be written" + (failed.empty() ? std::string() : ": " + failed);
    return -1;
  }
  return static_cast<int>(rows.size());
}

// Forgets a container (a set deleted); 0 when the index cannot be written.
EMSCRIPTEN_KEEPALIVE int ors_shelf_drop(const char* key) { return store && store->Drop(key) ? 1 : 0; }

// The best hits for words: "key\x1fprogram\x1fentry\x1ftitle\x1fsnippet\x1e"
// each, the snippet's matches between \x01 and \x02. Null: see ors_shelf_why.
EMSCRIPTEN_KEEPALIVE const char* ors_shelf_search(const char* words, int limit) {
  why.clear();
  answer.clear();
  if (!store) {
    why = "no index";
    return nullptr;
  }
  std::string error;
  for (const shelf::ShelfHit& h : store->Search(words, static_cast<std::size_t>(limit > 0 ? limit : 1), &error))
    answer += h.location + '\x1f' + h.program + '\x1f' + h.entry + '\x1f' + h.title + '\x1f' + h.snippet + '\x1e';
  if (!error.empty()) {
    why = error;
    return nullptr;
  }
  return answer.c_str();
}

}  // extern "C"
