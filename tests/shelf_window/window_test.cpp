// The shelf window over a made-up index: the sets and hits on the screen,
// typing and searching, choosing and opening with Enter and double clicks,
// the commands it starts; and the host's start of a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "platform/input.h"
#include "shelf/window/layout.h"
#include "shelf/window/shelf_window.h"

namespace shelf::window {
// A command in a failure message as a terminal would show it.
inline void PrintTo(const Command& c, std::ostream* out) {
  *out << c.program;
  for (const auto& a : c.args) *out << " " << a;
}
}  // namespace shelf::window

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
namespace win = shelf::window;
using namespace shelf::window::layout;
using platform::headless::DumpScreenOnFailure;
using platform::headless::Options;
using platform::headless::Session;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random numbers in the name keep test processes that run side by side apart. The name
    // alone has to do this, because create_directories accepts a folder that is already there.
    path_ = fs::temp_directory_path() / ("shelf-window-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// An index of two sets and three hits; it records what was searched.
class FakeShelf : public shelf::ShelfSource {
 public:
  // Titles are UTF-8, as the index hands them out. The folders are not meant to exist, which is
  // why the commands expected below name them with --dir= and not as a plain argument.
  std::vector<shelf::ShelfSet> sets = {
      {"magazine", "Issue 7 - Caf\xC3\xA9 special", "/nowhere/issue7", 24},
      {"books", "The Garden Books", "/nowhere/books", 1},
  };
  // Bytes 1 and 2 enclose the matched word of a snippet. They take no column on the screen: in the
  // first hit "wall" is expected 16 pixels in, right after the two characters "a ".
  std::vector<shelf::ShelfHit> hits = {
      {"/nowhere/issue7", "veltmoor", "BRICKCOD", "Brick Code", "a \x01wall\x02 of bricks"},
      {"/nowhere/books", "leafmere", "001:3", "Chapter 3", "the garden \x01wall\x02 stood"},
      {"/nowhere/issue7", "veltmoor", "CAFE", "Caf\xC3\xA9", "its \x01wall\x02"},
  };

  std::vector<shelf::ShelfSet> Sets() override {
    if (broken) throw std::runtime_error("database disk image is malformed");
    return sets;
  }
  std::vector<shelf::ShelfHit> Search(const std::string& words, std::size_t limit) override {
    // The tests read searched under this lock too, so a search made on another thread cannot
    // change the vector while it is compared. A test that still holds the lock when it presses
    // Enter would block the search.
    std::lock_guard<std::mutex> hold(lock);
    if (broken) throw std::runtime_error("database disk image is malformed");
    searched.push_back(words);
    limits.push_back(limit);
    // Any query containing "nothing" is the way for a test to get an empty result, as "wall garden
    // nothing" does.
    if (words.find("nothing") != std::string::npos) return {};
    return hits;
  }

  bool broken = false;  // every question throws, as a damaged index does
  std::mutex lock;
  std::vector<std::string> searched;
  std::vector<std::size_t> limits;
};

// The commands the window started.
struct Launches {
  std::mutex lock;
  std::vector<win::Command> commands;
  std::string answer;  // what the launch says back (empty: started)

  // The function keeps a pointer to this object, so the object must stay in place and outlive it.
  // It reads answer at the call, so a test may still set answer after the window has started.
  win::Launch Function() {
    return [this](const win::Command& c) {
      std::lock_guard<std::mutex> hold(lock);
      commands.push_back(c);
      return answer;
    };
  }
  // Hands out a copy made under the lock, so a test can compare it without holding the lock.
  std::vector<win::Command> Taken() {
    std::lock_guard<std::mutex> hold(lock);
    return commands;
  }
};

// The order of the members matters. launch is made from launches, and session comes last so that
// it is destroyed first, while the shelf and the launch function its window uses still exist. The
// window's function captures this, so the object must not move.
struct ShelfSession {
  TempDir dir;
  FakeShelf shelf;
  Launches launches;
  win::Launch launch = launches.Function();
  std::unique_ptr<Session> session;

  explicit ShelfSession(std::vector<std::string> hostArgs = {}, std::vector<shelf::ShelfSet> sets = {},
                        bool broken = false) {
    // An empty list keeps the two sets of FakeShelf. Both this and broken are put in place before
    // the session is made, so that the window's first question already meets them.
    if (!sets.empty()) shelf.sets = std::move(sets);
    shelf.broken = broken;
    Options o;
    o.dir = dir.path();
    o.hostArgs = std::move(hostArgs);
    o.programName = "orvane-shelf";
    session = std::make_unique<Session>(o, [this] { win::Main(shelf, launch); });
  }
  Session& s() { return *session; }

  void Type(const std::string& text) { s().Type(text); }
  void Enter() {
    s().Key(keys::Enter);
    s().WaitIdle();
  }
  // No time is let pass between the two clicks; the window tells a double click from two single
  // ones by the time between them.
  void DoubleClick(int x, int y) {
    s().Click(x, y);
    s().Click(x, y);
  }
  // Reads one pixel near the right edge of the row. The texts on the right end 4 pixels before
  // kListX2, so no letter covers the spot and it shows the row's background.
  bool Chosen(int rowTop) const { return session->Pixel(kListX2 - 2, rowTop + 1) == kChosenColour; }
};

const win::Command kOpenBrickCode{"veltmoor", {"--ask-data", "--open=BRICKCOD", "--dir=/nowhere/issue7"}};

TEST(ShelfWindow, TheFirstScreenShowsTheSetsThroughTheCodePage) {
  ShelfSession w;
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  // Parks the pointer in the corner, away from the texts that are compared.
  w.s().MoveTo(630, 470);
  w.s().WaitIdle();
  EXPECT_TRUE(w.s().TextAt(kTextX, SetTextY(0), "Magazine", 0, 1, 8));
  // The UTF-8 pair C3 A9 of the title must arrive as the single byte 82, the same letter in code
  // page 437.
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(0), "Issue 7 - Caf\x82 special", 0, 1, 0));
  // The count is set flush right: 11 characters of 8 pixels that end 4 before kListX2 start 92
  // pixels left of it. The singular "1 chapter" below has 9 characters and starts 76 pixels left.
  EXPECT_TRUE(w.s().TextAt(kListX2 - 4 - 8 * 11, SetTextY(0), "24 articles", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kTextX, SetTextY(1), "Books", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(1), "The Garden Books", 0, 1, 0));
  EXPECT_TRUE(w.s().TextAt(kListX2 - 4 - 8 * 9, SetTextY(1), "1 chapter", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kSetsLabelY, "Sets on the shelf: 2", 0, 1, 0));
  EXPECT_EQ(w.s().Pixel(560, 15), 1) << "the title bar holds no clock, as in both programs";
  EXPECT_TRUE(w.launches.Taken().empty());
  std::lock_guard<std::mutex> hold(w.shelf.lock);
  EXPECT_TRUE(w.shelf.searched.empty()) << "typing alone searches nothing";
}

