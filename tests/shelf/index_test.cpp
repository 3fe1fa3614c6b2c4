// The shelf's index: what a scan finds in each kind of source, what a
// query finds, and what a rescan reads again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <fstream>

#include "platform/host/datalocation.h"
#include "shelf/index.h"
#include "tests/shelf/shelf_fixture.h"

namespace {

using namespace shelftest;

// Builds small sources in a temporary folder, scans them into a shelf::Index and checks the sets,
// hits and scan reports that come back. Each maker function writes one kind of source and returns
// its path, and SourceTest runs every row of kSources through a fresh index. The query tests only
// search an index built once per suite, while the rescan test changes files between scans and
// counts what was read again. Issue puts its word into the first of its two articles alone, so a
// search for that word gives one hit per issue. The last tests cover a damaged index file and the
// quoting of query words.
std::map<std::string, std::string> Issue(const std::string& identity, const std::string& word) {
  return IssueFiles(identity, {{"FIRST", "First article", {"First article", "", "Text about " + word + "."}},
                               {"SECOND", "Second article", {"Second article", "", "More text."}}});
}

struct Found {
  std::string kind, title, location;  // location relative to the test's folder
  int entries;
  bool operator==(const Found& o) const {
    return kind == o.kind && title == o.title && location == o.location && entries == o.entries;
  }
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Found. A failed
// comparison then shows readable sets in place of raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << f.kind << " '" << f.title << "' " << f.location << " " << f.entries;
}

// One row of the table: a maker and what a scan of its source must yield. The name becomes part of
// the test's name, so it has to be unique and made of letters, digits or underscores.
struct SourceCase {
  const char* name;
  // Makes the source below root; returns its path.
  fs::path (*make)(const fs::path& root);
  std::vector<Found> sets;  // in the order Sets lists them
  size_t problems;          // terminal lines of the scan
};

// The second issue lies one folder deeper, so the scan has to go down past the first level to find
// both.
fs::path FolderOfIssues(const fs::path& root) {
  WriteFiles(root / "drawer/issue1", Issue("Veltmoor Issue 1", "ferns"));
  WriteFiles(root / "drawer/more/issue2", Issue("Veltmoor Issue 2", "moss"));
  return root / "drawer";
}

// Two sets in one archive need two locations: the table expects the first at the archive's own
// path and the second with its folder added, issues.zip/two.
fs::path ZipWithTwoIssues(const fs::path& root) {
  std::vector<archivewriter::Entry> entries;
  AddEntries(entries, "one/", Issue("Veltmoor Issue 3", "ferns"));
  AddEntries(entries, "two/", Issue("Veltmoor Issue 4", "moss"));
  EXPECT_EQ(archivewriter::Write((root / "issues.zip").string(), "zip", entries), "");
  return root / "issues.zip";
}

// A magazine and a book share the image. Both are expected at the same location, cover.iso, and
// differ by kind.
fs::path DiscImage(const fs::path& root) {
  std::vector<archivewriter::Entry> entries;
  AddEntries(entries, "MAGS/ISSUE5/", Issue("Veltmoor Issue 5", "ferns"));
  AddEntries(entries, "BOOKS/", BookFile("001", "Pond Life", {{"Frogs", {"Spawn in spring."}}}));
  EXPECT_EQ(archivewriter::Write((root / "cover.iso").string(), "iso", entries), "");
  return root / "cover.iso";
}

fs::path BookSets(const fs::path& root) {
  // Two books in one folder make one set: the titles are joined as "Knots; Sails", and the entries
  // are the chapters of both, 2 + 1 = 3.
  auto two = BookFile("001", "Knots", {{"Bowline", {"A loop."}}, {"Hitch", {"Round a post."}}});
  two.merge(BookFile("002", "Sails", {{"Rigging", {"Ropes."}}}));
  WriteFiles(root / "books/set1", two);
  WriteFiles(root / "books/set2", BookFile("001", "Tides", {{"Spring", {"High water."}}}));
  return root / "books";
}

// A damaged archive among good data: one line, and the rest is found.
fs::path BrokenArchive(const fs::path& root) {
  fs::create_directories(root / "mixed");
  // The first four bytes are the true signature of a zip entry, so the file looks like an archive
  // until its contents are read. The temporary stream closes at the end of the statement, which
  // puts the bytes on disk before the scan.
  std::ofstream(root / "mixed/broken.zip", std::ios::binary) << "PK\x03\x04 this is not a zip at all";
  WriteFiles(root / "mixed/issue6", Issue("Veltmoor Issue 6", "ferns"));
  return root / "mixed";
}

// Names that leave the archive, beside an issue: refused in one line, the
// issue read.
fs::path HostileArchive(const fs::path& root) {
  std::vector<archivewriter::Entry> entries;
  AddEntries(entries, "", Issue("Veltmoor Issue 7", "ferns"));
  // Three bad entries, one climbing out with "..", one absolute and one a link to a file outside,
  // are together expected to give a single terminal line.
  entries.push_back({archivewriter::Entry::File, "../../escaped.txt", "x"});
  entries.push_back({archivewriter::Entry::File, "/etc/absolute.txt", "x"});
  entries.push_back({archivewriter::Entry::Symlink, "LINK.TXT", "", "/etc/passwd"});
  EXPECT_EQ(archivewriter::Write((root / "hostile.zip").string(), "zip", entries), "");
  return root / "hostile.zip";
}

// An archive that unpacks to more than a scan may: read only so far.
fs::path ArchiveBomb(const fs::path& root) {
  std::vector<archivewriter::Entry> entries;
  AddEntries(entries, "", Issue("Veltmoor Issue 8", "ferns"));
  archivewriter::Entry bomb{archivewriter::Entry::File, "ZEROS.BIN", ""};
  // The content is given as a count of zero bytes, 64 << 20 = 67108864, four times the 16 MB
  // budget SourceTest sets. Gzip shrinks such a run to very little, so the file on disk stays
  // small.
  bomb.zeros = uint64_t{64} << 20;
  entries.push_back(bomb);
  // The issue's files come before the run of zeros in the list. A tar is read from front to back,
  // so they are reached before the budget is spent.
  EXPECT_EQ(archivewriter::Write((root / "bomb.tar").string(), 0x30000 /* ustar */, 2 /* gzip */, entries), "");
  return root / "bomb.tar";
}

// A source without any sets is no error: neither a set nor a terminal line is expected.
fs::path EmptyFolder(const fs::path& root) {
  fs::create_directories(root / "empty");
  return root / "empty";
}

// Sets are compared in order, so a row must list them as Sets returns them. The last number is
// exact: the three sources with bad contents must give one line each, and the others none.
const SourceCase kSources[] = {
    {"FolderOfIssues",
     FolderOfIssues,
     {{"magazine", "Veltmoor Issue 1", "drawer/issue1", 2}, {"magazine", "Veltmoor Issue 2", "drawer/more/issue2", 2}},
     0},
    {"ZipWithTwoIssues",
     ZipWithTwoIssues,
     {{"magazine", "Veltmoor Issue 3", "issues.zip", 2}, {"magazine", "Veltmoor Issue 4", "issues.zip/two", 2}},
     0},
    {"DiscImage",
     DiscImage,
     {{"magazine", "Veltmoor Issue 5", "cover.iso", 2}, {"books", "Pond Life", "cover.iso", 1}},
     0},
    {"BookSets", BookSets, {{"books", "Knots; Sails", "books/set1", 3}, {"books", "Tides", "books/set2", 1}}, 0},
    {"BrokenArchive", BrokenArchive, {{"magazine", "Veltmoor Issue 6", "mixed/issue6", 2}}, 1},
    {"HostileArchive", HostileArchive, {{"magazine", "Veltmoor Issue 7", "hostile.zip", 2}}, 1},
    {"ArchiveBomb", ArchiveBomb, {{"magazine", "Veltmoor Issue 8", "bomb.tar", 2}}, 1},
    {"EmptyFolder", EmptyFolder, {}, 0},
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTest, ListsTheSetsItHolds) {
  const SourceCase& c = GetParam();
  TempDir dir;
  const fs::path source = c.make(dir.path());
  // Small enough that the bomb's 64 MB run past it.
  platform::SetArchiveBudget({uint64_t{16} << 20, 8000});
  std::string why;
  // The index file lies beside the source, not inside it, so the scan never meets its own
  // database.
  auto index = shelf::Index::Open((dir.path() / "index.sqlite").string(), why);
  ASSERT_TRUE(index) << why;
  std::vector<std::string> lines;
  index->Rescan({source.string()}, [&](const std::string& l) { lines.push_back(l); });
  // The budget is set for the whole process, so it is put back here for the tests that run after
  // this one.
  platform::SetArchiveBudget({});
  std::vector<Found> found;
  // The temporary folder's path differs from run to run; cutting it off lets the table hold fixed
  // locations such as drawer/issue1.
  for (const shelf::ShelfSet& s : index->Sets())
    found.push_back({s.kind, s.title, fs::path(s.location).lexically_relative(dir.path()).string(), s.entries});
  EXPECT_EQ(found, c.sets);
  EXPECT_EQ(lines.size(), c.problems) << (lines.empty() ? "" : lines.front());
}

// The row's name ends the test's name, as in Sources/SourceTest.ListsTheSetsItHolds/DiscImage, so
// one kind of source can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Sources, SourceTest, ::testing::ValuesIn(kSources),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Queries ------------------------------------------------------------------------

class QueryTest : public ::testing::Test {
 protected:
  // Runs once for the plain QueryTest suite and once more for the parameterized suite derived from
  // it. Both use the same static pointers, which is why they are filled here each time and freed
  // in TearDownTestSuite.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // "Caf\x82" is Café in the code page.
    WriteFiles(
        dir_->path() / "issue",
        IssueFiles("Veltmoor Issue 9",
                   {{"BRICKCOD", "Brick codes", {"Brick codes", "", "The mortar of every level is grey."}},
                    {"CAFE", "The cafe", {"The cafe", "", "We met at the Caf\x82 Lantern by the copper kettle."}},
                    {"OTHER", "Other news", {"Other news", "", "Kettle copper is a colour, not a metal."}}}));
    WriteFiles(dir_->path() / "books",
               BookFile("001", "Tea", {{"Leaves", {"Green leaves."}}, {"Brewing", {"Steep the oolong gently."}}}));
    std::string why;
    // release() hands ownership to the static pointer, so TearDownTestSuite has to delete it. If
    // Open fails the pointer is null and the next line ends the setup.
    index_ = shelf::Index::Open((dir_->path() / "index.sqlite").string(), why).release();
    ASSERT_TRUE(index_) << why;
    index_->Rescan({(dir_->path() / "issue").string(), (dir_->path() / "books").string()}, {});
  }
  static void TearDownTestSuite() {
    // The index goes before the folder, since its database file lies in there.
    delete index_;
    delete dir_;
  }
  // Static because the suite's setup has no test object to work on. The tests only search, so they
  // can share one index and run in any order.
  static TempDir* dir_;
  static shelf::Index* index_;
};
TempDir* QueryTest::dir_ = nullptr;
shelf::Index* QueryTest::index_ = nullptr;

