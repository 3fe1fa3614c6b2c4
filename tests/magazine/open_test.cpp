// veltmoor --open=ENTRY: the screen reached is the one a reader's own clicks
// reach (tab, row, View), with the same files written, and Esc goes back to
// the contents screen.
#include <gtest/gtest.h>

#include "magazine/magazine.h"
#include "open/open_entry.h"
#include "tests/magazine/fixture.h"

namespace {

using namespace magtest;

std::unique_ptr<Session> StartOpen(const Issue& issue, const std::string& entry,
                                   std::vector<std::string> hostArgs = {}) {
  platform::headless::Options o;
  o.dir = issue.dir();
  o.programName = "veltmoor";
  hostArgs.insert(hostArgs.begin(), {"--audio=none", "--open=" + entry});
  o.hostArgs = std::move(hostArgs);
  o.openEntry = opening::OpenArticle;
  auto s = std::make_unique<Session>(std::move(o), magazine::Main);
  s->WaitIdle();
  return s;
}

// An issue whose sections list articles by name; the articles' first line
// is their caption, so each viewer screen differs.
void WriteIssue(const Issue& issue) {
  std::vector<std::string> articles, cheats;
  for (int k = 1; k <= 16; ++k) {
    const std::string file = "ART" + std::to_string(k);
    // Titles in letter order: P for 13..16, so the P button lists from 13.
    const std::string title =
        (k >= 13 ? "Puzzle " : std::string(1, static_cast<char>('A' + k - 1)) + " story ") + std::to_string(k);
    articles.push_back(IndexLine(title, file));
    issue.WriteLines(file + ".TXT", {"Caption of " + file, "Text of article " + std::to_string(k) + "."});
  }
  cheats.push_back(IndexLine("Cheat codes", "BRICKCOD"));
  issue.WriteLines("BRICKCOD.TXT", {"Brick codes", "Hold the left key."});
  issue.WriteLines("ARTICLES.VMX", articles);
  issue.WriteLines("CHEATS.VMX", cheats);
}

struct OpenCase {
  const char* name;
  const char* entry;
  std::vector<std::string> hostArgs;
  // What the reader does on the contents screen instead.
  void (*byHand)(Session& s);
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

const OpenCase kCases[] = {
    {"FirstSection",
     "ART2",
     {},
     [](Session& s) {
       Click(s, ListRow(2));
       Click(s, kViewIcon);
     }},
    {"LowerCaseName",
     "art3",
     {},
     [](Session& s) {
       Click(s, ListRow(3));
       Click(s, kViewIcon);
     }},
    {"AnotherSection",
     "BRICKCOD",
     {},
     [](Session& s) {
       Click(s, TabPoint(3));
       Click(s, ListRow(1));
       Click(s, kViewIcon);
     }},
    {"BelowTheListsEnd",
     "ART15",
     {},
     [](Session& s) {
       s.Wheel(5);
       s.WaitIdle();
       Click(s, ListRow(10));
       Click(s, kViewIcon);
     }},
    {"BelowTheEndWithoutAWheel",
     "ART14",
     {"--wheel=no"},
     [](Session& s) {
       Click(s, LetterPoint('P'));
       Click(s, ListRow(8));
       Click(s, kViewIcon);
     }},
};

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

// What a session came to: the viewer, the files beside the issue, then
// the screen after Esc. One session runs at a time.
struct Reached {
  std::vector<uint8_t> viewer, contents;
  std::string terminal, marker;
  bool highlight = false;
};

Reached Finish(std::unique_ptr<Session> s, const Issue& issue) {
  Reached r;
  r.viewer = Screen(*s);
  r.terminal = s->Terminal();
  r.marker = issue.Read("VMRUN.INI");
  Key(*s, 27);
  r.contents = Screen(*s);
  r.highlight = AnyHighlight(*s);
  return r;
}

TEST_P(OpenTest, ReachesTheScreenTheReadersClicksReach) {
  const OpenCase& c = GetParam();
  Issue opened, clicked;
  WriteIssue(opened);
  WriteIssue(clicked);
  const Reached byOpen = Finish(StartOpen(opened, c.entry, c.hostArgs), opened);
  auto session = Start(clicked, c.hostArgs);
  const std::vector<uint8_t> first = Screen(*session);
  c.byHand(*session);
  const Reached byHand = Finish(std::move(session), clicked);
  EXPECT_NE(byHand.viewer, first);  // the clicks went somewhere
  EXPECT_EQ(byOpen.viewer, byHand.viewer);
  EXPECT_EQ(byOpen.terminal, byHand.terminal);
  EXPECT_EQ(byOpen.marker, byHand.marker);
  // Back to the contents screen, the row still chosen.
  EXPECT_EQ(byOpen.contents, byHand.contents);
  EXPECT_TRUE(byOpen.highlight);
}

INSTANTIATE_TEST_SUITE_P(Entries, OpenTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OpenMissingTest, AnEntryThatIsNotThereIsOneLineAndTheNormalStart) {
  Issue opened, plain;
  WriteIssue(opened);
  WriteIssue(plain);
  opened.Remove("ART5.TXT");
  plain.Remove("ART5.TXT");
  const std::vector<uint8_t> normal = Screen(*Start(plain));
  for (const char* entry : {"NOSUCH", "ART5"}) {
    auto byOpen = StartOpen(opened, entry);
    EXPECT_EQ(Screen(*byOpen), normal) << entry;
    const std::string told = byOpen->Terminal();
    EXPECT_NE(told.find(std::string("--open=") + entry + ": "), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
}

}  // namespace