TEST(ShelfWindow, EnterSearchesChoosesTheFirstHitAndASecondEnterOpensIt) {
  ShelfSession w;
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  w.s().MoveTo(630, 470);
  w.Type("wallx");
  // Takes back the x, so that the search below shows the edited text is used and not the keys as
  // they came.
  w.s().Key(keys::Backspace);
  w.s().WaitIdle();
  EXPECT_TRUE(w.s().TextAt(kFieldTextX, kFieldTextY, "wall", 0, 1, 0));
  {
    // The block lets the lock go before Enter; Search takes the same lock and could not answer
    // otherwise.
    std::lock_guard<std::mutex> hold(w.shelf.lock);
    EXPECT_TRUE(w.shelf.searched.empty());
  }
  w.Enter();
  {
    std::lock_guard<std::mutex> hold(w.shelf.lock);
    EXPECT_EQ(w.shelf.searched, std::vector<std::string>{"wall"});
  }
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kHitsLabelY, "3 hits for \"wall\"", 0, 1, 0));
  // Title, where it is, the snippet with the matched word in its own colour.
  EXPECT_TRUE(w.s().TextAt(kTextX, HitTitleY(0), "Brick Code", 0, 1, 0));
  // "BRICKCOD - Veltmoor" is 8 + 3 + 8 = 19 characters, set flush right. The program name is shown
  // with a capital, though the hit carries it in lower case.
  EXPECT_TRUE(w.s().TextAt(kListX2 - 4 - 8 * 19, HitTitleY(0), "BRICKCOD - Veltmoor", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kSnippetX, HitSnippetY(0), "a ", 0, 1, 8));
  // The snippet is drawn in three pieces by their columns: "a " at 0, "wall" at 2 * 8 = 16 and the
  // rest at 6 * 8 = 48.
  EXPECT_TRUE(w.s().TextAt(kSnippetX + 16, HitSnippetY(0), "wall", 0, 1, kMarkColour));
  EXPECT_TRUE(w.s().TextAt(kSnippetX + 48, HitSnippetY(0), " of bricks", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kListX2 - 4 - 8 * 16, HitTitleY(1), "001:3 - Leafmere", 0, 1, 8));
  EXPECT_TRUE(w.s().TextAt(kTextX, HitTitleY(2), "Caf\x82", 0, 1, 0));
  EXPECT_TRUE(w.Chosen(HitRowTop(0)));
  EXPECT_FALSE(w.Chosen(HitRowTop(1)));
  EXPECT_TRUE(w.launches.Taken().empty()) << "the first Enter only searches";

  w.Enter();
  EXPECT_EQ(w.launches.Taken(), std::vector<win::Command>{kOpenBrickCode});
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, "Opened in Veltmoor: Brick Code (BRICKCOD)", 0, 1, 0));
  // Declared after w, so the lock is released before the session is taken down.
  std::lock_guard<std::mutex> hold(w.shelf.lock);
  EXPECT_EQ(w.shelf.searched.size(), 1u) << "the same words again open, not search";
}

