// Data locations: the first argument, archives and disc images made here
// with libarchive, overlays of read-only data, links that leave the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bookreader/bookreader.h"
#include "magazine/magazine.h"
#include "music/music.h"
#include "platform/headless/harness.h"
#include "platform/host/datalocation.h"
#include "platform/host/modules/module.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "tests/bookreader/leafmere_session.h"
#include "tests/datalocation/fixture.h"
#include "tests/demo_files.h"
#include "tools/archive/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using archivewriter::Entry;
using datatest::DemoEntries;
using datatest::IssueEntries;
using datatest::Slurp;
using datatest::TempDir;
using platform::headless::Options;
using platform::headless::Session;

// Checks which place the programs take as their data, what they read from it and where their
// writes land. Each test builds folders, archives or links in a temporary folder of its own, then
// either runs a whole program in a headless session or calls the platform's settings, location and
// DOS services directly. StartMagazine points the state folder into the temporary one, where
// OnlyOverlay looks for the files kept for read-only data. A test must ask a session to quit and
// wait for it before judging what a finished run leaves behind.
bool ContentsShown(Session& s) { return s.Pixel(430, 250) == 15 && s.Pixel(400, 95) == 1; }
// Like ContentsShown, this knows its screen by two pixels, one white and one blue. Both have to
// match, as one alone says little.
bool ViewerShown(Session& s) { return s.Pixel(500, 300) == 15 && s.Pixel(545, 46) == 1; }
// Time runs on first and idleness is awaited second, so work that starts during the run is
// finished before the caller looks at the screen.
void Settle(Session& s) {
  s.RunFor(200);
  s.WaitIdle();
}
// The pointer's move, the press and the release are each settled on their own, so the program can
// take up the new place before the button goes down.
void Click(Session& s, int x, int y) {
  s.MoveTo(x, y);
  Settle(s);
  s.Press();
  Settle(s);
  s.Release();
  Settle(s);
}

// Runs the magazine on a folder or an archive alike. The session may already have ended when it is
// returned, for instance on data that cannot be opened, so callers look at Ended or at the screen
// first.
std::unique_ptr<Session> StartMagazine(const fs::path& data, const fs::path& state,
                                       std::vector<std::string> hostArgs = {}) {
  Options o;
  o.dir = data;
  o.hostArgs = std::move(hostArgs);
  // Overlays are made under this folder, which keeps the run out of the user's own state and lets
  // the test find them.
  o.env = {"XDG_STATE_HOME=" + state.string()};
  o.programName = "veltmoor";
  auto s = std::make_unique<Session>(o, magazine::Main);
  s->WaitIdle();
  s->RunFor(300);
  s->WaitIdle();
  return s;
}

// The one overlay folder made under state, or empty.
fs::path OnlyOverlay(const fs::path& state, const char* program = "veltmoor") {
  fs::path base = state / program / "overlays";
  fs::path found;
  // With an error code a missing base folder gives an empty walk in place of an exception, so n
  // stays 0 and the result is empty.
  std::error_code ec;
  int n = 0;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    found = e.path();
    ++n;
  }
  // Several folders give an empty path just as none does, so a caller's check for empty catches
  // both.
  return n == 1 ? found : fs::path();
}

// --- The first argument ---------------------------------------------------------------

