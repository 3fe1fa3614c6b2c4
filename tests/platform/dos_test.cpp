// DOS files with the run-time's semantics, names, search, free space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/host/start.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace dos;

// A data directory and a drive C: of its own for every test.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/ors-dos-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "c");
    settings_.dir = (root_ / "data").string();
    settings_.driveC = (root_ / "c").string();
    settings_.printer = "none";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes through the host, not through the code under test. Binary mode keeps line ends as
  // given, and the temporary stream closes at the end of the statement, so the file is complete
  // before a program opens it.
  void Put(const std::string& name, const std::string& bytes, const char* where = "data") {
    std::ofstream(root_ / where / name, std::ios::binary) << bytes;
  }
  // A file that is missing reads as an empty string.
  std::string Get(const std::string& name, const char* where = "data") {
    std::ifstream in(root_ / where / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Runs body as a program; returns how it ended.
  RunResult Run(const std::function<void()>& body) {
    // The location is opened once and stays in settings_, so later runs of the same test reuse it.
    if (!settings_.data) {
      EXPECT_EQ(OpenHostDataLocation(settings_, "test"), "");
    }
    // A new machine for each run: fileMode, driveCQuota and the like start afresh, while the files
    // on disk carry over from one run to the next.
    Machine m(settings_, nullptr);
    return RunProgram(m, body);
  }

  fs::path root_;
  // Read when a run builds its machine, so a test has to change it before calling Run.
  HostSettings settings_;
};

TEST_F(DosTest, TextLinesEndingsLimitsAndCtrlZ) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t maxLength;
    std::vector<std::string> lines;
  };
  // What exceeds maxLength is dropped up to the line end: of 300 x's the last 45 do not turn up as
  // a line of their own. Ctrl-Z ends the file, so after "tw" neither the rest of that line nor
  // "three" is read.
  const Case cases[] = {
      {"long line cut at 255", std::string(300, 'x') + "\r\nnext\r\n", 255, {std::string(255, 'x'), "next"}},
      {"line cut at 38",
       "0123456789012345678901234567890123456789ABC\r\nB\r\n",
       38,
       {"01234567890123456789012345678901234567", "B"}},
      {"CR LF", "one\r\ntwo\r\n", 255, {"one", "two"}},
      {"LF", "one\ntwo\n", 255, {"one", "two"}},
      {"lone CR", "one\rtwo\r", 255, {"one", "two"}},
      {"empty lines", "\r\n\r\nx", 255, {"", "", "x"}},
      {"Ctrl-Z in the middle", "one\r\ntw\x1ao\r\nthree\r\n", 255, {"one", "tw"}},
      {"no final line end", "last", 255, {"last"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("T.TXT", c.bytes);
    std::vector<std::string> got;
    RunResult r = Run([&] {
      TextFile f;
      f.Assign("T.TXT");
      f.Reset();
      while (!f.Eof()) got.push_back(f.ReadLine(c.maxLength));
      EXPECT_EQ(f.ReadLine(), "");  // at the end: empty, no error
      f.Close();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(DosTest, ReadIntegerLikeARead) {
  struct Case {
    std::string bytes;
    long value;
    int error;
  };
  // Blanks and line ends before the number are skipped, and finding nothing at all is 0 without an
  // error. A sign comes before the $ of a hexadecimal number. Any other character directly behind
  // the digits makes the whole number bad, with value 0 and error 106. The literal with \x1a is
  // split in two because the escape would otherwise take the 7 as another hex digit.
  const Case cases[] = {
      {"6000\r\n", 6000, 0},
      {"  \t\r\n -12", -12, 0},
      {"+7", 7, 0},
      {"$1F", 31, 0},
      {"-$10", -16, 0},
      {"", 0, 0},
      {"\r\n  \r\n", 0, 0},
      {"abc", 0, 106},
      {"12abc", 0, 106},
      {"$", 0, 106},
      {"-", 0, 106},
      {"99999999999999999999", 0, 106},
      {"5\x1a"
       "7",
       5, 0},
      // Too large for a long, also where the digits wrap 64 bits back into range.
      {"20000000000000000000", 0, 106},
      {"-20000000000000000000", 0, 106},
      {"$10000000000000000", 0, 106},
      {"9223372036854775807", 9223372036854775807L, 0},
      {"-9223372036854775808", -9223372036854775807L - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Put("VM.INI", c.bytes);
    // No case expects -1, so a run that ends before it reads the number fails both checks.
    long v = -1;
    int e = -1;
    Run([&] {
      // While this object lives, a failed operation leaves its error for IoResult instead of
      // ending the program.
      IoCheckOff off;
      TextFile f;
      f.Assign("vm.ini");
      f.Reset();
      v = f.ReadInteger();
      // Taking the result also clears it, so Close runs with no error pending.
      e = IoResult();
      f.Close();
    });
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(e, c.error);
  }
  // With checking on, a bad number ends the program.
  Put("VM.INI", "x");
  RunResult r = Run([&] {
    TextFile f;
    f.Assign("VM.INI");
    f.Reset();
    f.ReadInteger();
  });
  EXPECT_TRUE(r.runtimeError);
  // A run-time error ends the program with its number as the exit code.
  EXPECT_EQ(r.exitCode, 106);
}

TEST_F(DosTest, SeekEofSkipsBlanksAndLineEnds) {
  Put("N.TXT", "1 2\r\n  \r\n\t");
  Run([&] {
    TextFile f;
    f.Assign("N.TXT");
    f.Reset();
    EXPECT_FALSE(f.SeekEof());
    EXPECT_EQ(f.ReadInteger(), 1);
    EXPECT_EQ(f.ReadInteger(), 2);
    // Bytes are still left here, but they are all blanks and line ends, so SeekEof reports the
    // end. A loop that tested Eof would go round once more and read a 0 that is not in the file.
    EXPECT_TRUE(f.SeekEof());
  });
}

TEST_F(DosTest, WritingTextUsesCrLfAndAppendAdds) {
  RunResult r = Run([&] {
    TextFile f;
    f.Assign("OUT.TXT");
    f.Rewrite();
    f.Write("6000");
    f.WriteLine();
    f.WriteLine("x");
    f.Close();
    // The name from Assign outlives Close, so the file can be opened again without a new Assign.
    // Append goes on behind the two lines already there, where Rewrite would empty the file.
    f.Append();
    f.WriteLine("y");
    f.Close();
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("OUT.TXT"), "6000\r\nx\r\ny\r\n");
}

TEST_F(DosTest, NamesMatchWithoutRegardToCaseAndCreateAsSpelled) {
  Put("articles.vmx", "a\r\n");
  Put("Swap.Tmp", "s", "c");
  std::string first;
  RunResult r = Run([&] {
    EXPECT_TRUE(CanOpen("ARTICLES.VMX"));
    EXPECT_TRUE(CanOpen("C:\\SWAP.TMP"));
    EXPECT_TRUE(CanOpen("c:\\swap.tmp"));
    EXPECT_FALSE(CanOpen("REVIEWS.VMX"));
    TextFile f;
    f.Assign("Articles.VMX");
    f.Reset();
    first = f.ReadLine();
    f.Close();
    TextFile g;
    g.Assign("NewFile.Txt");
    g.Rewrite();
    g.Close();
    // Device names match in either case and with or without the colon, and they resolve to the
    // printer, not to a file in the data directory.
    auto p = ResolveName("lpt1:");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, HostName::Printer);
    EXPECT_EQ(ResolveName("Prn")->kind, HostName::Printer);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(first, "a");
  // Looked up through the host with the exact spelling, to show that the new name was not turned
  // into capitals.
  EXPECT_TRUE(fs::exists(root_ / "data" / "NewFile.Txt"));
}

TEST_F(DosTest, NamesThatWouldLeaveAreRefused) {
  // This file exists on drive C:, so "C:X" is refused for the form of the name and not because
  // there is nothing to find.
  Put("X", "secret", "c");
  for (const char* name :
       {"..\\X", "../X", "/etc/passwd", "D:\\X", "C:\\..\\X", "SUB\\X", "C:X", "..", "", "C:\\", "C:\\SUB\\X"}) {
    SCOPED_TRACE(name);
    RunResult r = Run([&] {
      EXPECT_FALSE(ResolveName(name));
      EXPECT_FALSE(CanOpen(name));
      TextFile f;
      f.Assign(name);
      // Checking is on, so the refusal ends the run with error 2; the two queries above merely
      // answer false and let it go on.
      f.Rewrite();
    });
    EXPECT_TRUE(r.runtimeError);
    EXPECT_EQ(r.exitCode, 2);
  }
}

TEST_F(DosTest, RewriteNeverFollowsASymbolicLink) {
  Put("target", "keep", "c");
  // The link bears the name the program is about to create. Had Rewrite opened through it,
  // "target" would have been emptied, which the last check would show.
  fs::create_symlink(root_ / "c" / "target", root_ / "c" / "VMCDTMP.TMP");
  int record = 0, text = 0;
  Run([&] {
    IoCheckOff off;
    RecordFile f;
    f.Assign("C:\\VMCDTMP.TMP");
    f.Rewrite(16);
    // Fetching the error here clears it. Otherwise the text file's calls would be blocked, and the
    // second IoResult would just return the first 5 again.
    record = IoResult();
    TextFile t;
    // Spelled in small letters, so the lookup without regard to case has to notice the link as
    // well.
    t.Assign("C:\\vmcdtmp.tmp");
    t.Rewrite();
    text = IoResult();
  });
  EXPECT_EQ(record, 5);
  EXPECT_EQ(text, 5);
  EXPECT_EQ(Get("target", "c"), "keep");
}

TEST_F(DosTest, CreatedFilesOnDriveCArePrivate) {
  Run([&] {
    RecordFile f;
    f.Assign("C:\\S.TMP");
    f.Rewrite(1);
    f.Close();
  });
  struct stat st;
  ASSERT_EQ(stat((root_ / "c" / "S.TMP").c_str(), &st), 0);
  // The mask drops the file type bits. Ordinary creation with mode 0666 under a umask of 022 would
  // give 0644, which others can read.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DosTest, RecordsInOrderSeekSizeAndBlocks) {
  RunResult r = Run([&] {
    RecordFile f;
    f.Assign("C:\\R.TMP");
    // The record size is 4 bytes, and sizes and positions below count records: ten records are 40
    // bytes but FileSize is 10.
    f.Rewrite(4);
    for (char c : std::string("ABCDEFGHIJ")) {
      std::string rec(4, c);
      f.Write(rec.data());
    }
    EXPECT_EQ(f.FileSize(), 10);
    EXPECT_EQ(f.FilePos(), 10);
    EXPECT_TRUE(f.Eof());
    // Record 3 starts at byte 12, the first D. The Read that follows moves on to record 4, which
    // leaves E to J, six records, for the BlockRead that asks for ten.
    f.Seek(3);
    char buf[4 * 10];
    f.Read(buf);
    EXPECT_EQ(std::string(buf, 4), "DDDD");
    EXPECT_EQ(f.BlockRead(buf, 10), 6u);  // short: no error
    EXPECT_EQ(std::string(buf, 4), "EEEE");
    EXPECT_TRUE(f.Eof());
    f.Close();
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Get("R.TMP", "c"), "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHHIIIIJJJJ");
}

TEST_F(DosTest, ReadPastEndCheckedAndUnchecked) {
  // Shorter than one record of 128 bytes, so a Read of a single record cannot be filled.
  Put("P.PCX", std::string(100, 'p'));
  RunResult checked = Run([&] {
    RecordFile f;
    f.Assign("P.PCX");
    f.ResetReadOnly(128);
    char header[128];
    f.Read(header);
    ADD_FAILURE() << "a short read did not end the program";
  });
  EXPECT_TRUE(checked.runtimeError);
  EXPECT_EQ(checked.exitCode, 100);

  // Unchecked: the first error is kept, the rest of the sequence does
  // nothing, and IoResult returns it once.
  Run([&] {
    IoCheckOff off;
    RecordFile f;
    f.Assign("P.PCX");
    f.ResetReadOnly(128);
    char rec[128];
    f.Read(rec);
    EXPECT_TRUE(Blocked());
    // Were this Seek carried out, the error would still be pending; the calls stay blocked until
    // IoResult fetches it.
    f.Seek(0);
    EXPECT_EQ(f.BlockRead(rec, 1), 0u);  // blocked: does nothing
    EXPECT_TRUE(f.Eof());                // loops waiting for the end still end
    f.Close();
    EXPECT_EQ(IoResult(), 100);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_FALSE(f.IsOpen());  // the host file was released all the same
  });

  // A pending unchecked error is raised by the next checked operation.
  RunResult later = Run([&] {
    {
      IoCheckOff off;
      TextFile t;
      t.Assign("MISSING.TXT");
      t.Reset();
    }
    TextFile u;
    u.Assign("VMRUN.INI");
    // The error has to be raised before the file is touched, hence the check below that VMRUN.INI
    // was not created.
    u.Rewrite();
    ADD_FAILURE() << "the pending error was not raised";
  });
  EXPECT_EQ(later.exitCode, 2);
  EXPECT_FALSE(fs::exists(root_ / "data" / "VMRUN.INI"));
}

TEST_F(DosTest, APendingErrorIsRaisedByTheNextCheckedOperation) {
  Put("A.TXT", "a");
  struct Case {
    const char* what;
    std::function<void()> operation;
  };
  // Without the pending error these would end otherwise: the closes with 103, the erase and the
  // reset without an error. Exit code 2 therefore shows that the earlier error was raised.
  const Case cases[] = {
      {"text close, never opened", [] { TextFile().Close(); }},
      {"record close, never opened", [] { RecordFile().Close(); }},
      {"erase", [] { Erase("A.TXT"); }},
      {"record reset",
       [] {
         RecordFile f;
         f.Assign("A.TXT");
         f.Reset(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run([&] {
      {
        IoCheckOff off;
        TextFile t;
        t.Assign("MISSING.TXT");
        t.Reset();
      }
      c.operation();
      ADD_FAILURE() << "the pending error was not raised";
    });
    EXPECT_TRUE(r.runtimeError);
    EXPECT_EQ(r.exitCode, 2);
  }
  // The erase was stopped before it did its work.
  EXPECT_TRUE(fs::exists(root_ / "data" / "A.TXT"));
}

TEST_F(DosTest, OpenModesAndMissingFiles) {
  Put("BOOK.001", "t");
  Run([&] {
    IoCheckOff off;
    TextFile t;
    t.Assign("NOPE.TXT");
    t.Reset();
    EXPECT_EQ(IoResult(), 2);
    t.Append();
    EXPECT_EQ(IoResult(), 2);
    RecordFile r;
    r.Assign("BOOK.001");
    // Reset opens by fileMode, here 0 for reading only, so the Write below fails with 5. Setting
    // it to 2 later takes effect with the next Reset.
    M().dos.fileMode = 0;
    r.Reset(1);
    char c = 0;
    r.Write(&c);
    EXPECT_EQ(IoResult(), 5);  // opened for reading only
    r.Close();
    M().dos.fileMode = 2;
    r.Reset(1);
    r.Read(&c);
    // Still the first byte of the original file, so the refused write changed nothing.
    EXPECT_EQ(c, 't');
    r.Close();
    EXPECT_EQ(IoResult(), 0);
    r.Close();
    EXPECT_EQ(IoResult(), 103);  // not open
  });
}

TEST_F(DosTest, ReadOnlyFileRefusesReadWriteOpen) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Put("SHOT!.PCX", "x");
  fs::permissions(root_ / "data" / "SHOT!.PCX", fs::perms::owner_read);
  Run([&] {
    IoCheckOff off;
    RecordFile f;
    f.Assign("SHOT!.PCX");
    // A plain Reset asks for writing too under the fileMode a run starts with, which the
    // permissions deny; ResetReadOnly opens the same file.
    f.Reset(1);
    EXPECT_EQ(IoResult(), 5);
    f.ResetReadOnly(1);
    EXPECT_EQ(IoResult(), 0);
    f.Close();
  });
}

TEST_F(DosTest, EraseAndCanOpenLeavesThePendingError) {
  Put("VM.INI", "1");
  fs::create_directories(root_ / "data" / "SUBDIR");
  Run([&] {
    IoCheckOff off;
    Erase("vm.ini");
    EXPECT_EQ(IoResult(), 0);
    EXPECT_FALSE(CanOpen("VM.INI"));
    Erase("VM.INI");
    EXPECT_EQ(IoResult(), 2);
    Erase("SUBDIR");
    EXPECT_EQ(IoResult(), 5);
    // Leaves error 2 pending on purpose. CanOpen then fails in its own way, and the IoResult after
    // it must still return the 2, neither cleared nor replaced.
    Erase("nothing");
    EXPECT_FALSE(CanOpen("SUBDIR"));  // a directory is not a file to read
    EXPECT_EQ(IoResult(), 2);
  });
}

TEST_F(DosTest, FullDriveCFailsWritesWith101) {
  int error = 0;
  Run([&] {
    // Room for one record of 8 bytes; a second would make 16, over the quota of 10.
    M().dos.driveCQuota = 10;
    IoCheckOff off;
    RecordFile f;
    f.Assign("C:\\VMCDTMP.TMP");
    f.Rewrite(8);
    char rec[8] = {};
    f.Write(rec);  // 8 of 10 bytes
    EXPECT_EQ(IoResult(), 0);
    f.Write(rec);  // would exceed
    error = IoResult();
    f.Close();
    // Data directory files are not on drive C:.
    RecordFile d;
    // If these 8 bytes counted as well, they would come on top of the 8 already on drive C: and
    // fail too.
    d.Assign("DATA.BIN");
    d.Rewrite(8);
    d.Write(rec);
    d.Close();
    EXPECT_EQ(IoResult(), 0);
  });
  EXPECT_EQ(error, 101);
}

TEST_F(DosTest, FreeSpace) {
  Run([&] {
    // Drives are numbered the DOS way: 0 is the current drive, 3 is C: and 4 is D:, which does not
    // exist here and gives -1.
    EXPECT_GT(DiskFree(0), 0);
    EXPECT_GT(DiskFree(3), 0);
    // A figure set here replaces the one worked out from the host.
    M().dos.driveCFree = 499999;
    EXPECT_EQ(DiskFree(3), 499999);
    EXPECT_EQ(DiskFree(4), -1);
  });
  // With no directory for it there is no drive C:. This needs a run of its own, since the machine
  // is built from the settings.
  settings_.driveC.clear();
  Run([&] { EXPECT_EQ(DiskFree(3), -1); });
}

TEST_F(DosTest, DirectorySearchWithDosWildcards) {
  for (const char* n :
       {"b.mod", "A.MOD", "song.Mod", "BOOK", "BOOK.BAK", "book.001", "H&T.VMX", "notes.txt", ".hidden.mod"})
    Put(n, "x");
  // A directory that fits *.MOD, to show that it is found just when the attributes ask for
  // directories.
  fs::create_directories(root_ / "data" / "DIR.MOD");
  // Collects the names of a whole search. They come back in capitals and sorted, whatever the
  // spelling on disk. Asking again after the end must keep giving 18, also when the first call
  // found nothing.
  auto names = [&](const char* pattern, uint8_t attributes) {
    std::vector<std::string> found;
    Run([&] {
      SearchRec rec;
      for (int e = FindFirst(pattern, attributes, rec); e == 0; e = FindNext(rec)) found.push_back(rec.name);
      EXPECT_EQ(FindNext(rec), 18);
    });
    return found;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("*.mod", attr::Archive), (V{"A.MOD", "B.MOD", "SONG.MOD"}));
  EXPECT_EQ(names("book.*", attr::Archive), (V{"BOOK", "BOOK.001", "BOOK.BAK"}));
  EXPECT_EQ(names("H&T.VMX", 0), (V{"H&T.VMX"}));
  EXPECT_EQ(names("?.MOD", 0), (V{"A.MOD", "B.MOD"}));
  // AnyFile adds the directory and the name with a leading dot, both of which the same pattern
  // left out above.
  EXPECT_EQ(names("*.MOD", attr::AnyFile), (V{".HIDDEN.MOD", "A.MOD", "B.MOD", "DIR.MOD", "SONG.MOD"}));
  EXPECT_EQ(names("*.XYZ", attr::AnyFile), V{});
  Run([&] {
    SearchRec rec;
    // A pattern with a path that leads out gives 3, path not found, unlike the 18 for no more
    // files.
    EXPECT_EQ(FindFirst("..\\*.*", 0, rec), 3);
    EXPECT_EQ(FindFirst("notes.txt", 0, rec), 0);
    EXPECT_EQ(rec.size, 1u);
    EXPECT_EQ(rec.attributes & attr::Directory, 0);
  });
}

TEST(Wildcard, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Name and extension are matched apart, and a missing dot means an empty extension: "BOOK.*"
  // takes "BOOK", but "*" does not take "BOOK.1". A ? may also stand for nothing at the end of a
  // part, so "BOO?" takes "BOO".
  const Case cases[] = {
      {"*.MOD", "song.mod", true}, {"*.MOD", "song.mo", false},  {"BOOK.*", "BOOK", true}, {"BOOK.*", "BOOKS.1", false},
      {"B?OK.*", "BOOK.1", true},  {"BOO?", "BOO", true},        {"*", "BOOK", true},      {"*", "BOOK.1", false},
      {"*.*", "BOOK.1", true},     {"BOOK.???", "book.1", true}, {"*.M*", "x.mod", true},  {"A*Z.TXT", "ABC.TXT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosTest, EnvironmentAndParameters) {
  // "path" is in small letters here and asked for in capitals below.
  settings_.environment = {{"BLASTER", "A220 I5 D1"}, {"path", "/bin"}};
  settings_.dosParams = {"001", "/xt"};
  Run([&] {
    EXPECT_EQ(GetEnv("BLASTER"), "A220 I5 D1");
    EXPECT_EQ(GetEnv("PATH"), "/bin");
    EXPECT_EQ(GetEnv("NONE"), "");
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), "001");
    EXPECT_EQ(ParamStr(2), "/xt");
    // Parameters count from 1; an index past the last or below zero gives an empty string.
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
  });
}

// A loop that does a service and polls, as a long load does, is busy: it
// must never read as resting, or the window sleeps between its steps.
TEST_F(DosTest, ServicesBetweenPollsAreWorkNeverRest) {
  std::string lines;
  // As many lines as the loop below has steps, so reading one line a step does not run out early.
  for (int i = 0; i < 4000; ++i) lines += "line\r\n";
  Put("LONG.TXT", lines);
  Put("A.MOD", "x");
  struct Case {
    const char* what;
    std::function<void(TextFile&)> service;
  };
  std::vector<uint8_t> area(graph::ImageSize(0, 0, 15, 15));
  const Case cases[] = {
      {"a line read from the file's buffer", [](TextFile& f) { (void)f.ReadLine(70); }},
      {"the end-of-file test", [](TextFile& f) { (void)f.Eof(); }},
      {"a file looked for", [](TextFile&) { (void)CanOpen("A.MOD"); }},
      {"a directory search",
       [](TextFile&) {
         SearchRec rec;
         (void)FindFirst("*.MOD", attr::AnyFile, rec);
       }},
      {"a screen area saved", [&](TextFile&) { graph::GetImage(0, 0, 15, 15, area.data()); }},
      {"a quit check of a long operation", [](TextFile&) { M().Sync(Wait::Work); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool restedInWork = false, restedAfter = false;
    Run([&] {
      BiosSetMode(0x12);
      TextFile f;
      f.Assign("LONG.TXT");
      f.Reset();
      // Far more polls than the idle rule needs, in count and in time.
      for (int i = 0; i < 4000; ++i) {
        c.service(f);
        (void)KeyPressed();
        // Kept once true, so a single rest anywhere in the 4000 steps is caught.
        restedInWork = restedInWork || M().Resting(Wait::Poll);
      }
      // The counterpart: with the service gone, the same polls must come to rest, which proves
      // that the first loop was long enough to show it.
      for (int i = 0; i < 4000 && !restedAfter; ++i) {
        (void)KeyPressed();
        restedAfter = M().Resting(Wait::Poll);
      }
      f.Close();
    });
    EXPECT_FALSE(restedInWork);
    EXPECT_TRUE(restedAfter);  // bare polls do come to rest
  }
}

}  // namespace
}  // namespace platform