TEST(ShelfWindow, NewWordsAfterASearchAreSearchedAtTheirEnter) {
  ShelfSession w;
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall");
  w.Enter();
  // Adds to the text in the field, which becomes "wall garden". The first hit is still chosen from
  // the search before, yet the changed words make Enter search instead of opening it.
  w.Type(" garden");
  w.Enter();
  EXPECT_TRUE(w.launches.Taken().empty());
  w.Type(" nothing");
  w.Enter();
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kHitsLabelY, "No hits for \"wall garden nothing\".", 0, 1, 0));
  EXPECT_FALSE(w.Chosen(HitRowTop(0)));
  w.Enter();  // nothing is chosen: Enter searches again, opens nothing
  EXPECT_TRUE(w.launches.Taken().empty());
  std::lock_guard<std::mutex> hold(w.shelf.lock);
  EXPECT_EQ(w.shelf.searched,
            (std::vector<std::string>{"wall", "wall garden", "wall garden nothing", "wall garden nothing"}));
}

TEST(ShelfWindow, EscEmptiesTheFieldAndTheWindowStays) {
  ShelfSession w;
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall");
  w.s().Key(keys::Esc);
  w.s().WaitIdle();
  EXPECT_FALSE(w.s().Ended());
  EXPECT_EQ(w.s().Pixel(kFieldTextX + 3, kFieldTextY + 3), 15) << "the field is empty again";
  // A search for "x" and not for "wallx" shows that Esc dropped the text itself and not just its
  // picture.
  w.Type("x");
  w.Enter();
  std::lock_guard<std::mutex> hold(w.shelf.lock);
  EXPECT_EQ(w.shelf.searched, std::vector<std::string>{"x"});
}