TEST(FirstArgument, NamesTheDataLocationOnlyWhenItIsOne) {
  TempDir t;
  fs::create_directories(t.path / "mag");
  // The names 001, 002 and 003 are made ambiguous on purpose: folders 001 and 002 and the file 003
  // look like book extensions, but here only BOOK.001 has a book beside them. BOOK.002 exists
  // under books and inside shelf.zip.
  fs::create_directories(t.path / "001");  // a folder and a book extension
  fs::create_directories(t.path / "002");
  fs::create_directories(t.path / "books");
  { std::ofstream(t.path / "BOOK.001") << "Here\r\n"; }
  { std::ofstream(t.path / "books" / "book.002") << "There\r\n"; }
  ASSERT_EQ(archivewriter::Write((t.path / "issue.zip").string(), "zip", IssueEntries()), "");
  ASSERT_EQ(archivewriter::Write((t.path / "shelf.zip").string(), "zip", {{Entry::File, "set/BOOK.002", "x", {}}}), "");
  { std::ofstream(t.path / "notes.txt") << "x"; }
  { std::ofstream(t.path / "003") << "x"; }
  for (const char* name : {"issue.tar.lz4", "issue.tar.Z", "ISSUE.TZST"}) std::ofstream(t.path / name) << "x";
  const std::string root = t.path.string();
  // The cases use relative names, and the working folder belongs to the whole process. It is put
  // back at the end; the checks that can leave the test early all come before the change.
  fs::path saved = fs::current_path();
  fs::current_path(t.path);

  struct Case {
    const char* program;
    std::vector<std::string> args, env;
    std::string dir;  // expected; "." is the default
    // What is left for the program itself once the data location and the settings have been taken
    // out.
    std::vector<std::string> dos;
  };
  const std::vector<Case> cases = {
      {"veltmoor", {root + "/mag", "/SB"}, {}, root + "/mag", {"/SB"}},
      {"veltmoor", {"mag"}, {}, "mag", {}},  // a folder named without a dot or a slash
      {"veltmoor", {"001"}, {}, "001", {}},  // the magazine has no book extensions
      {"veltmoor", {"--no-mouse", root + "/issue.zip"}, {}, root + "/issue.zip", {}},
      // Every suffix of the table is an archive, whatever its case and
      // whatever is in it (the opening says what is wrong).
      {"veltmoor", {"issue.tar.lz4"}, {}, "issue.tar.lz4", {}},
      {"veltmoor", {"issue.tar.Z"}, {}, "issue.tar.Z", {}},
      {"veltmoor", {"ISSUE.TZST"}, {}, "ISSUE.TZST", {}},
      {"veltmoor", {"/tmp"}, {}, ".", {"/tmp"}},                            // a DOS switch, though /tmp exists
      {"veltmoor", {"/M", root + "/mag"}, {}, ".", {"/M", root + "/mag"}},  // only the first argument
      // What cannot be a DOS parameter is the data location, and its opening
      // says what is wrong: a path that names nothing (a "/" past the first
      // character, or an archive suffix) ...
      {"veltmoor", {root + "/missing"}, {}, root + "/missing", {}},
      {"veltmoor", {"sub/missing"}, {}, "sub/missing", {}},
      {"veltmoor", {"/SB/M"}, {}, "/SB/M", {}},
      {"leafmere", {"missing.zip", "001"}, {}, "missing.zip", {"001"}},
      // ... or an existing file that is no DOS parameter of the program.
      {"veltmoor", {root + "/notes.txt"}, {}, root + "/notes.txt", {}},
      {"leafmere", {"notes.txt"}, {}, "notes.txt", {}},
      {"veltmoor", {"003"}, {}, "003", {}},
      // Names nothing and may be a DOS parameter: it is one.
      {"veltmoor", {"sb"}, {}, ".", {"sb"}},
      {"leafmere", {"004"}, {}, ".", {"004"}},
      {"leafmere", {"003"}, {}, ".", {"003"}},  // a file, but a book extension
      {"veltmoor", {"--dir=" + root, root + "/mag"}, {}, root, {root + "/mag"}},
      {"veltmoor", {"--", root + "/mag"}, {}, ".", {root + "/mag"}},
      // A book extension stays the book reader's DOS parameter where its
      // book is in the data location that would be used otherwise ...
      {"leafmere", {"001", "/XT"}, {}, ".", {"001", "/XT"}},
      {"leafmere", {"./001"}, {}, "./001", {}},
      {"leafmere", {"002"}, {"ORS_DIR=books"}, "books", {"002"}},          // BOOK.002 in ORS_DIR, any case
      {"leafmere", {"002"}, {"ORS_DIR=shelf.zip"}, "shelf.zip", {"002"}},  // ... in an archive's book folder
      // ... and is the data location where it is not.
      {"leafmere", {"002"}, {}, "002", {}},
      {"leafmere", {"001"}, {"ORS_DIR=books"}, "001", {}},
      {"leafmere", {"mag", "001"}, {}, "mag", {"001"}},
      // Settings may follow the data location; after a DOS parameter or a
      // lone -- they are DOS parameters.
      {"veltmoor", {root + "/issue.zip", "--no-mouse", "/XT"}, {}, root + "/issue.zip", {"/XT"}},
      {"veltmoor", {root + "/mag", "--scale=2", "--", "--no-mouse"}, {}, root + "/mag", {"--no-mouse"}},
      {"veltmoor", {root + "/mag", "/SB", "--no-mouse"}, {}, root + "/mag", {"/SB", "--no-mouse"}},
  };
  // For example, "leafmere 002" with ORS_DIR=books finds book.002 there, so dir is books and 002
  // stays a DOS parameter. Without ORS_DIR the current folder has no BOOK.002, so the folder 002
  // becomes the data location and no parameter is left.
  for (const Case& c : cases) {
    std::string label = std::string(c.program) + ":";
    for (const auto& a : c.env) label += " " + a;
    for (const auto& a : c.args) label += " " + a;
    SCOPED_TRACE(label);
    platform::ProgramInfo info;
    info.name = c.program;
    // The kind decides how a bare 001 is read: the book reader may take it as an extension, while
    // for the magazine it can be a folder's name.
    info.kind = info.name == "leafmere" ? platform::DataKind::Books : platform::DataKind::Magazine;
    auto r = platform::LoadHostSettings(c.args, c.env, info.name, platform::FirstArgumentRuleFor(info));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.settings.dir, c.dir);
    EXPECT_EQ(r.settings.dosParams, c.dos);
  }
  // A setting after the data location is taken as one, and wins over the
  // environment like any argument.
  auto after = platform::ParseHostSettings({root + "/mag", "--scale=2", "--no-mouse", "001"}, {"ORS_SCALE=nonsense"});
  // The environment's scale is not a number, yet no error comes, because the argument's value 2
  // takes its place.
  EXPECT_EQ(after.error, "");
  EXPECT_EQ(after.settings.scale, 2);
  EXPECT_TRUE(after.settings.noMouse);
  EXPECT_EQ(after.settings.dosParams, std::vector<std::string>{"001"});
  // An unknown setting after the data location is an error; it is not passed on quietly as a DOS
  // parameter.
  EXPECT_NE(platform::ParseHostSettings({root + "/mag", "--nosuch"}, {}).error, "");
  fs::current_path(saved);
}

