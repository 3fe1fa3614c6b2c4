// The shelf's figures beside what a user has without it (grep -ril over the
// same files unpacked): a generated shelf of 1,000 issues (100 of them in
// ten ZIPs) and 200 book sets, made from the demo generators' texts with
// words varied per set; scanned and indexed on one core, rescanned
// unchanged, queried with snippets, and the index's size beside the text.
//
//   bench_shelf [ISSUES BOOK_SETS]   (default 1000 200)
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shelf/index.h"
#include "tools/archive/archive_writer.h"
#include "tools/demoissue/issue.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generates the data, then measures it in a fixed order in one run of main. Words supplies a fixed
// vocabulary, Vary mixes it into the demo texts, and Write puts the results under a temporary
// folder that holds the shelf and an unpacked copy of the zipped issues. The same index object is
// then filled, rescanned and queried, GrepMs times the baseline over the plain files, and the
// index is closed before its file is measured. Ms and Median turn the clock readings into the
// printed figures. Generators are seeded by constants or set numbers, so a set's text does not
// depend on the sets made before it.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Words of a made-up language, drawn with Zipf's law as words of a real
// text are: each set's text differs, and the index meets a real vocabulary.
class Words {
 public:
  // count must be above zero, since Draw reads the last weight. The fixed seed gives the same
  // vocabulary on each run; duplicate words are kept, so a word's number is its rank and not a
  // unique key.
  explicit Words(size_t count) {
    static const char* const kSyllables[] = {"ka", "lo",  "mir", "ven", "tha", "dro", "sel", "qui", "ban", "for",
                                             "ul", "esk", "ny",  "par", "tin", "gor", "wa",  "zel", "ob",  "rin"};
    std::mt19937 pick(7);
    while (words_.size() < count) {
      std::string w;
      // n runs down to 0 inclusive, so a word has two to four syllables.
      for (int n = 1 + static_cast<int>(pick() % 3); n >= 0; --n) w += kSyllables[pick() % 20];
      words_.push_back(w);
    }
    double total = 0;
    // Stores running totals of 1/rank, not the single weights: three words give 1, 1.5 and 1.83.
    // The ascending order is what lets Draw search by halves.
    for (size_t i = 0; i < count; ++i) weights_.push_back(total += 1.0 / static_cast<double>(i + 1));
  }
  // Picks a point below the last total and takes the first word whose running total reaches it.
  // With totals 1, 1.5 and 1.83, a point of 1.2 gives word 1, and word 0 gets more than half of
  // the draws.
  const std::string& Draw(std::mt19937& r) const {
    const double at = std::uniform_real_distribution<double>(0, weights_.back())(r);
    return words_[static_cast<size_t>(std::lower_bound(weights_.begin(), weights_.end(), at) - weights_.begin())];
  }
  // Word of rank i, 0 being the most frequent; i is not checked against the count.
  const std::string& At(size_t i) const { return words_[i]; }

 private:
  std::vector<std::string> words_;
  std::vector<double> weights_;
};

// Every third word of the text lines (not the first, the caption, nor
// markers) replaced by a drawn one, within the line's 70 columns.
std::string Vary(const std::string& text, const Words& words, std::mt19937& r) {
  std::string out, line;
  size_t lineNo = 0;
  auto flush = [&] {
    std::string varied;
    size_t word = 0;
    for (size_t i = 0; i < line.size();) {
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      std::string w = line.substr(i, end - i);
      // Only words that begin with a letter are counted, so in "the old - gate stood" it is "gate"
      // that changes. The cast keeps bytes above 127 from reaching isalpha as negative values.
      if (lineNo > 0 && !w.empty() && std::isalpha(static_cast<unsigned char>(w[0])) && ++word % 3 == 0)
        w = words.Draw(r);
      // An empty w comes from a run of spaces and adds one space, which keeps gaps inside a line;
      // at the start of a line varied is still empty, so indentation is dropped.
      varied += (varied.empty() ? "" : " ") + w;
      i = end + 1;
    }
    // Drawn words may be longer than those they replace; the cut can fall inside a word.
    if (varied.size() > 70) varied.resize(70);
    out += varied + "\r\n";
    line.clear();
    ++lineNo;
  };
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      flush();
    } else {
      line += c;
    }
  }
  return out;
}