TEST(ShelfWindow, ATitleTooLongForItsRowAndALongLocationAreCutWithDots) {
  // 9 + 70 + 4 = 83 characters. The status line is expected to show three dots and the last 71 of
  // them, so "/nowhere/" and three of the d's are lost and "/end" stays readable.
  const std::string deep = "/nowhere/" + std::string(70, 'd') + "/end";
  ShelfSession w({}, {{"books", std::string(80, 'T'), deep, 2}});
  ASSERT_TRUE(w.s().WaitIdle());
  // One click chooses the set, which puts its location on the status line.
  w.s().Click(300, SetRowTop(0) + 4);
  w.s().MoveTo(630, 470);
  w.s().WaitIdle();
  // A location too long for the status line keeps its end.
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, "..." + deep.substr(deep.size() - 71), 0, 1, 0));
  // Up to the entries column: 51 columns, the last three of them dots.
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(0), std::string(48, 'T') + "...", 0, 1, 0));
  EXPECT_TRUE(w.s().TextAt(kListX2 - 4 - 8 * 10, SetTextY(0), "2 chapters", 0, 1, 8));
}

TEST(ShelfWindow, TypedCodePageLettersAreSearchedAsUtf8) {
  ShelfSession w;
  ASSERT_TRUE(w.s().WaitIdle());
  w.s().Key('c');
  w.s().Key('a');
  w.s().Key('f');
  w.s().Key(0x82);  // e acute
  w.s().WaitIdle();
  w.Enter();
  std::lock_guard<std::mutex> hold(w.shelf.lock);
  // The way back from the screen's code page: the key byte 82 must reach the index as the two
  // bytes C3 A9, or it would not match the UTF-8 text there.
  EXPECT_EQ(w.shelf.searched, std::vector<std::string>{"caf\xC3\xA9"});
}

TEST(ShelfWindow, ADoubleClickOnASetOpensItAndOneClickOnlyChoosesIt) {
  ShelfSession w;
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  const int booksY = SetRowTop(1) + 4;
  w.s().Click(300, booksY);
  EXPECT_TRUE(w.Chosen(SetRowTop(1)));
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, "/nowhere/books", 0, 1, 0)) << "where the chosen set is";
  EXPECT_TRUE(w.launches.Taken().empty());
  // A second click long after is another single click.
  w.s().RunFor(1000);
  w.s().Click(300, booksY);
  EXPECT_TRUE(w.launches.Taken().empty());
  // Lets the last single click grow old. Otherwise the first click of the pair could count as its
  // second half and open the set too early.
  w.s().RunFor(1000);
  w.DoubleClick(300, booksY);
  EXPECT_EQ(w.launches.Taken(), (std::vector<win::Command>{{"leafmere", {"--ask-data", "--dir=/nowhere/books"}}}));
  // Enter opens the chosen set too.
  w.s().Click(300, SetRowTop(0) + 4);
  EXPECT_TRUE(w.Chosen(SetRowTop(0)));
  EXPECT_FALSE(w.Chosen(SetRowTop(1)));
  w.Enter();
  // An ASSERT, because the next line reads element 1 and must not run on a shorter list.
  ASSERT_EQ(w.launches.Taken().size(), 2u);
  EXPECT_EQ(w.launches.Taken()[1], (win::Command{"veltmoor", {"--ask-data", "--dir=/nowhere/issue7"}}));
}

TEST(ShelfWindow, ADoubleClickOnAHitOpensItAtItsEntry) {
  ShelfSession w;
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall");
  w.Enter();
  w.DoubleClick(200, HitRowTop(1) + 15);
  // A hit adds --open= with its entry before the folder, which a set's command lacks; the program
  // is the one the hit names.
  EXPECT_EQ(w.launches.Taken(),
            (std::vector<win::Command>{{"leafmere", {"--ask-data", "--open=001:3", "--dir=/nowhere/books"}}}));
  EXPECT_TRUE(w.Chosen(HitRowTop(1)));
  EXPECT_FALSE(w.Chosen(HitRowTop(0)));
}