// --- Archives and disc images -------------------------------------------------------

TEST(Archive, ZipIsoTarAnd7zHoldingAnIssueInASubFolderReadLikeTheFolder) {
  // The same issue is packed four ways and each run must look like one from a folder, so a failure
  // names the format by its trace.
  for (const char* format : {"zip", "iso", "tar", "7z"}) {
    SCOPED_TRACE(format);
    TempDir t;
    fs::path archive = t.path / (std::string("issue.") + format);
    ASSERT_EQ(archivewriter::Write(archive.string(), format, IssueEntries()), "");
    auto s = StartMagazine(archive, t.path / "state");
    ASSERT_FALSE(s->Ended()) << s->Terminal();
    EXPECT_TRUE(ContentsShown(*s));
    const std::string term = s->Terminal();
    EXPECT_NE(term.find("2 folders hold data; using disc/issue"), std::string::npos) << term;

    // The running marker sits in the overlay; the archive is untouched.
    fs::path overlay = OnlyOverlay(t.path / "state");
    // Stops here if there is no overlay, as the marker checks below would otherwise look under an
    // empty path.
    ASSERT_FALSE(overlay.empty());
    EXPECT_TRUE(fs::exists(overlay / "VMRUN.INI"));

    Click(*s, 300, 204);  // row 1
    Click(*s, 320, 325);  // View
    Settle(*s);
    EXPECT_TRUE(ViewerShown(*s));
    // The quit is a request to the running program: it still has to close down, and that is when
    // it removes its marker.
    s->RequestQuit();
    s->WaitIdle();
    ASSERT_TRUE(s->Ended());
    EXPECT_EQ(s->Result().status, 0);
    EXPECT_FALSE(fs::exists(overlay / "VMRUN.INI"));
  }
}

// The library behind archives is opened with the first archive only: a run
// from a folder never maps it.
TEST(Archive, OnlyAnArchiveOpensTheArchiveModule) {
  // The order matters: the folder run has to be judged before the archive run, which loads the
  // module.
  TempDir t;
  fs::path folder = t.path / "issue";
  demofiles::CopyMagazine(folder);
  {
    auto s = StartMagazine(folder, t.path / "state");
    ASSERT_FALSE(s->Ended()) << s->Terminal();
    EXPECT_TRUE(ContentsShown(*s));
  }
  EXPECT_FALSE(platform::module::IsLoaded("archive"));
  fs::path archive = t.path / "issue.zip";
  ASSERT_EQ(archivewriter::Write(archive.string(), "zip", IssueEntries()), "");
  auto s = StartMagazine(archive, t.path / "state");
  ASSERT_FALSE(s->Ended()) << s->Terminal();
  EXPECT_TRUE(ContentsShown(*s));
  EXPECT_TRUE(platform::module::IsLoaded("archive"));
}

TEST(Archive, BooksInAnArchiveOpenTheSelection) {
  TempDir t;
  // The prefix puts the books into a folder inside the archive, so the reader has to find them
  // below the top level.
  ASSERT_EQ(archivewriter::Write((t.path / "books.tar").string(), "tar",
                                 DemoEntries(demofiles::BooksFolder(), ORS_DEMO_BOOKS_FILES, "library/")),
            "");
  Options o;
  o.dir = t.path / "books.tar";
  o.env = {"XDG_STATE_HOME=" + (t.path / "state").string()};
  o.programName = "leafmere";
  Session s(o, bookreader::Main);
  s.WaitIdle();
  s.RunFor(300);
  s.WaitIdle();
  ASSERT_FALSE(s.Ended()) << s.Terminal();
  EXPECT_TRUE(leaftest::SelectionUp(s));
  // The book reader writes nothing, so no overlay folder is made for it.
  EXPECT_FALSE(fs::exists(t.path / "state" / "leafmere"));
}

