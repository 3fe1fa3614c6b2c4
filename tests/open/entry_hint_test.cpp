// The entry hint on the demo issue and books: what is open, as the --open
// entry that reaches it. An entry opened is the entry told, the reader's own
// clicks tell the same, and a contents screen tells none.
#include <gtest/gtest.h>

#include "magazine/magazine.h"
#include "open/open_entry.h"
#include "platform/hints.h"
#include "tests/bookreader/leafmere_session.h"
#include "tests/demo_files.h"
#include "tests/magazine/fixture.h"

namespace {

using leaftest::BookDir;
using platform::headless::Options;
using platform::headless::Session;

// The demo's generator files in a folder of the test's own (BookDir: a
// temporary folder removed after), so nothing a run writes reaches demo/.
void CopyDemo(const BookDir& dir, const std::filesystem::path& folder, const char* list) {
  demofiles::Copy(folder, list, dir.path());
}

std::string Entry(Session& s) { return s.machine().hints.entry; }

std::unique_ptr<Session> StartMagazine(const BookDir& dir, const std::string& entry) {
  Options o;
  o.dir = dir.path();
  o.programName = "veltmoor";
  o.hostArgs = {"--audio=none"};
  if (!entry.empty()) o.hostArgs.push_back("--open=" + entry);
  o.openEntry = opening::OpenArticle;
  auto s = std::make_unique<Session>(std::move(o), magazine::Main);
  EXPECT_TRUE(s->WaitIdle());
  return s;
}

std::unique_ptr<Session> StartBooks(const BookDir& dir, const std::string& entry) {
  Options o;
  o.dir = dir.path();
  o.programName = "leafmere";
  if (!entry.empty()) o.hostArgs = {"--open=" + entry};
  o.openEntry = opening::OpenBook;
  auto s = std::make_unique<Session>(std::move(o), bookreader::Main);
  EXPECT_TRUE(s->WaitIdle());
  return s;
}

struct EntryCase {
  const char* name;
  const char* entry;
  const char* told;          // the entry hint once there
  bool longArticle = false;  // the viewer's box says it is cut at 2000 lines
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<EntryCase>& p) { return p.param.name; }

// Every section, the list's first and last rows and rows below its end.
const EntryCase kArticles[] = {
    {"ArticlesFirstRow", "AWORDFRO", "AWORDFRO"},
    {"ArticlesBelowTheListsEnd", "YEARINRE", "YEARINRE"},
    {"Reviews", "RBRICKFA", "RBRICKFA"},
    {"ReviewsLastRow", "RZEPHYRL", "RZEPHYRL"},
    {"CheatsLongArticle", "BRICKCOD", "BRICKCOD", true},
    {"GameTips", "TNETTLET", "TNETTLET"},
    {"LowerCase", "brickcod", "BRICKCOD", true},  // the name as its index line has it
};

class ArticleEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ArticleEntryTest, TheArticleOpenedIsTheEntryAndTheContentsScreenNone) {
  const EntryCase& c = GetParam();
  BookDir dir;
  CopyDemo(dir, demofiles::MagazineFolder(), ORS_DEMO_MAGAZINE_FILES);
  auto s = StartMagazine(dir, c.entry);
  EXPECT_EQ(s->Terminal().find("--open="), std::string::npos) << s->Terminal();
  EXPECT_EQ(Entry(*s), c.told);
  if (c.longArticle) {
    magtest::Key(*s, 27);  // the box's Ok: the article stays
    EXPECT_EQ(Entry(*s), c.told);
  }
  const uint64_t opened = s->machine().hints.entryGeneration;
  magtest::Key(*s, 27);
  EXPECT_EQ(Entry(*s), "");
  EXPECT_GT(s->machine().hints.entryGeneration, opened);
  // The same article again, by hand: the View button takes the row chosen.
  magtest::Click(*s, magtest::kViewIcon);
  EXPECT_EQ(Entry(*s), c.told);
}

INSTANTIATE_TEST_SUITE_P(Demo, ArticleEntryTest, ::testing::ValuesIn(kArticles), CaseName);

