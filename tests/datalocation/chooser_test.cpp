// Asking for the data from a desktop launcher: when to ask, and the zenity
// and kdialog paths with stand-ins on PATH that log how they were run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/host/archive_formats.h"
#include "platform/host/chooser.h"
#include "platform/host/datalocation.h"

namespace {

namespace fs = std::filesystem;

struct Bin {
  fs::path root;
  Bin() {
    // mkdtemp writes the chosen name over the six X in place, so it needs a string of our own that
    // it may change.
    std::string t = (fs::temp_directory_path() / "ors-chooser-XXXXXX").string();
    root = mkdtemp(t.data());
    fs::create_directories(root / "bin");
  }
  ~Bin() {
    // With an error code a failed removal is ignored, where the other overload would throw out of
    // a destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A stand-in that logs its arguments one a line, prints out, exits with status.
  void Tool(const std::string& name, const std::string& out, int status) const {
    // Both out and the log's path end up between single quotes in the script, so neither may hold
    // a single quote. The log is opened with >, so it shows the last run and nothing older. The
    // stream is a temporary, closed at the end of its statement; a script still open for writing
    // could not be run.
    fs::path p = root / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     << (root / (name + ".log")).string() << "'\nprintf '%s\\n' '" << out << "'\nexit " << status
                     << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::map<std::string, std::string> Env() const { return {{"PATH", (root / "bin").string() + ":/usr/bin:/bin"}}; }
  // A tool that has not run has no log, and its text comes back empty.
  std::string Log(const std::string& name) const {
    std::ifstream in(root / (name + ".log"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST(Chooser, AsksOnlyFromALauncherWithNothingToRead) {
  Bin b;
  fs::create_directories(b.root / "empty");
  fs::create_directories(b.root / "issue");
  { std::ofstream(b.root / "issue" / "articles.vmx"); }
  // ask and named become askData and dataNamed; dir is a folder under the temporary root.
  struct Case {
    bool ask, named;
    const char* dir;
    const char* program;
    bool expected;
  };
  // The first row is the one that asks. The next three each change one thing about it: asking is
  // off, the data was named, or the folder holds an issue. The last row keeps that issue folder
  // but runs the book reader, which finds no books there and asks again.
  for (const Case& c : std::vector<Case>{{true, false, "empty", "veltmoor", true},
                                         {false, false, "empty", "veltmoor", false},
                                         {true, true, "empty", "veltmoor", false},
                                         {true, false, "issue", "veltmoor", false},
                                         {true, false, "issue", "leafmere", true}}) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.program + (c.ask ? " ask" : "") + (c.named ? " named" : ""));
    platform::HostSettings s;
    s.askData = c.ask;
    s.dataNamed = c.named;
    s.dir = (b.root / c.dir).string();
    EXPECT_EQ(platform::ShouldAskForData(s, c.program), c.expected);
  }
  // A folder after --ask-data counts as named data, so by the third row above no question follows.
  auto parsed = platform::ParseHostSettings({"--ask-data", (b.root / "issue").string()}, {});
  EXPECT_TRUE(parsed.settings.askData);
  EXPECT_TRUE(parsed.settings.dataNamed);
}

// The steps build on each other: no tool at all, then kdialog alone, then zenity beside it.
// Another order would not show which of the two is preferred.
TEST(Chooser, ZenityFirstThenKdialogAndACancelIsNoChoice) {
  Bin b;
  fs::create_directories(b.root / "issue");
  { std::ofstream(b.root / "issue" / "ARTICLES.VMX"); }
  { std::ofstream(b.root / "mag.zip"); }
  const std::string index = (b.root / "issue" / "ARTICLES.VMX").string();

  // PATH is the empty bin folder alone, so no installed tool can answer. An empty tool name means
  // there was nothing to ask with; a cancel, further down, names the tool and leaves just the path
  // empty.
  auto none = platform::AskForDataLocation("veltmoor", "Veltmoor", {{"PATH", (b.root / "bin").string()}});
  EXPECT_EQ(none.tool, "");
  EXPECT_EQ(none.path, "");

  b.Tool("kdialog", (b.root / "mag.zip").string(), 0);
  auto k = platform::AskForDataLocation("leafmere", "Leafmere", b.Env());
  EXPECT_EQ(k.tool, "kdialog");
  EXPECT_EQ(k.path, (b.root / "mag.zip").string());
  EXPECT_NE(b.Log("kdialog").find("--getopenfilename\n"), std::string::npos) << b.Log("kdialog");
  EXPECT_NE(b.Log("kdialog").find("BOOK.*"), std::string::npos);

  b.Tool("zenity", index, 0);
  auto z = platform::AskForDataLocation("veltmoor", "Veltmoor", b.Env());
  EXPECT_EQ(z.tool, "zenity");
  EXPECT_EQ(z.path, index);
  // Each argument arrives whole: no shell split the title with its spaces.
  EXPECT_NE(
      b.Log("zenity").find("--file-selection\n--title=Veltmoor: choose the magazine issue (its index file, a folder "
                           "or an archive)\n"),
      std::string::npos)
      << b.Log("zenity");
  // Every type the programs open is offered, in any case of its name.
  const std::string zenityLog = b.Log("zenity");
  EXPECT_NE(zenityLog.find("--file-filter=Magazine issue | *.[vV][mM][xX] *.[zZ][iI][pP]"), std::string::npos)
      << zenityLog;
  // Every suffix of the table of formats.
  size_t suffixes = 0;
  // Counted straight from the table, skipping its empty entries, so a suffix lost or doubled in
  // ArchiveSuffixes() shows.
  for (const auto& format : platform::kArchiveFormats)
    for (std::string_view suffix : format.suffixes) suffixes += suffix.empty() ? 0 : 1;
  EXPECT_EQ(platform::ArchiveSuffixes().size(), suffixes);
  for (const std::string& suffix : platform::ArchiveSuffixes()) {
    SCOPED_TRACE(suffix);
    EXPECT_TRUE(platform::LooksLikeArchive("x" + suffix));
    EXPECT_NE(zenityLog.find(" " + platform::AnyCase("*" + suffix)), std::string::npos);
    const std::string kdialog = b.Log("kdialog");
    // The spaces on both sides keep a short suffix from matching inside a longer one: " *.tar " is
    // not found in " *.tar.gz ".
    EXPECT_NE(kdialog.find(" *" + suffix + " "), std::string::npos);
    // The upper-case form may be the last pattern of the list, where a bar follows instead of a
    // space.
    EXPECT_TRUE(kdialog.find(" *" + platform::UpperAscii(suffix) + " ") != std::string::npos ||
                kdialog.find(" *" + platform::UpperAscii(suffix) + "|") != std::string::npos);
  }
  EXPECT_EQ(platform::AnyCase("*.tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(platform::AnyCase("book.*"), "[bB][oO][oO][kK].*");
  // The desktop launcher asks for either program's data.
  platform::AskForDataLocation("", "Veltmoor and Leafmere", b.Env());
  // This run has replaced the log, so it is read afresh; zenityLog still holds the earlier one.
  EXPECT_NE(b.Log("zenity").find("*.[vV][mM][xX] [bB][oO][oO][kK].* *.[zZ][iI][pP]"), std::string::npos)
      << b.Log("zenity");
  EXPECT_NE(b.Log("zenity").find("choose the magazine issue or books"), std::string::npos);

  b.Tool("zenity", "", 1);  // cancelled
  auto c = platform::AskForDataLocation("veltmoor", "Veltmoor", b.Env());
  EXPECT_EQ(c.tool, "zenity");
  EXPECT_EQ(c.path, "");

  // An index file stands for the folder it lies in; a folder or an archive stands for itself.
  EXPECT_EQ(platform::DataLocationFromChoice(index), (b.root / "issue").string());
  EXPECT_EQ(platform::DataLocationFromChoice((b.root / "issue").string()), (b.root / "issue").string());
  EXPECT_EQ(platform::DataLocationFromChoice((b.root / "mag.zip").string()), (b.root / "mag.zip").string());
}

}  // namespace