// The ZIP the build makes: the generator's files as committed, under
// veltmoor-demo/, and nothing else that lay in demo/magazine.
TEST(Archive, TheDemoZipHoldsTheGeneratorsFilesAsCommitted) {
  // Compares in both directions, files packed but not listed and files listed but not packed, and
  // then the bytes of each file found in both.
  TempDir t;
  platform::DataLocationOptions o;
  o.path = ORS_DEMO_ZIP;
  o.programName = "veltmoor";
  o.stateDir = (t.path / "state").string();
  platform::DataLocationResult r = platform::OpenDataLocation(o);
  ASSERT_NE(r.location, nullptr) << r.error;
  EXPECT_NE(r.location->Describe().find("veltmoor-demo"), std::string::npos) << r.location->Describe();
  std::map<std::string, std::string> packed;  // upper case -> as stored
  for (const platform::DataEntry& e : r.location->List()) {
    std::string upper = e.name;
    // toupper is defined for values of unsigned char, so a negative char must be converted before
    // the call.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    packed[upper] = e.name;
  }
  const std::vector<std::string> listed = demofiles::Names(ORS_DEMO_MAGAZINE_FILES);
  std::vector<std::string> strays, missing;
  for (const auto& [upper, stored] : packed)
    if (std::find(listed.begin(), listed.end(), upper) == listed.end()) strays.push_back(stored);
  for (const std::string& n : listed)
    if (!packed.count(n)) missing.push_back(n);
  EXPECT_EQ(strays, std::vector<std::string>{}) << "packed, but not the generator's";
  EXPECT_EQ(missing, std::vector<std::string>{}) << "the generator's, but not packed";
  for (const std::string& n : listed) {
    SCOPED_TRACE(n);
    // Already reported as missing above. Going on would make packed[n] insert an empty name and
    // try to open that.
    if (!packed.count(n)) continue;
    int fd = -1;
    // Opened by the name as stored, not by its upper-case key. The descriptor handed back is the
    // test's to close.
    ASSERT_EQ(r.location->Open(packed[n], O_RDONLY, 0, fd), 0);
    std::string bytes;
    char buf[65536];
    // Ends at 0 for the end of the file and at -1 for an error. A read that breaks off leaves too
    // few bytes, which the comparison then shows.
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(got));
    close(fd);
    // Compared inside EXPECT_TRUE so that a difference does not print whole binary files.
    EXPECT_TRUE(bytes == Slurp(demofiles::MagazineFolder() / n)) << "the ZIP is not the committed file";
  }
}