// Binary mode keeps the CR LF pairs as given, and the temporary stream is closed when the
// statement ends, so the file is complete for whoever reads it next.
void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// dir must exist: this form of the iterator throws otherwise.
uint64_t FolderBytes(const fs::path& dir) {
  uint64_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

// Sorts its own copy. An even count gives the upper of the two middle values, an empty list 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// grep -ril WORD over the unpacked files, as a user searches today.
double GrepMs(const std::vector<std::string>& dirs, const std::string& word) {
  // Text still buffered would be copied by fork and written a second time when the child reopens
  // stdout.
  std::fflush(stdout);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> args = {"grep", "-ril", word};
    args.insert(args.end(), dirs.begin(), dirs.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // argv points into the strings of args, which must stay unchanged until execvp.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execvp("grep", argv.data());
    // _exit skips the exit handlers and buffers the child inherited from the benchmark.
    _exit(127);
  }
  int status = 0;
  // The time covers fork, start and search. The status is not looked at, as grep also reports a
  // word found nowhere through it.
  waitpid(pid, &status, 0);
  return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  // Both numbers are needed; a single argument leaves the two defaults in place.
  const int issues = argc > 2 ? std::atoi(argv[1]) : 1000, bookSets = argc > 2 ? std::atoi(argv[2]) : 200;
  // One core, as taskset -c 0 gives.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  // Child processes inherit the mask, so grep runs on the same single core.
  sched_setaffinity(0, sizeof one, &one);

  char pattern[] = "/tmp/bench-shelf-XXXXXX";
  const fs::path work = mkdtemp(pattern);
  const fs::path shelfDir = work / "shelf", unpacked = work / "unpacked";

  // --- The shelf ----------------------------------------------------------------------
  const auto g0 = Clock::now();
  const Words words(20000);
  demoissue::Files texts = demoissue::MakeTexts();
  std::vector<std::pair<std::string, std::string>> books;
  for (const auto& e : fs::directory_iterator(fs::path(ORS_SOURCE_DIR) / "demo/books")) {
    std::ifstream in(e.path(), std::ios::binary);
    books.emplace_back(e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
  constexpr int kPerZip = 10;
  // A tenth of the issues, at most 100: 1000 issues give 100 in ten packs, 250 give 25 in three,
  // the last holding five.
  const int zipped = std::min(100, issues / 10);
  std::vector<archivewriter::Entry> zip;
  for (int i = 0; i < issues; ++i) {
    std::mt19937 r(static_cast<uint32_t>(i));
    const bool inZip = i < zipped;
    const std::string folder = "issue" + std::to_string(i);
    // The files of a zipped issue go outside the shelf, where grep can read them but the scan does
    // not meet them twice.
    const fs::path dir = (inZip ? unpacked / ("pack" + std::to_string(i / kPerZip)) : shelfDir / "issues") / folder;
    for (const auto& [name, bytes] : texts) {
      std::string text(bytes.begin(), bytes.end());
      if (name == "VELTMOOR.CFG")
        text = "Veltmoor Issue " + std::to_string(i + 1) + " - " + words.At(static_cast<size_t>(i) % 97) + "\r\n";
      else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TXT") == 0 && name != "NEXT.TXT")
        text = Vary(text, words, r);
      Write(dir / name, text);
      if (inZip) zip.push_back({archivewriter::Entry::File, folder + "/" + name, text});
    }
    // Closes a pack at each tenth issue and at the last zipped one: with 25 zipped, after issues
    // 9, 19 and 24.
    if (inZip && (i % kPerZip == kPerZip - 1 || i + 1 == zipped)) {
      // Zipped issues come first and their files go elsewhere, so the shelf folder may not exist
      // yet.
      fs::create_directories(shelfDir);
      const std::string e =
          archivewriter::Write((shelfDir / ("pack" + std::to_string(i / kPerZip) + ".zip")).string(), "zip", zip);
      if (!e.empty()) {
        std::fprintf(stderr, "bench_shelf: %s\n", e.c_str());
        return 1;
      }
      zip.clear();
    }
  }
  for (int b = 0; b < bookSets; ++b) {
    // Seeds from 100000 up keep the book sets apart from the issues' seeds, which start at 0.
    std::mt19937 r(static_cast<uint32_t>(100000 + b));
    for (const auto& [name, bytes] : books) {
      // The title line stays: the set keeps its books' names.
      const size_t first = bytes.find('\n') + 1;
      Write(shelfDir / "books" / ("set" + std::to_string(b)) / name,
            bytes.substr(0, first) + Vary(bytes.substr(first), words, r));
    }
  }
  // Counts the zipped issues by their unpacked files and leaves the ZIPs out, so the total is the
  // text grep reads.
  const uint64_t fileBytes = FolderBytes(shelfDir / "issues") + FolderBytes(shelfDir / "books") + FolderBytes(unpacked);
  std::printf("shelf made in %.1f s: %d issues (%d in %d ZIPs), %d book sets, %.1f MB of files unpacked\n",
              Ms(Clock::now() - g0) / 1000, issues, zipped, (zipped + kPerZip - 1) / kPerZip, bookSets,
              static_cast<double>(fileBytes) / 1e6);

  // --- Scan and index, then the unchanged rescan -----------------------------------------
  const std::string db = (work / "shelf.sqlite").string();
  std::string why;
  auto index = shelf::Index::Open(db, why);
  if (!index) {
    std::fprintf(stderr, "bench_shelf: %s\n", why.c_str());
    return 1;
  }
  int problems = 0;
  const auto s0 = Clock::now();
  const shelf::ScanReport first = index->Rescan({shelfDir.string()}, [&](const std::string&) { ++problems; });
  // Inside the timed span, so its cost counts as part of indexing.
  index->Optimize();
  const double scanMs = Ms(Clock::now() - s0);
  const size_t sets = index->Sets().size();
  std::printf("scan and index on one core: %.1f s for %zu sets (%d containers read, %d problems)   (goal <= 60 s)\n",
              scanMs / 1000, sets, first.read, problems);

  std::vector<double> rescans;
  for (int k = 0; k < 5; ++k) {
    const auto t0 = Clock::now();
    const shelf::ScanReport again = index->Rescan({shelfDir.string()}, {});
    rescans.push_back(Ms(Clock::now() - t0));
    // Nothing changed on disk, so a count other than 0 means the timing included reading
    // containers again.
    if (again.read != 0) std::printf("   (the unchanged rescan read %d containers)\n", again.read);
  }
  std::printf("rescan of the unchanged shelf: %.0f ms median of 5   (goal <= 1000 ms)\n", Median(rescans));

  // --- Queries ---------------------------------------------------------------------------
  // A common word, rarer ones, a prefix, a phrase and a word nowhere.
  const std::vector<std::string> queries = {words.At(0),       words.At(40),     words.At(900),
                                            words.At(15000),   "brickfall",      "lant*",
                                            "\"level codes\"", "garden tending", "zzqqxxnothing"};
  std::vector<double> times;
  size_t hits = 0;
  // Eleven rounds of nine queries give 99 times; the median is the 50th in order.
  for (int round = 0; round < 11; ++round)
    for (const std::string& q : queries) {
      const auto t0 = Clock::now();
      hits += index->Search(q, 50).size();
      times.push_back(Ms(Clock::now() - t0));
    }
  std::printf("query with snippets (50 best hits): %.2f ms median, %.2f ms slowest of %zu   (goal <= 20 ms median)\n",
              Median(times), *std::max_element(times.begin(), times.end()), times.size());

  std::vector<double> greps;
  const std::vector<std::string> dirs = {(shelfDir / "issues").string(), (shelfDir / "books").string(),
                                         unpacked.string()};
  // With -l grep leaves a file at its first match, so the word found nowhere makes it read each
  // file to the end.
  for (const std::string& q : {words.At(40), std::string("brickfall"), std::string("zzqqxxnothing")})
    greps.push_back(GrepMs(dirs, q));
  std::printf("baseline grep -ril WORD over the same files unpacked: %.0f ms median of %zu words (cache warm)\n",
              Median(greps), greps.size());

  // --- Size ----------------------------------------------------------------------------------
  index.reset();  // checkpoints the log into the file
  const uint64_t dbBytes = fs::file_size(db);
  // Opened again because the text's size is asked of the index itself, after the file was measured
  // closed.
  index = shelf::Index::Open(db, why);
  const uint64_t text = index->TextBytes();
  std::printf("index %.1f MB for %.1f MB of text (%.1f MB of files): %.2fx the text   (goal <= 1.5x)\n",
              static_cast<double>(dbBytes) / 1e6, static_cast<double>(text) / 1e6, static_cast<double>(fileBytes) / 1e6,
              static_cast<double>(dbBytes) / static_cast<double>(text));
  std::printf("(%zu hits in all)\n", hits);
  // The database is closed before its folder is removed.
  index.reset();
  fs::remove_all(work);
  return 0;
}