TEST(ShelfWindow, TheArrowKeysMoveTheChoice) {
  ShelfSession w;
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall");
  w.Enter();
  w.s().ExtendedKey(keys::Down);
  w.s().WaitIdle();
  w.s().ExtendedKey(keys::Down);
  w.s().WaitIdle();
  w.s().ExtendedKey(keys::Down);  // past the last: stays there
  w.s().WaitIdle();
  EXPECT_TRUE(w.Chosen(HitRowTop(2)));
  // Tells whether the third Down was really ignored. If the choice had been counted on past the
  // end, one Up would lead back to row 2 and not to row 1.
  w.s().ExtendedKey(keys::Up);
  w.s().WaitIdle();
  EXPECT_TRUE(w.Chosen(HitRowTop(1)));
  w.Enter();
  ASSERT_EQ(w.launches.Taken().size(), 1u);
  EXPECT_EQ(w.launches.Taken()[0].program, "leafmere");
}

// A shelf longer than its list: sets named by their number.
std::vector<shelf::ShelfSet> ManySets(int n) {
  // Title and location both carry the number, so the drawn "Set 10" and the started "/nowhere/10"
  // can be matched.
  std::vector<shelf::ShelfSet> sets;
  sets.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    sets.push_back({"magazine", "Set " + std::to_string(i), "/nowhere/" + std::to_string(i), 3});
  return sets;
}

TEST(ShelfWindow, ALongShelfScrollsWithTheWheelAndTheKeys) {
  ShelfSession w({}, ManySets(25));
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  // Puts the pointer over the list before the wheel turns.
  w.s().MoveTo(300, SetRowTop(5));
  w.s().Wheel(1);
  w.s().WaitIdle();
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(0), "Set 3", 0, 1, 0)) << "a notch scrolls three rows";
  // Ten notches would be 30 rows on from Set 3, but with 25 sets and ten rows in view the top can
  // go no further than Set 15, which leaves Set 24 in row 9.
  w.s().Wheel(10);
  w.s().WaitIdle();
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(9), "Set 24", 0, 1, 0)) << "the wheel stops at the last set";
  // 20 notches back are 60 rows, far more than there are, so this also tests the stop at the top.
  w.s().Wheel(-20);
  w.s().WaitIdle();
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(0), "Set 0", 0, 1, 0));
  // The keys move the choice and keep it in view.
  w.s().ExtendedKey(keys::PgDn);
  w.s().WaitIdle();
  w.s().ExtendedKey(keys::Down);
  w.s().WaitIdle();
  // The choice has passed the tenth row, so the list must have moved by just one: Set 1 is on top
  // and the chosen Set 10 is in the last row.
  EXPECT_TRUE(w.s().TextAt(kTitleX, SetTextY(9), "Set 10", 0, 1, 0));
  EXPECT_TRUE(w.Chosen(SetRowTop(9)));
  w.Enter();
  EXPECT_EQ(w.launches.Taken(), (std::vector<win::Command>{{"veltmoor", {"--ask-data", "--dir=/nowhere/10"}}}));
}

TEST(ShelfWindow, WithoutAMouseTheKeysSearchChooseAndOpen) {
  ShelfSession w({"--no-mouse"});
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall 42");  // digits and blanks are text here, no pointer steps or presses
  w.Enter();
  {
    std::lock_guard<std::mutex> hold(w.shelf.lock);
    EXPECT_EQ(w.shelf.searched, std::vector<std::string>{"wall 42"});
  }
  EXPECT_TRUE(w.Chosen(HitRowTop(0)));
  w.s().ExtendedKey(keys::Down);
  w.s().WaitIdle();
  EXPECT_TRUE(w.Chosen(HitRowTop(1)));
  w.Enter();
  EXPECT_EQ(w.launches.Taken(),
            (std::vector<win::Command>{{"leafmere", {"--ask-data", "--open=001:3", "--dir=/nowhere/books"}}}));
}