// What a program sees through the DOS services on an archive.
TEST(Archive, DosServicesReadSeekAndRefuseWrites) {
  TempDir t;
  fs::path archive = t.path / "data.zip";
  // The odd byte sits at offset 65536, the first one 16 bits cannot hold. An offset cut to 16 bits
  // would become 0 and read an x.
  std::string big(70000, 'x');
  big[65536] = 'y';
  ASSERT_EQ(archivewriter::Write(archive.string(), "zip",
                                 {{Entry::File, "d/articles.vmx", "line one\r\nline two\r\n", {}},
                                  {Entry::File, "d/big.bin", big, {}},
                                  {Entry::Folder, "d/sub/", {}, {}}}),
            "");
  platform::HostSettings hs;
  hs.dir = archive.string();
  hs.stateDir = (t.path / "state").string();
  // The location has to be opened into the settings before the machine is built from them.
  ASSERT_EQ(platform::OpenHostDataLocation(hs, "veltmoor"), "");
  platform::Machine m(hs, nullptr);
  m.programName = "veltmoor";
  // Set by the last statement of the program body. If the body stops halfway, the checks after
  // that point would be skipped unnoticed without this flag.
  bool ran = false;
  platform::RunProgram(m, [&] {
    namespace dos = platform::dos;
    // With checking off a failed call does not end the program; its code is left for IoResult to
    // fetch.
    dos::IoCheckOff off;
    dos::TextFile f;
    // Spelt in other case than the archive's d/articles.vmx: DOS names are matched without regard
    // to case.
    f.Assign("Articles.VMX");
    f.Reset();
    EXPECT_EQ(dos::IoResult(), 0);
    EXPECT_EQ(f.ReadLine(), "line one");
    EXPECT_EQ(f.ReadLine(), "line two");
    EXPECT_TRUE(f.Eof());
    f.Close();
    for (int pass = 0; pass < 2; ++pass) {  // the second from the cache
      dos::RecordFile r;
      r.Assign("BIG.BIN");
      // A record size of 1 makes FileSize and Seek count in bytes.
      r.ResetReadOnly(1);
      EXPECT_EQ(r.FileSize(), 70000);
      r.Seek(65536);
      char c = 0;
      r.Read(&c);
      EXPECT_EQ(c, 'y');
      r.Close();
      EXPECT_EQ(dos::IoResult(), 0);
    }
    dos::SearchRec rec;
    EXPECT_EQ(dos::FindFirst("*.*", dos::attr::AnyFile, rec), 0);
    std::vector<std::string> names{rec.name};
    while (dos::FindNext(rec) == 0) names.push_back(rec.name);
    // Names come back in upper case and in order, with the sub-folder among them. The folder d
    // itself does not appear, since it is the data folder.
    EXPECT_EQ(names, (std::vector<std::string>{"ARTICLES.VMX", "BIG.BIN", "SUB"}));
    // Files of the medium cannot go; new ones land in the overlay.
    dos::Erase("ARTICLES.VMX");
    EXPECT_EQ(dos::IoResult(), platform::err::AccessDenied);
    dos::TextFile w;
    w.Assign("vm.ini");
    w.Rewrite();
    w.WriteLine("12000");
    w.Close();
    EXPECT_EQ(dos::IoResult(), 0);
    // Written as vm.ini and found as VM.INI, so the overlay ignores case as the medium does. Being
    // in the overlay, the file can be erased again, unlike ARTICLES.VMX.
    EXPECT_TRUE(dos::CanOpen("VM.INI"));
    dos::Erase("VM.INI");
    EXPECT_EQ(dos::IoResult(), 0);
    EXPECT_FALSE(dos::CanOpen("VM.INI"));
    ran = true;
  });
  EXPECT_TRUE(ran) << m.terminal;
}

