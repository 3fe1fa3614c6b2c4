// orvane-shelf as a user runs it: the list of sources beside the settings
// file, the index in the cache folder, JSON lines, and a scan killed at any
// moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "shelf/index.h"
#include "tests/shelf/shelf_fixture.h"

// Runs the built orvane-shelf binary as a child process and judges it by its exit code, its
// captured output and the files it leaves. Each test has a temporary home of its own; Run goes
// through Spawn and Wait, and OutLines and Err then read what that child wrote. Spawn empties the
// capture files, so output must be looked at before the next command starts. The kill test also
// opens the index in its own process, through shelf::Index, to see what an interrupted scan has
// stored.
extern char** environ;

namespace {

using namespace shelftest;

class ShelfCli : public ::testing::Test {
 protected:
  fs::path Config() const { return home_.path() / "config"; }
  fs::path Cache() const { return home_.path() / "cache"; }
  fs::path Data() const { return home_.path() / "data"; }
  fs::path SourcesFile() const { return Config() / "orvane/shelf.sources"; }
  fs::path IndexFile() const { return Cache() / "orvane/shelf.sqlite"; }

  // Starts the program and returns at once, so that a test can signal it while it runs. The caller
  // must pass the pid to Wait, which collects the ended child.
  pid_t Spawn(const std::vector<std::string>& args) {
    // This list is the child's whole environment; nothing is inherited from the test. HOME and the
    // XDG folders all lie under home_, which points the program away from the settings and cache
    // of whoever runs the tests.
    std::vector<std::string> env = {"HOME=" + home_.path().string(), "XDG_CONFIG_HOME=" + Config().string(),
                                    "XDG_CACHE_HOME=" + Cache().string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv = {const_cast<char*>(ORS_SHELF)}, envp;
    // The arrays only borrow the characters of args and env, so both must stay alive and unchanged
    // until posix_spawn has returned. Each array has to end in a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (home_.path() / "out").string(), err = (home_.path() / "err").string();
    // The files are opened in the child as descriptors 1 and 2, leaving the test's own output
    // alone. O_TRUNC keeps a shorter output from ending in the rest of a longer earlier one.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, ORS_SHELF, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // A child ended by a signal gives 128 plus the signal's number, as in a shell: SIGKILL, 9, gives
  // 137. A crash therefore can't pass for exit code 0 or 1.
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Run(const std::vector<std::string>& args) { return Wait(Spawn(args)); }
  // A file that can't be opened reads as an empty string.
  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(home_.path() / "out"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string Err() const { return Read(home_.path() / "err"); }

  TempDir home_;
};

// Every body line holds the word, yet an article counts as one hit however often it matches: two
// articles give two hits, not 400.
std::map<std::string, std::string> Issue(const std::string& identity, const std::string& word, int articles = 2) {
  std::vector<Article> list;
  for (int i = 0; i < articles; ++i) {
    Article a{"ART" + std::to_string(i), "Article " + std::to_string(i), {"Article " + std::to_string(i), ""}};
    for (int l = 0; l < 200; ++l) a.lines.push_back("Line " + std::to_string(l) + " of the text about " + word + ".");
    list.push_back(a);
  }
  return IssueFiles(identity, list);
}

TEST_F(ShelfCli, AddListRemove) {
  WriteFiles(Data() / "one", Issue("Veltmoor Issue 1", "heron"));
  WriteFiles(Data() / "two", BookFile("001", "Birds", {{"Waders", {"The heron waits."}}}));
  ASSERT_EQ(Run({"--add", (Data() / "one").string(), (Data() / "two").string()}), 0) << Err();
  EXPECT_NE(Read(SourcesFile()).find((Data() / "one").string() + "\n" + (Data() / "two").string() + "\n"),
            std::string::npos);

  ASSERT_EQ(Run({"--list"}), 0) << Err();
  EXPECT_EQ(OutLines(), (std::vector<std::string>{
                            "magazine\tVeltmoor Issue 1\t" + (Data() / "one").string() + "\t2 articles",
                            "books\tBirds\t" + (Data() / "two").string() + "\t1 chapter",
                        }));

  // Named again, or relative to the working folder: the same source.
  ASSERT_EQ(Run({"--add", (Data() / "one/").string()}), 0) << Err();
  EXPECT_EQ(Read(SourcesFile()).find((Data() / "one").string() + "\n" + (Data() / "one").string()), std::string::npos);

  ASSERT_EQ(Run({"--remove", (Data() / "one").string()}), 0) << Err();
  ASSERT_EQ(Run({"--list"}), 0);
  EXPECT_EQ(OutLines().size(), 1u);
  EXPECT_EQ(Read(SourcesFile()).find((Data() / "one").string()), std::string::npos);

  // What is not there is not added; what is not on the shelf is not removed.
  EXPECT_EQ(Run({"--add", (Data() / "missing").string()}), 1);
  EXPECT_EQ(Run({"--remove", (Data() / "one").string()}), 1);
  EXPECT_EQ(Read(SourcesFile()).find("missing"), std::string::npos);
}

TEST_F(ShelfCli, TheCacheMayBeDeletedAtAnyTime) {
  WriteFiles(Data() / "one", Issue("Veltmoor Issue 1", "heron"));
  ASSERT_EQ(Run({"--add", (Data() / "one").string()}), 0) << Err();
  // Only the list of sources is left, so the search has to build the index again from it before it
  // can answer.
  fs::remove_all(Cache());
  ASSERT_EQ(Run({"--search", "heron"}), 0) << Err();
  EXPECT_EQ(OutLines().size(), 2u);
}

TEST_F(ShelfCli, JsonLinesCarryTheFiveKeysEscaped) {
  // Quotes, a backslash and a control byte in the data's own words.
  WriteFiles(
      Data() / "odd",
      IssueFiles(
          "Issue \"Odd\" \\ 1",
          {{"ODD", "Say \"hi\" \\ there\x01", {"Say \"hi\" \\ there", "", "A tab\there, a quote \" and kestrel."}}}));
  ASSERT_EQ(Run({"--add", (Data() / "odd").string()}), 0) << Err();
  ASSERT_EQ(Run({"--search", "--json", "kestrel"}), 0) << Err();
  const auto lines = OutLines();
  ASSERT_EQ(lines.size(), 1u);
  // The parser refuses raw control bytes inside a string, so a line that parses has them escaped.
  const nlohmann::json hit = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(hit.size(), 5u);
  EXPECT_EQ(hit["location"], (Data() / "odd").string());
  EXPECT_EQ(hit["program"], "veltmoor");
  EXPECT_EQ(hit["entry"], "ODD");
  EXPECT_EQ(hit["title"], "Say \"hi\" \\ there\u263A");  // byte 1 is the glyph the screen shows
  // In a snippet, bytes 1 and 2 are the marks around the match. The title's own byte 1 has become
  // a glyph, so the two uses don't mix.
  EXPECT_NE(hit["snippet"].get<std::string>().find(std::string("\x01") + "kestrel\x02"), std::string::npos);
}

// Killed at moments spread over the scan: the index opens and answers at
// once, and the next rescan completes it.
TEST_F(ShelfCli, AScanKilledAtAnyMomentLeavesAnIndexThatAnswers) {
  constexpr int kIssues = 60;
  for (int i = 0; i < kIssues; ++i)
    WriteFiles(Data() / ("issue" + std::to_string(i)), Issue("Issue " + std::to_string(i), "osprey", 20));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Run({"--add", Data().string()}), 0) << Err();
  // The time of one full scan on this machine is the measure for the kills below, so no fixed
  // delay has to suit every host.
  const auto whole = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(Run({"--remove", Data().string()}), 0);
  fs::remove_all(Cache());

  int partial = 0;
  for (int k = 1; k <= 5; ++k) {
    const pid_t pid = Spawn({"--add", Data().string()});
    // The kills fall at one to five sixths of the full time: for a scan of 600 ms, at 100, 200,
    // 300, 400 and 500 ms. The cache is not cleared between rounds, so each round starts from what
    // the last one left.
    std::this_thread::sleep_for(whole * k / 6);
    // SIGKILL can't be caught, so the program gets no chance to tidy up. Even if the scan has
    // already ended, the pid stays reserved until Wait collects it.
    kill(pid, SIGKILL);
    Wait(pid);
    // On the shelf from the start.
    EXPECT_NE(Read(SourcesFile()).find(Data().string()), std::string::npos);
    std::string why;
    auto index = shelf::Index::Open(IndexFile().string(), why);
    ASSERT_TRUE(index) << why;
    const size_t sets = index->Sets().size();
    std::string error;
    const auto hits = index->Search("osprey", 100000, &error);
    EXPECT_EQ(error, "");
    // A set is stored whole or not at all: with 7 sets listed there must be 140 hits. The limit of
    // 100000 lies far above the 1200 possible, so it never cuts the count.
    EXPECT_EQ(hits.size(), sets * 20);
    if (sets < kIssues) ++partial;
  }
  // If every round had found all 60 sets, the kills would have come too late to test anything.
  EXPECT_GT(partial, 0) << "no kill landed inside the scan";
  ASSERT_EQ(Run({"--rescan"}), 0) << Err();
  std::string why;
  auto index = shelf::Index::Open(IndexFile().string(), why);
  ASSERT_TRUE(index) << why;
  EXPECT_EQ(index->Sets().size(), size_t{kIssues});
  EXPECT_EQ(index->Search("osprey", 10000).size(), size_t{kIssues} * 20);
}

}  // namespace