// One query and the hits it must give. The order of entries counts, since it is compared as the
// ranking.
struct QueryCase {
  const char* name;
  const char* words;
  std::vector<std::string> entries;  // program:entry of the hits, best first
  const char* marked;                // a run the first snippet marks ("" none)
};

// The copper and kettle rows work as a pair: the quoted phrase finds only CAFE, where the words
// stand in that order, while the bare words find both articles. In "(mortar) -grey:" the minus
// excludes nothing, as BRICKCOD holds both words and is still found. A chapter's entry is itself
// in two parts, so leafmere:001:2 is program leafmere, entry 001:2, the second chapter of book
// 001.
const QueryCase kQueries[] = {
    {"WordInArticle", "mortar", {"veltmoor:BRICKCOD"}, "mortar"},
    {"WordInChapter", "oolong", {"leafmere:001:2"}, "oolong"},
    {"AccentedWordTypedPlain", "cafe lantern", {"veltmoor:CAFE"}, "Café"},
    {"Prefix", "lant*", {"veltmoor:CAFE"}, "Lantern"},
    {"Phrase", "\"copper kettle\"", {"veltmoor:CAFE"}, "copper kettle"},
    {"WordsInAnyOrder", "kettle copper", {"veltmoor:OTHER", "veltmoor:CAFE"}, "Kettle"},
    {"PunctuationIsNoSyntax", "(mortar) -grey:", {"veltmoor:BRICKCOD"}, "mortar"},
    {"NoHit", "zeppelin", {}, ""},
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from QueryTest.
class QueryCaseTest : public QueryTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryCaseTest, FindsTheEntriesBestFirst) {
  const QueryCase& c = GetParam();
  std::string error;
  const auto hits = index_->Search(c.words, 10, &error);
  EXPECT_EQ(error, "");
  std::vector<std::string> entries;
  entries.reserve(hits.size());
  for (const auto& h : hits) entries.push_back(h.program + ":" + h.entry);
  EXPECT_EQ(entries, c.entries);
  // The row without hits has no first snippet to look at; for it the empty list compared above is
  // the whole check.
  if (!hits.empty()) {
    // kMarkOpen is made a string first so that + joins text; a char added to a const char* would
    // move the pointer instead. The marks must enclose the whole run, so a phrase is marked as one
    // piece and a prefix query marks the full word, Lantern for lant*.
    EXPECT_NE(hits.front().snippet.find(std::string(1, shelf::kMarkOpen) + c.marked + shelf::kMarkClose),
              std::string::npos)
        << hits.front().snippet;
    EXPECT_EQ(hits.front().location,
              (dir_->path() / (hits.front().program == "veltmoor" ? "issue" : "books")).string());
  }
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryCaseTest, ::testing::ValuesIn(kQueries),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(QueryTest, HitsCarryTheEntrysTitle) {
  const auto hits = index_->Search("oolong", 10);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].title, "Brewing");
  // at(0) throws when there is no hit, which fails this test cleanly where [0] would read past the
  // end.
  EXPECT_EQ(index_->Search("mortar", 10).at(0).title, "Brick codes");
}