// First the rule for names alone, then an archive that breaks it. A name is refused if it starts
// with a slash of either kind, has a drive letter or has .. as one of its parts; a..b.vmx passes
// because its dots lie inside a longer part.
TEST(Archive, EntriesThatLeaveOrLinkAreRefused) {
  struct NameCase {
    const char* name;
    bool refused;
  };
  for (const NameCase& c : std::vector<NameCase>{{"issue/a.vmx", false},
                                                 {"./issue/a.vmx", false},
                                                 {"..", true},
                                                 {"../a.vmx", true},
                                                 {"issue/../../a.vmx", true},
                                                 {"issue\\..\\..\\a.vmx", true},
                                                 {"/etc/passwd", true},
                                                 {"\\abs.vmx", true},
                                                 {"C:a.vmx", true},
                                                 {"a..b.vmx", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!platform::RefuseEntryName(c.name).empty(), c.refused);
  }

  TempDir t;
  fs::path archive = t.path / "bad.tar";
  // One good file and four entries to refuse: a path that climbs out, an absolute path, a symbolic
  // link and a hard link. The hard link is refused although its target lies inside the archive.
  ASSERT_EQ(archivewriter::Write(archive.string(), "tar",
                                 {{Entry::File, "issue/articles.vmx", "ok", {}},
                                  {Entry::File, "../escape.vmx", "no", {}},
                                  {Entry::File, "/abs/articles.vmx", "no", {}},
                                  {Entry::Symlink, "issue/passwd.txt", {}, "/etc/passwd"},
                                  {Entry::Hardlink, "issue/hard.txt", {}, "issue/articles.vmx"}}),
            "");
  auto listing = platform::ListArchive(archive.string());
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(listing.leaving.count, 4u);
  for (const auto& e : listing.entries) {
    SCOPED_TRACE(e.path);
    // The archive has no entry for the folder itself, but the listing may name it as the parent of
    // the file.
    EXPECT_TRUE(e.path == "issue" || e.path == "issue/articles.vmx");
  }
  std::vector<std::string> lines;
  platform::DataLocationOptions o;
  o.path = archive.string();
  o.programName = "veltmoor";
  o.stateDir = (t.path / "state").string();
  o.tell = [&](const std::string& l) { lines.push_back(l); };
  auto r = platform::OpenDataLocation(o);
  ASSERT_TRUE(r.location) << r.error;
  // Four refusals are told in one line with their count, not one line each.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("refused 4 entries"), std::string::npos) << lines[0];
  platform::DataEntry e;
  EXPECT_FALSE(r.location->Find("passwd.txt", e));
  int fd = -1;
  // To the program a refused entry looks like any file that is not there.
  EXPECT_EQ(r.location->Open("hard.txt", O_RDONLY, 0, fd), platform::err::FileNotFound);
}

// Each bad file must give no location and an error of a single line. The list mixes archives cut
// in half, archives cut to their first 100 bytes, bytes that are no archive under a .zip name, and
// an empty file.
TEST(Archive, DamagedOrCutShortIsOneLine) {
  TempDir t;
  std::vector<std::pair<std::string, std::string>> bad;  // name, bytes
  for (const char* format : {"zip", "iso", "tar"}) {
    fs::path whole = t.path / (std::string("whole.") + format);
    ASSERT_EQ(archivewriter::Write(whole.string(), format, IssueEntries()), "");
    std::string bytes = Slurp(whole);
    bad.push_back({std::string("half.") + format, bytes.substr(0, bytes.size() / 2)});
    bad.push_back({std::string("head.") + format, bytes.substr(0, 100)});
  }
  bad.push_back({"noise.zip", std::string(5000, '\x7f')});
  bad.push_back({"empty.zip", ""});
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    fs::path p = t.path / name;
    { std::ofstream(p, std::ios::binary) << bytes; }
    platform::DataLocationOptions o;
    o.path = p.string();
    o.programName = "veltmoor";
    o.stateDir = (t.path / "state").string();
    auto r = platform::OpenDataLocation(o);
    // Both answers are accepted for the empty file: a location without files, or an error that
    // meets the checks below.
    if (name == "empty.zip" && r.location) continue;  // an empty archive is just empty
    EXPECT_FALSE(r.location);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

// --- Read-only data and the overlay ---------------------------------------------------

TEST(Overlay, CrashRecoveryAndTheRateWorkInTheOverlay) {
  // Four runs share one state folder: the first reads the disc's rate, the second the user's, the
  // third starts after a killed run and the fourth has another issue. Each step builds on the
  // files the one before left.
  TempDir t;
  fs::path archive = t.path / "issue.iso";
  auto entries = IssueEntries();
  // The disc's file is in lower case, while the saved one below is VM.INI. The two must still
  // count as one name for the overlay to hide the disc's.
  entries.push_back({Entry::File, "disc/issue/vm.ini", "18000\r\n", {}});  // a stale rate on the disc
  ASSERT_EQ(archivewriter::Write(archive.string(), "iso", entries), "");
  fs::path state = t.path / "state";
  {
    auto s = StartMagazine(archive, state);
    ASSERT_FALSE(s->Ended());
    EXPECT_EQ(music::S().SoundRate, 18000);  // read from the disc
    s->RequestQuit();
    s->WaitIdle();
  }
  fs::path overlay = OnlyOverlay(state);
  // The later runs write to this very path, so they must find the same overlay again for the same
  // archive.
  ASSERT_FALSE(overlay.empty());
  // The rate the user saved shadows the disc's.
  { std::ofstream(overlay / "VM.INI", std::ios::binary) << "12000\r\n"; }
  {
    auto s = StartMagazine(archive, state);
    EXPECT_EQ(music::S().SoundRate, 12000);
    s->RequestQuit();
    s->WaitIdle();
    ASSERT_TRUE(s->Ended());
  }
  // A run that ends normally leaves the saved rate as it was, in contrast to the start after a
  // killed one.
  EXPECT_EQ(Slurp(overlay / "VM.INI"), "12000\r\n");
  // A killed run left its marker: the next start drops the saved rate.
  { std::ofstream(overlay / "VMRUN.INI"); }
  {
    auto s = StartMagazine(archive, state);
    ASSERT_TRUE(ContentsShown(*s));
    EXPECT_FALSE(fs::exists(overlay / "VM.INI"));
    // The old marker is dealt with at the start, and this run then has its own, so one is expected
    // while the program is running and none after the quit.
    EXPECT_TRUE(fs::exists(overlay / "VMRUN.INI"));
    s->RequestQuit();
    s->WaitIdle();
    ASSERT_TRUE(s->Ended());
  }
  EXPECT_FALSE(fs::exists(overlay / "VMRUN.INI"));

  // Another issue never shares that folder.
  auto other = IssueEntries();
  // The new archive goes to the same path with one more file, so the path alone must not decide
  // which overlay is used.
  other.push_back({Entry::File, "disc/issue/extra.txt", "x", {}});
  ASSERT_EQ(archivewriter::Write(archive.string(), "iso", other), "");
  { auto s = StartMagazine(archive, state); }
  int folders = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(state / "veltmoor" / "overlays")) ++folders;
  // One folder from the three runs of the first issue, and one from the second.
  EXPECT_EQ(folders, 2);
}

// The opposite of the read-only cases: the marker and the rate lie beside the issue, as the folder
// can take them.
TEST(Overlay, AWritableFolderKeepsItsFilesInPlace) {
  TempDir t;
  demofiles::CopyMagazine(t.path / "issue");
  { std::ofstream(t.path / "issue" / "VM.INI", std::ios::binary) << "12000\r\n"; }
  auto s = StartMagazine(t.path / "issue", t.path / "state");
  ASSERT_TRUE(ContentsShown(*s));
  EXPECT_TRUE(fs::exists(t.path / "issue" / "VMRUN.INI"));
  EXPECT_EQ(music::S().SoundRate, 12000);
  s->RequestQuit();
  s->WaitIdle();
  // The test does not create this folder itself, so if it exists the run has made an overlay
  // without need.
  EXPECT_FALSE(fs::exists(t.path / "state"));
  EXPECT_EQ(Slurp(t.path / "issue" / "VM.INI"), "12000\r\n");
}

// Root writes into any folder, so the check runs as an ordinary user in a
// child process when the tests run as root.
TEST(Overlay, AReadOnlyFolderRunsWithItsStateInTheOverlay) {
  TempDir t;
  fs::path issue = t.path / "issue", state = t.path / "state";
  demofiles::CopyMagazine(issue);
  fs::create_directories(state);
  // mkdtemp lets nobody but the owner in, and the child may run as another user, who has to pass
  // through this folder to reach the issue.
  fs::permissions(t.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const auto& e : fs::directory_iterator(issue))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::others_read);
  // Without the write right no marker can be made here; the execute right stays, as the files
  // could not be opened without it.
  fs::permissions(issue,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  const uid_t nobody = 65534;
  // The child writes its overlay here, so the folder must belong to the user it becomes. When not
  // run as root the child keeps its user and nothing changes hands.
  if (geteuid() == 0 && chown(state.c_str(), nobody, nobody) != 0) GTEST_SKIP() << "cannot hand a folder to nobody";

  // Giving up root cannot be undone within a process, so a child does it and the later tests keep
  // their rights.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(90);
    // A failed expectation in the child would not reach the parent's results, so each finding
    // becomes a bit of the exit status. No contents and a marker left behind, for example, give 1
    // + 16 = 17. All five together make 31, which keeps clear of 90 and 91.
    int bits = 0;
    {
      auto s = StartMagazine(issue, state);
      if (s->Ended()) _exit(91);
      if (!ContentsShown(*s)) bits |= 1;
      fs::path overlay = OnlyOverlay(state);
      if (overlay.empty() || !fs::exists(overlay / "VMRUN.INI")) bits |= 2;
      if (fs::exists(issue / "VMRUN.INI")) bits |= 4;
      s->RequestQuit();
      s->WaitIdle();
      if (!s->Ended() || s->Result().status != 0) bits |= 8;
      if (!overlay.empty() && fs::exists(overlay / "VMRUN.INI")) bits |= 16;
    }
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    // It runs no destructors either, which is why the session sits in a block of its own that has
    // closed by now.
    _exit(bits);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended by itself, so a child killed by a signal
  // fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no contents, 2 no marker in the overlay, 4 marker beside the issue, "
                                       "8 bad end, 16 marker left, 90 no user, 91 refused";
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // The walk does not go into sub-folders; the demo issue is compared by the files directly in it.
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = Slurp(e.path());
  return files;
}

// --read-only, ORS_READ_ONLY or the settings file: a writable folder is
// opened as a medium, so a run (here one with a quality click) keeps its
// state in the overlay and leaves the folder byte for byte as it was.
TEST(Overlay, ReadOnlyKeepsAWritableFolderAsItIs) {
  struct Given {
    const char* what;
    std::vector<std::string> args, env;
    const char* file;
    bool readOnly;
  };
  // The rows show the order of precedence: an argument wins over the environment and over the
  // file, even when it switches the setting off. The file's value counts from the program's own
  // section as well as from [common].
  const Given given[] = {
      {"argument", {"--read-only"}, {}, "", true},
      {"environment", {}, {"ORS_READ_ONLY=1"}, "", true},
      {"settings file", {}, {}, "[veltmoor]\nread-only = yes\n", true},
      {"the argument over the file", {"--read-only=no"}, {}, "[common]\nread-only = yes\n", false},
      {"the argument over the environment", {"--read-only=0"}, {"ORS_READ_ONLY=yes"}, "", false},
      {"default", {}, {}, "", false},
  };
  for (const Given& g : given) {
    SCOPED_TRACE(g.what);
    platform::ParseResult r =
        platform::ParseHostSettings(g.args, g.env, platform::SettingsFile{"/cfg/settings.ini", g.file}, "veltmoor");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, std::vector<std::string>{});
    EXPECT_EQ(r.settings.readOnly, g.readOnly);
  }

  TempDir t;
  fs::path issue = t.path / "issue", state = t.path / "state";
  demofiles::CopyMagazine(issue);
  // Taken before the program first sees the folder, to be held against its state after the run.
  const auto before = FolderFiles(issue);
  {
    auto s = StartMagazine(issue, state, {"--read-only"});
    ASSERT_TRUE(ContentsShown(*s)) << s->Terminal();
    fs::path overlay = OnlyOverlay(state);
    ASSERT_FALSE(overlay.empty());
    EXPECT_TRUE(fs::exists(overlay / "VMRUN.INI"));
    // This click makes the program save a rate, so the run has a real file to write besides its
    // marker.
    Click(*s, 367, 430);  // high quality
    EXPECT_EQ(Slurp(overlay / "VM.INI").substr(0, 5), "18000");
    s->RequestQuit();
    s->WaitIdle();
    ASSERT_TRUE(s->Ended());
    EXPECT_EQ(s->Result().status, 0);
    EXPECT_FALSE(fs::exists(overlay / "VMRUN.INI"));
  }
  // The maps are equal only if no file was added, removed or changed by a byte.
  EXPECT_TRUE(FolderFiles(issue) == before) << "the run changed the folder";
}