TEST(ShelfWindow, AProgramThatCannotStartIsSaidOnTheStatusLine) {
  ShelfSession w;
  DumpScreenOnFailure dump(w.s());
  // Any text but the empty one counts as a failed start, and the window is expected to show it
  // behind "Cannot start veltmoor: ".
  w.launches.answer = "No such file or directory";
  ASSERT_TRUE(w.s().WaitIdle());
  w.Type("wall");
  w.Enter();
  w.Enter();
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, "Cannot start veltmoor: No such file or directory", 0, 1, 0));
  EXPECT_FALSE(w.s().Ended()) << "the shelf stays";
}

TEST(ShelfWindow, AnIndexThatCannotAnswerIsSaidAndTheWindowGoesOn) {
  // The index fails from the start, so the window meets the exception first when it asks for the
  // sets and again in the search below. Neither may end it.
  ShelfSession w({}, {}, true);
  DumpScreenOnFailure dump(w.s());
  ASSERT_TRUE(w.s().WaitIdle());
  // The text after the colon is the what() of the exception FakeShelf throws.
  const std::string said = "The index cannot answer: database disk image is malformed";
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, said, 0, 1, 0));
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kSetsLabelY, "The shelf is empty", 0, 1, 0));
  w.Type("wall");
  w.Enter();
  EXPECT_FALSE(w.s().Ended());
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kStatusY, said, 0, 1, 0));
  EXPECT_TRUE(w.s().TextAt(kTextX - 2, kHitsLabelY, "No hits for \"wall\".", 0, 1, 0));
}

TEST(ShelfWindow, TheCloseBoxEndsIt) {
  ShelfSession w;
  ASSERT_TRUE(w.s().WaitIdle());
  w.s().Click(kX1 + 4, kY1 - 16);
  w.s().WaitIdle();
  // An ASSERT, so that the result is only asked for once the session has ended.
  ASSERT_TRUE(w.s().Ended());
  EXPECT_EQ(w.s().Result().status, 0);
}

// --- The commands ---------------------------------------------------------------------

struct CommandCase {
  const char* name;
  // The kind of a set ("magazine", "books") when entry is empty, else the program of a hit
  // ("veltmoor", "leafmere").
  std::string kindOrProgram;
  std::string location;  // "@": an existing folder
  std::string entry;     // empty: a set
  std::vector<std::string> args;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class ShelfCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ShelfCommand, OpensInTheRightProgramAtTheEntry) {
  const CommandCase& c = GetParam();
  TempDir dir;
  // Puts the test's folder in place of the first "@". The cases are built before the test makes
  // its folder, so they cannot hold its path; text without the mark, such as "-x", comes back
  // unchanged.
  auto fill = [&](std::string s) {
    if (size_t at = s.find('@'); at != std::string::npos) s.replace(at, 1, dir.path().string());
    return s;
  };
  const std::string location = fill(c.location);
  win::Command got = c.entry.empty() ? win::CommandFor(shelf::ShelfSet{c.kindOrProgram, "T", location, 1})
                                     : win::CommandFor(shelf::ShelfHit{location, c.kindOrProgram, c.entry, "T", ""});
  std::vector<std::string> want;
  for (const auto& a : c.args) want.push_back(fill(a));
  // "books" and "leafmere" lead to leafmere; the other values used here, "magazine" and
  // "veltmoor", lead to veltmoor.
  EXPECT_EQ(got.program, c.kindOrProgram == "books" || c.kindOrProgram == "leafmere" ? "leafmere" : "veltmoor");
  EXPECT_EQ(got.args, want);
}

