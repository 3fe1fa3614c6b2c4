// Faults of the host shown in-process on the headless backend, on a copy of
// the demo issue: drive C: full during a save, a link planted where the
// swap file goes, a data folder that refuses the running marker, no sound
// device, a printer that fails, and the restart after a hard kill.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "magazine/magazine.h"
#include "music/music.h"
#include "platform/headless/harness.h"
#include "platform/machine.h"
#include "tests/demo_files.h"

namespace {

namespace fs = std::filesystem;
using platform::headless::Options;
using platform::headless::Session;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A private copy of the demo issue and an empty drive C:.
struct Issue {
  fs::path root, dir, driveC;
  Issue() {
    root = fs::temp_directory_path() / ("faults-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    dir = root / "issue";
    driveC = root / "c";
    fs::create_directories(driveC);
    demofiles::CopyMagazine(dir);
  }
  ~Issue() {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  std::unique_ptr<Session> Start(std::vector<std::string> hostArgs = {}) const {
    Options o;
    o.dir = dir;
    o.driveC = driveC;
    o.hostArgs = std::move(hostArgs);
    o.programName = "veltmoor";
    auto s = std::make_unique<Session>(o, magazine::Main);
    s->WaitIdle();
    s->RunFor(300);
    s->WaitIdle();
    return s;
  }
  static inline int counter = 0;
};

void Settle(Session& s) {
  s.RunFor(200);
  s.WaitIdle();
}
void Click(Session& s, int x, int y) {
  s.MoveTo(x, y);
  Settle(s);
  s.Press();
  Settle(s);
  s.Release();
  Settle(s);
}
void OpenFirstArticle(Session& s) {
  Click(s, 300, 204);  // row 1
  Click(s, 320, 325);  // View
  Settle(s);
}
// A message box's line in the 8x8 font, centred on x 315.
bool BoxLine(Session& s, int y, const std::string& text) {
  return s.TextAt(315 - 4 * static_cast<int>(text.size()), y, text);
}
bool ContentsShown(Session& s) { return s.Pixel(430, 250) == 15 && s.Pixel(400, 95) == 1; }
bool ViewerShown(Session& s) { return s.Pixel(500, 300) == 15 && s.Pixel(545, 46) == 1; }

TEST(DriveC, FullDuringTheViewersSaveIsToldOnceAndTheProgramGoesOn) {
  Issue issue;
  auto s = issue.Start();
  ASSERT_TRUE(ContentsShown(*s));
  s->machine().dos.driveCQuota = 20000;  // a few strips fit, the rest do not
  OpenFirstArticle(*s);
  EXPECT_TRUE(BoxLine(*s, 220, "Error writing to"));
  EXPECT_TRUE(BoxLine(*s, 250, "May be full!"));
  Click(*s, 305, 288);  // Ok
  EXPECT_TRUE(ViewerShown(*s)) << "the viewer does not open after the notice";
  // Going back reads the short swap file: a run-time error ends the run
  // through the report, with its number as the status, never as success.
  Click(*s, 84 + 30, 362 + 20);
  Settle(*s);
  std::string report;
  for (const auto& row : s->TextRows()) report += row + "\n";
  EXPECT_NE(report.find("Disk read error"), std::string::npos) << report;
  s->Key(13, 28);
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  EXPECT_TRUE(s->Result().runtimeError);
  EXPECT_EQ(s->Result().status, 100);
  // Nothing of the issue is lost; the rate file is untouched.
  EXPECT_TRUE(fs::exists(issue.dir / "ARTICLES.VMX"));
  EXPECT_FALSE(fs::exists(issue.dir / "VM.INI"));
}

TEST(DriveC, ALinkWhereTheSwapFileGoesIsNeverFollowed) {
  Issue issue;
  const fs::path target = issue.root / "precious.txt";
  { std::ofstream(target) << "keep me\n"; }
  fs::create_symlink(target, issue.driveC / "VMCDTMP.TMP");
  auto s = issue.Start();
  OpenFirstArticle(*s);
  // Whatever the program made of it (a notice, or a file of its own in the
  // link's place), the link's target keeps its bytes.
  EXPECT_EQ(Slurp(target), "keep me\n");
  if (!ViewerShown(*s)) Click(*s, 305, 288);  // a notice's Ok
  Click(*s, 84 + 30, 362 + 20);
  Settle(*s);
  if (!s->Ended() && !ContentsShown(*s)) Click(*s, 305, 288);  // the "will not restore" notice
  EXPECT_EQ(Slurp(target), "keep me\n");
  EXPECT_TRUE(fs::exists(target));
}

TEST(DataFolder, AMarkerThatCannotBeCreatedEndsWithTheReportAndAFailureStatus) {
  Issue issue;
  // A directory in the marker's place refuses the file as a read-only
  // folder would (a chmod does not stop root).
  fs::create_directory(issue.dir / "VMRUN.INI");
  fs::create_directory(issue.dir / "VMRUN.INI" / "x");
  auto s = issue.Start();
  // The report waits for a key on the text screen.
  std::string report;
  for (const auto& row : s->TextRows()) report += row + "\n";
  EXPECT_NE(report.find("File access denied"), std::string::npos) << report;
  s->Key(13, 28);
  s->WaitIdle();
  ASSERT_TRUE(s->Ended()) << report;
  auto r = s->Result();
  EXPECT_TRUE(r.runtimeError);
  EXPECT_NE(r.status, 0);
}

// A read-only folder is read with its state files in a private overlay
// (tests/datalocation runs the same as an ordinary user when run as root).
TEST(DataFolder, ReadOnlyForAnOrdinaryUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Issue issue;
  fs::permissions(issue.dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  auto s = issue.Start();
  ASSERT_FALSE(s->Ended());
  EXPECT_TRUE(ContentsShown(*s));
  EXPECT_FALSE(fs::exists(issue.dir / "VMRUN.INI"));
  s->RequestQuit();
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 0);
}

TEST(Sound, NoDeviceStillRunsTheMagazine) {
  Issue issue;
  auto s = issue.Start({"--audio=none"});
  ASSERT_FALSE(s->Ended());
  EXPECT_TRUE(ContentsShown(*s));
  s->RequestQuit();
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  EXPECT_EQ(s->Result().status, 0);
  EXPECT_FALSE(fs::exists(issue.dir / "VMRUN.INI"));
}

TEST(Printer, ASinkThatFailsShowsThePrintErrorBox) {
  Issue issue;
  auto s = issue.Start({"--printer=none"});
  OpenFirstArticle(*s);
  ASSERT_TRUE(ViewerShown(*s));
  Click(*s, 154 + 30, 362 + 20);  // Print
  s->Key('y');
  Settle(*s);
  s->RunFor(1000);
  s->WaitIdle();
  EXPECT_TRUE(BoxLine(*s, 220, "Printer not responding"));
  EXPECT_TRUE(BoxLine(*s, 235, "Check ON LINE and"));
  EXPECT_EQ(s->PrinterOutput(), "");
  s->Key(13, 28);
  Settle(*s);
  EXPECT_TRUE(ViewerShown(*s));
  EXPECT_FALSE(s->Ended());
}

// After a hard kill the marker is still there: the next start throws away
// VM.INI (its rate may be what broke the run) and nothing else.
TEST(Restart, AfterAKillTheRateFileGoesAndNothingElse) {
  Issue issue;
  { std::ofstream(issue.dir / "VMRUN.INI"); }
  { std::ofstream(issue.dir / "VM.INI") << "18000\r\n"; }
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(issue.dir))
    if (e.path().filename() != "VM.INI" && e.path().filename() != "VMRUN.INI")
      before[e.path().filename().string()] = Slurp(e.path());
  auto s = issue.Start();
  ASSERT_TRUE(ContentsShown(*s));
  EXPECT_FALSE(fs::exists(issue.dir / "VM.INI"));
  EXPECT_TRUE(fs::exists(issue.dir / "VMRUN.INI"));
  EXPECT_EQ(music::S().SoundRate, 6000);
  s->RequestQuit();
  s->WaitIdle();
  ASSERT_TRUE(s->Ended());
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(issue.dir)) after[e.path().filename().string()] = Slurp(e.path());
  EXPECT_EQ(after, before);
}

}  // namespace