// --- Rescans --------------------------------------------------------------------------

TEST(RescanTest, ReadsOnlyWhatChangedAndDropsWhatWent) {
  TempDir dir;
  // The scanned folder is kept apart from the index file, so writing the database doesn't change
  // the source between rescans.
  const fs::path shelfDir = dir.path() / "shelf";
  WriteFiles(shelfDir / "a", Issue("Issue A", "alder"));
  WriteFiles(shelfDir / "b", Issue("Issue B", "birch"));
  std::vector<archivewriter::Entry> entries;
  AddEntries(entries, "", Issue("Issue C", "cedar"));
  ASSERT_EQ(archivewriter::Write((shelfDir / "c.zip").string(), "zip", entries), "");
  std::string why;
  auto index = shelf::Index::Open((dir.path() / "index.sqlite").string(), why);
  ASSERT_TRUE(index) << why;
  const std::vector<std::string> sources = {shelfDir.string()};

  shelf::ScanReport first = index->Rescan(sources, {});
  // The three sets are the folders a and b and the archive c.zip.
  EXPECT_EQ(first.read, 3);
  shelf::ScanReport again = index->Rescan(sources, {});
  EXPECT_EQ(again.read, 0);
  EXPECT_EQ(again.unchanged, 3);

  // One set changed, one gone, one new; the archive only touched.
  WriteFiles(shelfDir / "a", {{"FIRST.TXT", "First article\r\n\r\nNow about aspen.\r\n"}});
  fs::remove_all(shelfDir / "b");
  WriteFiles(shelfDir / "d", Issue("Issue D", "dogwood"));
  // A null time means now: the archive's timestamp moves while its bytes stay the same. It must
  // still count as unchanged, so a new timestamp alone is no reason to read it again.
  utime((shelfDir / "c.zip").c_str(), nullptr);
  shelf::ScanReport changed = index->Rescan(sources, {});
  // Read are a, whose text changed, and d, which is new; b is the one dropped and c.zip the one
  // unchanged.
  EXPECT_EQ(changed.read, 2);
  EXPECT_EQ(changed.dropped, 1);
  EXPECT_EQ(changed.unchanged, 1);
  EXPECT_EQ(index->Search("aspen", 5).size(), 1u);
  // The old text of a set must leave the index when the set is read again, or alder would still be
  // found beside aspen.
  EXPECT_TRUE(index->Search("alder", 5).empty());
  EXPECT_TRUE(index->Search("birch", 5).empty());
  EXPECT_EQ(index->Search("dogwood", 5).size(), 1u);
  EXPECT_EQ(index->Search("cedar", 5).size(), 1u);
  // What remains is a, c.zip and d.
  EXPECT_EQ(index->Sets().size(), 3u);

  // An archive whose bytes changed is read again.
  entries.clear();
  AddEntries(entries, "", Issue("Issue C", "cypress"));
  ASSERT_EQ(archivewriter::Write((shelfDir / "c.zip").string(), "zip", entries), "");
  // Only c.zip was rewritten, so a and d must not be read again.
  EXPECT_EQ(index->Rescan(sources, {}).read, 1);
  EXPECT_EQ(index->Search("cypress", 5).size(), 1u);

  // A source taken off takes its sets with it.
  index->DropSource(shelfDir.string());
  // No Rescan comes between, so DropSource itself has to remove both the sets and their searchable
  // text.
  EXPECT_TRUE(index->Sets().empty());
  EXPECT_TRUE(index->Search("cypress", 5).empty());
}