// A folder that exists is passed as a plain last argument. One that is gone, or a name shaped like
// a switch as "/CD" and "-x", goes behind --dir=, where it cannot be read as a switch.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfCommand,
    ::testing::Values(
        CommandCase{"MagazineFolderAsFirstArgument", "magazine", "@", "", {"--ask-data", "@"}},
        CommandCase{"BooksFolderAsFirstArgument", "books", "@", "", {"--ask-data", "@"}},
        CommandCase{"ArticleHit", "veltmoor", "@", "BRICKCOD", {"--ask-data", "--open=BRICKCOD", "@"}},
        CommandCase{"ChapterHit", "leafmere", "@", "001:3", {"--ask-data", "--open=001:3", "@"}},
        CommandCase{"GoneLocationNamedWithDir", "magazine", "@/gone", "", {"--ask-data", "--dir=@/gone"}},
        CommandCase{
            "SwitchShapedLocationNamedWithDir", "veltmoor", "/CD", "X", {"--ask-data", "--open=X", "--dir=/CD"}},
        CommandCase{"DashedLocationNamedWithDir", "books", "-x", "", {"--ask-data", "--dir=-x"}}),
    [](const ::testing::TestParamInfo<CommandCase>& p) { return std::string(p.param.name); });

// --- Starting a program on the host -------------------------------------------------------

// The children of this process (only those that ended but were not waited
// for, with zombiesOnly).
int Children(bool zombiesOnly) {
  int n = 0;
  DIR* d = opendir("/proc");
  while (dirent* e = readdir(d)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    // Entries of /proc that are no process give no line here, and neither does a process that went
    // away since the folder was read.
    if (!std::getline(stat, line)) continue;
    // The program name stands in brackets and may itself hold blanks or brackets, so reading
    // starts after the last one. From "42 (sh) Z 7 ..." the scan gets state Z and parent 7.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
        (!zombiesOnly || state == 'Z'))
      ++n;
  }
  closedir(d);
  return n;
}

TEST(StartProgram, ChildrenAreWaitedForAndTakeNoDescriptorOfTheShelf) {
  TempDir dir;
  const fs::path out = dir.path() / "fd";
  const int fd = open((dir.path() / "held").c_str(), O_CREAT | O_WRONLY, 0600);  // inheritable
  // Numbers 0 to 2 are the standard streams, which a child may have in its own right; only a
  // higher number can tell whether this file was passed on.
  ASSERT_GE(fd, 3);
  // The started shell looks for the number among its own descriptors and leaves its finding in a
  // file, which the test can read.
  const std::string script =
      "if [ -e /proc/self/fd/" + std::to_string(fd) + " ]; then echo open; else echo closed; fi > " + out.string();
  EXPECT_EQ(win::StartProgram({"sh", {"-c", script}}), "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(win::StartProgram({"true", {}}), "");
  // Until all have ended: one not waited for would stay, as a zombie.
  std::string seen;
  // Waits at most about 3 seconds (300 times 10 ms), while a child still runs or the script's
  // answer has not been read. Zombies are left out of the wait, since they have ended already and
  // are counted afterwards.
  for (int i = 0; i < 300 && (Children(false) > Children(true) || seen.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, seen);
  }
  close(fd);
  // A child is a zombie for a moment between its end and the wait for it. The pause lets that
  // moment pass, so one still found below was not waited for.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(seen, "closed");
  EXPECT_EQ(Children(true), 0);
  EXPECT_EQ(Children(false), 0);
}

TEST(StartProgram, AProgramThatIsNowhereIsOneLine) {
  const std::string why = win::StartProgram({"no-such-program-of-the-shelf", {}});
  // An empty answer means started, so a missing program has to come back as text. It must be a
  // single line because the window shows it on its status line.
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(why.find('\n'), std::string::npos);
}

}  // namespace
