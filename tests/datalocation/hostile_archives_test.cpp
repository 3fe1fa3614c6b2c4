// Archives made to hurt, generated here (the bombs from zeros, at test
// time): names past any limit, control characters, encryption, compressed
// streams that unpack to far more than they hold, thousands of files and
// folders, two issues in one archive, a quit request in the middle of an
// unpacking. Each ends refused, read or answered; the memory, descriptor
// and time figures are in bench/archive.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "magazine/magazine.h"
#include "platform/dos.h"
#include "platform/headless/harness.h"
#include "platform/host/datalocation.h"
#include "platform/host/settings.h"
#include "platform/host/start.h"
#include "platform/machine.h"
#include "tests/datalocation/fixture.h"
#include "tests/demo_files.h"
#include "tools/archive/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using archivewriter::Entry;
using datatest::Issue;
using datatest::TempDir;

std::vector<Entry> Join(std::vector<Entry> a, const std::vector<Entry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// The budgets small, so that the bombs stay cheap; the defaults afterwards.
struct SmallBudget {
  explicit SmallBudget(uint64_t bytes, int64_t ms = 60000) { platform::SetArchiveBudget({bytes, ms}); }
  ~SmallBudget() { platform::SetArchiveBudget({}); }
};

struct Opened {
  platform::DataLocationResult r;
  std::vector<std::string> lines;
};

Opened Open(const fs::path& archive, const fs::path& state) {
  Opened o;
  platform::DataLocationOptions opt;
  opt.path = archive.string();
  opt.programName = "veltmoor";
  opt.stateDir = state.string();
  opt.tell = [&](const std::string& l) { o.lines.push_back(l); };
  o.r = platform::OpenDataLocation(opt);
  return o;
}

std::string ReadWhole(platform::DataLocation& d, const std::string& name, int& rc) {
  int fd = -1;
  rc = d.Open(name, O_RDONLY, 0, fd);
  if (rc) return {};
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

std::string AllLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(HostileArchive, EachIsRefusedReadOrToldInOneLine) {
  constexpr uint64_t kBudget = 32u << 20;
  SmallBudget small(kBudget);
  struct Case {
    const char* label;
    const char* format;
    archivewriter::Options options;
    std::vector<Entry> entries;
    const char* note;  // the one line expected; empty: none
    bool issueReads;   // ARTICLES.VMX opens and holds the demo's
  };
  const std::string article = datatest::Slurp(demofiles::MagazineFolder() / "ARTICLES.VMX");
  const std::vector<Case> cases = {
      {"a name of 200,000 folders",
       "tar",
       {},
       Join(Issue("issue/"), {{Entry::File, Repeat("a/", 200000) + "x", "", {}}}),
       "refused 1 entry whose name no program can ask for",
       true},
      {"33 folders deep",
       "zip",
       {},
       Join(Issue("issue/"), {{Entry::File, Repeat("a/", 33) + "x.txt", "", {}}}),
       "refused 1 entry whose name no program can ask for",
       true},
      {"32 folders deep is a name",
       "zip",
       {},
       Join(Issue("issue/"), {{Entry::File, Repeat("a/", 31) + "x.txt", "", {}}}),
       "",
       true},
      {"OSC 52 and a bell in a name",
       "tar",
       {},
       Join(Issue("issue/"), {{Entry::File, "issue/\x1b]52;c;aGk=\a.txt", "", {}}}),
       "refused 1 entry whose name no program can ask for",
       true},
      {"an ISO image's top folder", "iso", {}, Issue("issue/"), "", true},
      {"a tar.gz read in one pass", "tar", {"gzip", ""}, Issue("issue/"), "", true},
      {"a solid 7z", "7z", {}, Issue("issue/"), "", true},
      {"encrypted zip", "zip", {"", "secret"}, Issue("issue/"), "entries encrypted", false},
      {"a bomb after the issue",
       "tar",
       {"zstd", ""},
       Join(Issue("issue/"), {{Entry::File, "issue/filler.bin", "", {}, kBudget + (16u << 20)}}),
       "read only in part (it unpacks to more than 32 MB); the rest of it is refused",
       true},
      {"a bomb before the issue",
       "tar",
       {"zstd", ""},
       Join({{Entry::File, "video/filler.bin", "", {}, kBudget + (16u << 20)}}, Issue("issue/")),
       "read only in part (it unpacks to more than 32 MB); the rest of it is refused",
       false},
      {"a bomb of a 7z",
       "7z",
       {},
       Join({{Entry::File, "video/filler.bin", "", {}, kBudget + (16u << 20)}}, Issue("issue/")),
       "read only in part (it unpacks to more than 32 MB); the rest of it is refused",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    fs::path archive = t.path / (std::string("data.") + c.format);
    ASSERT_EQ(archivewriter::Write(archive.string(), c.format, c.entries, c.options), "");
    Opened o = Open(archive, t.path / "state");
    ASSERT_TRUE(o.r.location) << o.r.error;
    if (*c.note) {
      ASSERT_EQ(o.lines.size(), 1u) << AllLines(o.lines);
      EXPECT_NE(o.lines[0].find(c.note), std::string::npos) << o.lines[0];
      EXPECT_LT(o.lines[0].size(), 400u);
    } else {
      EXPECT_EQ(o.lines.size(), 0u) << AllLines(o.lines);
    }
    // What was read stays read: the issue opens with the archive gone.
    fs::remove(archive);
    int rc = -1;
    std::string got = ReadWhole(*o.r.location, "articles.vmx", rc);
    if (c.issueReads) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(got, article);
    } else {
      EXPECT_NE(rc, 0);
    }
  }
}

// 7z archives encrypted by 7-Zip (libarchive writes no encrypted 7z):
// the demo's index files and NEXT.TXT in issue/, password "secret", one
// with the names in the clear, one with them encrypted too.
TEST(HostileArchive, EncryptedSevenZipSaysSo) {
  const fs::path fixtures = fs::path(ORS_SOURCE_DIR) / "tests" / "datalocation" / "fixtures";
  TempDir t;
  Opened data = Open(fixtures / "encrypted-data.7z", t.path / "state");
  ASSERT_TRUE(data.r.location) << data.r.error;
  ASSERT_EQ(data.lines.size(), 1u) << AllLines(data.lines);
  EXPECT_NE(data.lines[0].find(": 5 entries encrypted; the programs cannot read encrypted entries"), std::string::npos)
      << data.lines[0];
  Opened names = Open(fixtures / "encrypted-names.7z", t.path / "state");
  EXPECT_FALSE(names.r.location);
  EXPECT_NE(names.r.error.find("the archive is encrypted (its names too)"), std::string::npos) << names.r.error;
}

TEST(HostileArchive, NameLimitsAreBytesAndFolders) {
  struct NameCase {
    std::string name;
    bool refused;
  };
  const std::vector<NameCase> cases = {
      {Repeat("a", platform::kMaxEntryNameBytes), false},
      {Repeat("a", platform::kMaxEntryNameBytes + 1), true},
      {Repeat("d/", platform::kMaxEntryNameParts - 1) + "x", false},
      {Repeat("d/", platform::kMaxEntryNameParts) + "x", true},
      {Repeat("./", 100) + "x", false},  // "." is no folder
      {"issue/a\x1b[2Jb.txt", true},
      {"issue/a\x7f.txt", true},
      {"issue/caf\xc3\xa9.txt", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    EXPECT_EQ(!platform::RefuseEntryName(c.name).empty(), c.refused);
  }
}

// The entries of other folders cost no time per folder: 20,000 folders
// list as fast as 20,000 files (the bench has the figures).
TEST(HostileArchive, TwentyThousandFoldersOfOneFileEachList) {
  TempDir t;
  std::vector<Entry> entries = Issue("issue/");
  for (int i = 0; i < 20000; ++i) entries.push_back({Entry::File, "f" + std::to_string(i) + "/x.txt", "x", {}});
  fs::path archive = t.path / "folders.zip";
  ASSERT_EQ(archivewriter::Write(archive.string(), "zip", entries), "");
  auto listing = platform::ListArchive(archive.string());
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(listing.entries.size(), entries.size());
  Opened o = Open(archive, t.path / "state");
  ASSERT_TRUE(o.r.location) << o.r.error;
  EXPECT_TRUE(o.lines.empty()) << AllLines(o.lines);
  EXPECT_EQ(o.r.location->List().size(), Issue("").size());
}

// The cache holds no descriptors: an issue of 5,000 files opens, and the
// magazine starts, under a limit of 256.
TEST(HostileArchive, AFiveThousandFileIssueOpensUnderADescriptorLimitOf256) {
  TempDir t;
  std::vector<Entry> entries = Issue("issue/");
  for (int i = 0; i < 5000; ++i) entries.push_back({Entry::File, "issue/f" + std::to_string(i) + ".dat", "x", {}});
  fs::path archive = t.path / "many.zip";
  ASSERT_EQ(archivewriter::Write(archive.string(), "zip", entries), "");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  {
    platform::headless::Options o;
    o.dir = archive;
    o.env = {"XDG_STATE_HOME=" + (t.path / "state").string()};
    o.programName = "veltmoor";
    platform::headless::Session s(o, magazine::Main);
    s.WaitIdle();
    s.RunFor(300);
    s.WaitIdle();
    EXPECT_FALSE(s.Ended()) << s.machine().terminal;
    EXPECT_EQ(s.machine().terminal.find("Cannot find"), std::string::npos) << s.machine().terminal;
    // The contents list is up: its white panel and blue title bar.
    EXPECT_EQ(s.Pixel(430, 250), 15);
    EXPECT_EQ(s.Pixel(400, 95), 1);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
}

// ARCHIVE/FOLDER picks one of several issues; the others are named.
TEST(HostileArchive, TwoIssuesInOneArchivePickedByArchiveSlashFolder) {
  TempDir t;
  auto first = Issue("mags/one/"), second = Issue("mags/two/");
  second.push_back({Entry::File, "mags/two/which.txt", "two", {}});
  fs::path archive = t.path / "two.zip";
  ASSERT_EQ(archivewriter::Write(archive.string(), "zip", Join(first, second)), "");
  const std::string a = archive.string();
  struct Case {
    std::string path;
    std::string error;  // expected in the error; empty: opens
    bool two;           // which.txt is there
    std::string note;   // expected in the one line
  };
  const std::vector<Case> cases = {
      {a, "", false, "2 folders hold data; using mags/one; the others: mags/two (name one as " + a + "/FOLDER)"},
      {a + "/mags/two", "", true, "using mags/two as named; the others: mags/one"},
      {a + "/MAGS/Two/", "", true, "using mags/two as named; the others: mags/one"},
      {a + "/mags", "", false, "using mags as named; the others: mags/one, mags/two"},
      {a + "/mags/three", a + " has no folder mags/three; folders that hold data: mags/one, mags/two", false, ""},
      {a + "/../two.zip/mags/one", "Not a directory", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Opened o = Open(c.path, t.path / "state");
    if (!c.error.empty()) {
      EXPECT_FALSE(o.r.location);
      EXPECT_NE(o.r.error.find(c.error), std::string::npos) << o.r.error;
      continue;
    }
    ASSERT_TRUE(o.r.location) << o.r.error;
    platform::DataEntry e;
    EXPECT_EQ(o.r.location->Find("which.txt", e), c.two);
    ASSERT_EQ(o.lines.size(), 1u) << AllLines(o.lines);
    EXPECT_NE(o.lines[0].find(c.note), std::string::npos) << o.lines[0];
  }
  // As the first argument, ARCHIVE/FOLDER is the data location.
  auto parsed = platform::ParseHostSettings({a + "/mags/two", "/SB"}, {});
  EXPECT_EQ(parsed.settings.dir, a + "/mags/two");
  EXPECT_EQ(parsed.settings.dosParams, std::vector<std::string>{"/SB"});
  EXPECT_FALSE(platform::NamesDataLocation(t.path.string() + "/none.zip/mags/two"));
}

// A backend that asks the program to end at its first turn.
class QuitAtOnce final : public platform::Backend {
 public:
  void Sync(platform::Machine& m, platform::Wait) override {
    ++syncs;
    m.RequestQuit();
  }
  int syncs = 0;
};

// Unpacking gives a quit request its turn: the program ends in the middle
// of opening a file that would take long to unpack, and before a program
// runs the listing stops when the process is asked to end.
TEST(HostileArchive, AQuitRequestEndsAnUnpackingInTheMiddle) {
  TempDir t;
  // bzip2 unpacks zeros slowly enough (a few tenths of a second for these)
  // that the pass is sure to reach its first turn.
  fs::path archive = t.path / "big.tar.bz2";
  constexpr uint64_t kBig = 40u << 20;  // not kept (larger than the cache takes): unpacked when opened
  ASSERT_EQ(archivewriter::Write(archive.string(), "tar",
                                 Join(Issue("issue/"), {{Entry::File, "issue/big.dat", "", {}, kBig}}), {"bzip2", ""}),
            "");
  platform::HostSettings hs;
  hs.dir = archive.string();
  hs.stateDir = (t.path / "state").string();
  ASSERT_EQ(platform::OpenHostDataLocation(hs, "veltmoor", [](const std::string&) {}), "");
  QuitAtOnce backend;
  platform::Machine m(hs, &backend);
  m.programName = "veltmoor";
  bool opened = false;
  auto result = platform::RunProgram(m, [&] {
    namespace dos = platform::dos;
    dos::RecordFile r;
    r.Assign("BIG.DAT");
    r.ResetReadOnly(1);
    opened = true;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(opened);
  EXPECT_GE(backend.syncs, 1);

  platform::SetQuitProbe([] { return true; });
  auto listing = platform::ListArchive(archive.string());
  platform::SetQuitProbe(nullptr);
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(listing.stopped, "the program was asked to end");
}

}  // namespace

namespace {

// An overlay folder that is a link or a file is refused, and the line says
// which (mkdir's "File exists" said neither).
TEST(OverlayFolder, ALinkOrAFileInItsPlaceIsNamed) {
  struct Case {
    const char* label;
    bool link;
    const char* said;
  };
  for (const Case& c :
       {Case{"a link", true, "is a symbolic link, not a folder"}, Case{"a file", false, "is a file, not a folder"}}) {
    SCOPED_TRACE(c.label);
    TempDir t;
    fs::path archive = t.path / "issue.zip";
    ASSERT_EQ(archivewriter::Write(archive.string(), "zip", Issue("issue/")), "");
    Opened first = Open(archive, t.path / "state");
    ASSERT_TRUE(first.r.location) << first.r.error;
    const fs::path overlay = platform::OverlayFolderFor((t.path / "state").string(), "veltmoor",
                                                        fs::canonical(archive).string(), first.r.location->List());
    fs::create_directories(overlay.parent_path());
    if (c.link)
      fs::create_directory_symlink(t.path, overlay);
    else
      std::ofstream(overlay) << "x";
    Opened again = Open(archive, t.path / "state");
    EXPECT_FALSE(again.r.location);
    EXPECT_NE(again.r.error.find(overlay.string() + " " + c.said), std::string::npos) << again.r.error;
  }
}

}  // namespace