// --- Links ----------------------------------------------------------------------------

TEST(Links, ALinkLeavingTheFolderIsAMissingFileUnlessAllowed) {
  // Three links test that what counts is where a link ends, not how it is written: OUT.TXT leads
  // to a file beside the data folder, while ALIAS.TXT and ABSOLUTE.TXT both end inside it.
  TempDir t;
  fs::create_directories(t.path / "data");
  { std::ofstream(t.path / "secret.txt") << "secret"; }
  { std::ofstream(t.path / "data" / "INSIDE.TXT") << "inside"; }
  fs::create_symlink(t.path / "secret.txt", t.path / "data" / "OUT.TXT");
  fs::create_symlink("INSIDE.TXT", t.path / "data" / "ALIAS.TXT");
  fs::create_symlink(t.path / "data" / "INSIDE.TXT", t.path / "data" / "ABSOLUTE.TXT");  // absolute, but inside
  for (bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "--follow-links" : "default");
    platform::HostSettings hs;
    hs.dir = (t.path / "data").string();
    hs.followLinks = follow;
    ASSERT_EQ(platform::OpenHostDataLocation(hs, "test"), "");
    platform::Machine m(hs, nullptr);
    std::vector<std::string> found;
    std::string out, alias, absolute;
    // Starts at a value that is not the expected code, so the check below cannot pass without the
    // file having been tried.
    int outError = -1;
    platform::RunProgram(m, [&] {
      namespace dos = platform::dos;
      dos::IoCheckOff off;
      dos::SearchRec rec;
      // Searching is tested as well as opening, since a link that cannot be opened must not turn
      // up in a listing either.
      for (int rc = dos::FindFirst("*.TXT", dos::attr::Archive, rec); rc == 0; rc = dos::FindNext(rec))
        found.push_back(rec.name);
      for (auto [name, text] :
           {std::pair{"out.txt", &out}, std::pair{"ALIAS.TXT", &alias}, std::pair{"absolute.txt", &absolute}}) {
        dos::TextFile f;
        f.Assign(name);
        f.Reset();
        int rc = dos::IoResult();
        if (text == &out) outError = rc;
        if (rc == 0) *text = f.ReadLine();
        // After a failed Reset there is no open file, and closing it would be an error of its own.
        if (f.IsOpen()) f.Close();
      }
    });
    EXPECT_EQ(alias, "inside");
    EXPECT_EQ(absolute, "inside");
    if (follow) {
      EXPECT_EQ(out, "secret");
      EXPECT_EQ(found, (std::vector<std::string>{"ABSOLUTE.TXT", "ALIAS.TXT", "INSIDE.TXT", "OUT.TXT"}));
      // With links allowed, OUT.TXT is a file like the others and nothing is told about it.
      EXPECT_EQ(m.terminal, "");
    } else {
      EXPECT_EQ(outError, platform::err::FileNotFound);
      EXPECT_EQ(out, "");
      EXPECT_EQ(found, (std::vector<std::string>{"ABSOLUTE.TXT", "ALIAS.TXT", "INSIDE.TXT"}));
      // One line naming it, however often it is asked for.
      EXPECT_EQ(std::count(m.terminal.begin(), m.terminal.end(), '\n'), 1) << m.terminal;
      EXPECT_NE(m.terminal.find("OUT.TXT is a link that leads out of the data folder"), std::string::npos)
          << m.terminal;
    }
  }
}

}  // namespace