TEST(ArticleEntryByHand, TheClicksToAnArticleTellItsStemAndTheViewersButtonsGoBackToNone) {
  BookDir dir;
  CopyDemo(dir, demofiles::MagazineFolder(), ORS_DEMO_MAGAZINE_FILES);
  auto session = StartMagazine(dir, "");
  EXPECT_EQ(Entry(*session), "");
  EXPECT_EQ(session->machine().hints.entryGeneration, 0u);

  struct Step {
    const char* what;
    void (*clicks)(Session& s);
    const char* told;
  };
  const Step steps[] = {
      {"row 2 of Articles, View",
       [](Session& s) {
         magtest::Click(s, magtest::ListRow(2));
         magtest::Click(s, magtest::kViewIcon);
       },
       "BEHINDTH"},
      {"Go Back", [](Session& s) { magtest::Click(s, magtest::kGoBack); }, ""},
      {"row 3 of Cheats, View",
       [](Session& s) {
         magtest::Click(s, magtest::TabPoint(3));
         magtest::Click(s, magtest::ListRow(3));
         magtest::Click(s, magtest::kViewIcon);
       },
       "BRICKCOD"},
      {"the Ok of its box", [](Session& s) { magtest::Click(s, magtest::kMessageOk); }, "BRICKCOD"},
      {"the close box", [](Session& s) { magtest::Click(s, magtest::kViewerClose); }, ""},
  };
  for (const Step& step : steps) {
    step.clicks(*session);
    EXPECT_EQ(Entry(*session), step.told) << step.what;
  }
}

// Chapters on the list and below its end; a book alone names the chapter
// it shows.
const EntryCase kChapters[] = {
    {"FirstChapter", "001:1", "001:1"}, {"Chapter", "001:3", "001:3"},  {"BelowTheListsEnd", "001:24", "001:24"},
    {"AnotherBook", "002:5", "002:5"},  {"LastBook", "003:7", "003:7"}, {"BookAlone", "002", "002:1"},
};

class ChapterEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ChapterEntryTest, TheChapterShownIsTheEntryAndTheBookListNone) {
  const EntryCase& c = GetParam();
  BookDir dir;
  CopyDemo(dir, demofiles::BooksFolder(), ORS_DEMO_BOOKS_FILES);
  auto s = StartBooks(dir, c.entry);
  EXPECT_EQ(s->Terminal().find("--open="), std::string::npos) << s->Terminal();
  EXPECT_EQ(Entry(*s), c.told);
  // The Book tile: the book list, then the book chosen from it.
  leaftest::ClickTile(*s, leaftest::kBookX);
  ASSERT_TRUE(leaftest::SelectionUp(*s));
  EXPECT_EQ(Entry(*s), "");
}

INSTANTIATE_TEST_SUITE_P(Demo, ChapterEntryTest, ::testing::ValuesIn(kChapters), CaseName);

TEST(ChapterEntryByHand, TheBookChosenAndTheHeadingPressedTellTheirEntry) {
  BookDir dir;
  CopyDemo(dir, demofiles::BooksFolder(), ORS_DEMO_BOOKS_FILES);
  auto session = StartBooks(dir, "");
  ASSERT_TRUE(leaftest::SelectionUp(*session));
  EXPECT_EQ(Entry(*session), "");

  // The list is in title order: the almanac (001), the knots (003), the lighthouse (002).
  struct Step {
    const char* what;
    void (*clicks)(Session& s);
    const char* told;
  };
  const Step steps[] = {
      {"the second book", [](Session& s) { leaftest::Click(s, 300, leaftest::SelectionRowY(2)); }, "003:1"},
      {"its fourth heading", [](Session& s) { leaftest::ClickHeading(s, 4); }, "003:4"},
      {"the calculator over it", [](Session& s) { leaftest::ClickTile(s, leaftest::kCalcX); }, "003:4"},
      {"Esc closing it", [](Session& s) { leaftest::Tap(s, 27); }, "003:4"},
      {"the Book tile", [](Session& s) { leaftest::ClickTile(s, leaftest::kBookX); }, ""},
      {"the first book", [](Session& s) { leaftest::Click(s, 300, leaftest::SelectionRowY(1)); }, "001:1"},
      {"its heading 2", [](Session& s) { leaftest::ClickHeading(s, 2); }, "001:2"},
  };
  for (const Step& step : steps) {
    step.clicks(*session);
    EXPECT_EQ(Entry(*session), step.told) << step.what;
  }
}

// What --open could not be given is no entry; a scope gives back the one
// before it, however deep.
TEST(EntryScope, NamesOnlyWhatALinkCarriesAndGivesBackThePrevious) {
  BookDir dir;
  std::vector<std::string> seen;
  Options o;
  o.dir = dir.path();
  Session s(std::move(o), [&seen] {
    auto now = [&seen] { seen.push_back(platform::M().hints.entry); };
    {
      platform::host::EntryScope outer("BRICKCOD");
      now();
      {
        platform::host::EntryScope inner("CAF\x90");  // a code page 437 letter
        now();
        platform::host::SetEntryHint("001:3");
        now();
        platform::host::SetEntryHint("TAB\tX");
        now();
      }
      now();
    }
    now();
  });
  s.WaitIdle();
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(seen, (std::vector<std::string>{"BRICKCOD", "", "001:3", "", "BRICKCOD", ""}));
}

}  // namespace