TEST(IndexFileTest, ABrokenCacheIsMadeAgain) {
  TempDir dir;
  const fs::path db = dir.path() / "index.sqlite";
  // A block of 4096 letters lacks the header that starts every SQLite database. Open must still
  // succeed, and the index it returns must take a scan and answer.
  std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
  WriteFiles(dir.path() / "issue", Issue("Issue E", "elm"));
  std::string why;
  auto index = shelf::Index::Open(db.string(), why);
  ASSERT_TRUE(index) << why;
  index->Rescan({(dir.path() / "issue").string()}, {});
  EXPECT_EQ(index->Search("elm", 5).size(), 1u);
}

TEST(MatchQueryTest, QuotesEveryTerm) {
  // Each bare word is quoted separately, so the words may stand anywhere in an entry; only a
  // phrase quoted by the user stays together.
  EXPECT_EQ(shelf::MatchQuery("brick code"), "\"brick\" \"code\"");
  // The star has to end up outside the quotes, because inside them it would be part of the text
  // and no longer ask for a prefix.
  EXPECT_EQ(shelf::MatchQuery("lant* \"copper kettle\""), "\"lant\"* \"copper kettle\"");
  // Quoted, NOT and OR are words to look for and not operators. Parentheses on their own hold no
  // word and vanish.
  EXPECT_EQ(shelf::MatchQuery("NOT OR ( )"), "\"NOT\" \"OR\"");
  // Input without a single word gives an empty string, not an empty pair of quotes.
  EXPECT_EQ(shelf::MatchQuery("  - * "), "");
}

}  // namespace
