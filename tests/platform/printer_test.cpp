// The printer device and its sinks, and code page 437.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/host/print_sinks.h"
#include "platform/machine.h"
#include "platform/printer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs small programs that print to LPT1 or PRN on a simulated machine, then compares what reached
// the host with what was written. Print is the usual path: it builds a Machine from settings_,
// connects the printer chosen by settings_.printer, writes the lines as a text file and hands back
// the DOS error. The tests then look at the machine's printer and terminal, or at the files under
// root_. The tests at the end need no machine: they check the code page 437 and UTF-8 conversions
// directly.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ors-prn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    settings_.dir = root_.string();
    settings_.driveC = root_.string();
    // Neither folder of this path is created here, so a job that succeeds shows that the sink
    // makes the missing folders itself.
    settings_.printDir = (root_ / "prints" / "deeper").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Prints lines to device as a text file, the way the programs do.
  RunResult Print(const char* device, const std::vector<std::string>& lines, int* error, Machine** keep = nullptr) {
    // The machine outlives Print so that a test can inspect its printer and terminal. The next
    // Print replaces it, so anything wanted from one job must be read before the next begins.
    machine_ = std::make_unique<Machine>(settings_, nullptr);
    machine_->programName = "leafmere";
    ConnectHostPrinter(*machine_);
    if (keep) *keep = machine_.get();
    return RunProgram(*machine_, [&] {
      // With checking off, a failed write does not end the run. The fault stays pending until
      // IoResult is called, after Close, so one number covers opening, writing and closing.
      dos::IoCheckOff off;
      dos::TextFile f;
      f.Assign(device);
      f.Rewrite();
      for (const auto& l : lines) f.WriteLine(l);
      f.Close();
      *error = dos::IoResult();
    });
  }
  std::vector<fs::path> Jobs() {
    std::vector<fs::path> out;
    if (fs::exists(settings_.printDir))
      for (auto& e : fs::directory_iterator(settings_.printDir)) out.push_back(e.path());
    // directory_iterator gives no fixed order; sorting makes the index of a job repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path root_;
  HostSettings settings_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(PrinterTest, FileSinkGetsTheBytesExactlyAndAppends) {
  settings_.printer = "file:" + (root_ / "lpt.bin").string();
  int error = -1;
  Print("LPT1", {"Issue 7", "\xcd\xcd line"}, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(machine_->printer.everything, "Issue 7\r\n\xcd\xcd line\r\n");
  EXPECT_EQ(machine_->printer.jobs, 1);
  // The second job runs on a new machine, so only the file on disk can show both. WriteLine adds a
  // line end even to a lone form feed, hence the \f\r\n at the end of the expected bytes.
  Print("prn", {"\f"}, &error);
  EXPECT_EQ(Read(root_ / "lpt.bin"), "Issue 7\r\n\xcd\xcd line\r\n\f\r\n");
  EXPECT_TRUE(machine_->terminal.empty());
}

TEST_F(PrinterTest, FailingSinksReportDeviceWriteFault) {
  for (const std::string& setting : {std::string("none"), "file:" + (root_ / "no" / "such" / "dir" / "f").string()}) {
    SCOPED_TRACE(setting);
    settings_.printer = setting;
    int error = -1;
    RunResult r = Print("LPT1", {"a", "b"}, &error);
    EXPECT_EQ(error, 160);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(machine_->printer.everything, "");  // nothing was accepted
    EXPECT_FALSE(machine_->printer.sink);         // the job is over
  }
  // With checking on, the fault is a run-time error.
  settings_.printer = "none";
  // This body has no IoCheckOff, unlike the one in Print, so the same fault ends the program and
  // arrives as its exit code.
  Machine m(settings_, nullptr);
  ConnectHostPrinter(m);
  RunResult r = RunProgram(m, [] {
    dos::TextFile f;
    f.Assign("PRN");
    f.Rewrite();
    f.WriteLine("x");
  });
  EXPECT_EQ(r.exitCode, 160);
}

TEST_F(PrinterTest, TextSinkMakesOneUtf8FilePerJobAndTellsItsPath) {
  settings_.printer = "text";
  int error = -1;
  Print("PRN", {"caf\x82 \xcd\xb3", "\f"}, &error);
  EXPECT_EQ(error, 0);
  Print("PRN", {"second"}, &error);
  auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) {
    EXPECT_EQ(j.extension(), ".txt");
    EXPECT_EQ(j.filename().string().rfind("leafmere-", 0), 0u);
  }
  // With equal time stamps the later file sorts first, because the '-' of "-2.txt" comes before
  // the '.' of ".txt". The order of names therefore does not tell the order of jobs, and the
  // contents decide.
  std::string a = Read(jobs[0]), b = Read(jobs[1]);
  // Same second: the later job gets a -2 suffix; either way both are kept.
  if (a == "second\r\n") std::swap(a, b);
  EXPECT_EQ(a, "caf\u00e9 \u2550\u2502\r\n\f\r\n");
  EXPECT_EQ(b, "second\r\n");
  EXPECT_NE(machine_->terminal.find("Printed to " + settings_.printDir), std::string::npos);
}

TEST_F(PrinterTest, PdfSinkMakesNoPageOfTheLineEndAfterTheLastFormFeed) {
  settings_.printer = "pdf";
  // An article's print ends with a form feed and a line end.
  int error = -1;
  // WriteLine turns the last entry into \f\r\n. Were that line end to count as text after the
  // feed, it would open a second, blank page.
  Print("LPT1", {"Printed from Veltmoor ", "text", "\f"}, &error);
  EXPECT_EQ(error, 0);
  auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  std::string pdf = Read(jobs[0]);
  size_t pages = 0;
  // The search text is also the beginning of "/Type /Pages", the page tree node, so the
  // 12-character comparison keeps that node out of the count.
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 1u);
}

TEST_F(PrinterTest, PdfSinkMakesAPdfWithPagesAtFormFeedsAnd66Lines) {
  settings_.printer = "pdf";
  std::vector<std::string> lines = {"Page one \xe0\xe1", "\f", "after the feed"};
  for (int i = 0; i < 70; ++i) lines.push_back("line " + std::to_string(i));
  int error = -1;
  Print("LPT1", lines, &error);
  EXPECT_EQ(error, 0);
  auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].extension(), ".pdf");
  std::string pdf = Read(jobs[0]);
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  // Page 1 up to the form feed; 1 + 70 lines after it fill 66 and then 5 more.
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, 3u);
  EXPECT_NE(pdf.find("DejaVuSansMono"), std::string::npos);
  EXPECT_NE(machine_->terminal.find("Printed to " + jobs[0].string()), std::string::npos);
}

TEST_F(PrinterTest, AJobLeftOpenIsFinishedAtTheEnd) {
  settings_.printer = "text";
  Machine m(settings_, nullptr);
  m.programName = "veltmoor";
  ConnectHostPrinter(m);
  // Being static, the pointer is usable in the lambda without a capture. The file is on the heap
  // because it must outlive the run: RunError ends the body with the file still open.
  static dos::TextFile* leftOpen = nullptr;  // like a global file never closed
  RunResult r = RunProgram(m, [] {
    leftOpen = new dos::TextFile;
    leftOpen->Assign("LPT1");
    leftOpen->Rewrite();
    leftOpen->WriteLine("half a job");
    RunError(204);
  });
  EXPECT_EQ(r.exitCode, 204);
  auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(Read(jobs[0]), "half a job\r\n");
  EXPECT_NE(m.terminal.find("Printed to " + jobs[0].string()), std::string::npos);
  delete leftOpen;  // outside any run: must not touch the ended job
  leftOpen = nullptr;
  EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(PrinterTest, UnwritablePrintFolderFailsTheJob) {
  settings_.printer = "pdf";
  // A regular file stands where a parent folder is needed, so creating "sub" fails whatever rights
  // the test runs with, root included.
  std::ofstream(root_ / "blocker") << "x";
  settings_.printDir = (root_ / "blocker" / "sub").string();
  int error = -1;
  Print("LPT1", {"x"}, &error);
  EXPECT_EQ(error, 160);
}

TEST_F(PrinterTest, LpSinkSpoolsUtf8AndFailsWhenTheSpoolerFails) {
  // A stand-in lp on PATH that keeps its input and exits with a chosen status.
  fs::create_directories(root_ / "bin");
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  settings_.printer = "lp";
  struct Case {
    const char* what;
    int exitStatus;  // -1: no lp at all
    int error;
  };
  for (const Case& c : {Case{"spooled", 0, 0}, Case{"spooler refuses", 1, 160}, Case{"no spooler", -1, 160}}) {
    SCOPED_TRACE(c.what);
    // The script of the case before must go, or the "no spooler" case would still find an lp.
    fs::remove(root_ / "bin" / "lp");
    fs::remove(root_ / "spooled");
    if (c.exitStatus >= 0) {
      // The stream is a temporary, closed at the end of this statement, so the script is complete
      // before it is run. It calls cat by its full path because PATH will hold only the test's bin
      // folder.
      std::ofstream(root_ / "bin" / "lp")
          << "#!/bin/sh\n/bin/cat > " << (root_ / "spooled").string() << "\nexit " << c.exitStatus << "\n";
      fs::permissions(root_ / "bin" / "lp", fs::perms::owner_all);
    }
    // PATH is replaced, not extended, so an lp installed on the host can never receive the job.
    setenv("PATH", (root_ / "bin").c_str(), 1);
    int error = -1;
    Print("PRN", {"\xcd"}, &error);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(error, c.error);
    // The script reads all its input before it exits, so even the refusing spooler has the whole
    // job on file, and its status is known only after the last byte.
    if (c.exitStatus >= 0) {
      EXPECT_EQ(Read(root_ / "spooled"), "\u2550\r\n");
    }
  }
}

TEST(Cp437, TableAndRoundTrips) {
  EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xCD), U'\u2550');
  EXPECT_EQ(Cp437ToUnicode(0xF6), U'\u00F7');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  // Zero is left out because UnicodeToCp437 answers 0 for a character the code page lacks, as the
  // euro sign below shows.
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n' || b == '\f' || b == '\t') continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), 0);  // no euro sign in 437
  EXPECT_EQ(Cp437ToUtf8("a\r\n\f\t\x01\x0d"), "a\r\n\f\t\u263A\r");
  // The length is given because a plain literal would stop at the zero byte and make an empty
  // string.
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00", 1)), " ");
  EXPECT_EQ(Cp437ToUtf8("\xda\xc4\xbf"), "\u250C\u2500\u2510");
  // The screen's reading: the controls too are glyphs.
  EXPECT_EQ(Cp437GlyphsToUtf8(std::string("a\r\t\x00\x82", 5)), "a\u266A\u25CB \u00E9");
}

TEST(Utf8, EveryLengthOfSequence) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},              // two bytes
      {U'\u07FF', "\xDF\xBF"},              // the last of two
      {U'\u2302', "\xE2\x8C\x82"},          // three
      {U'\uFFFD', "\xEF\xBF\xBD"},          // the last of three
      {U'\U0001F600', "\xF0\x9F\x98\x80"},  // four
  };
  std::u32string all;
  std::string expected;
  for (const auto& [c, bytes] : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    std::string out;
    AppendUtf8(out, c);
    EXPECT_EQ(out, bytes);
    all += c;
    expected += bytes;
  }
  EXPECT_EQ(Utf8(all), expected);
  // Decoding the joined text also checks that each sequence ends where the next one starts.
  EXPECT_EQ(DecodeUtf8(expected, false), all);
  // A byte that starts no whole sequence: dropped, or kept as its value.
  const std::pair<std::string, std::u32string> malformed[] = {
      {"\xC3", U"\u00C3"},
      {"\xC3"
       "A",
       U"\u00C3A"},                   // no continuation byte
      {"\xE2\x8C", U"\u00E2\u008C"},  // cut short
      {"\x80"
       "b",
       U"\u0080b"},  // a continuation byte alone
  };
  for (const auto& [bytes, kept] : malformed) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(DecodeUtf8(bytes, true), kept);
    std::u32string dropped;
    // In these cases the stray bytes are all 0x80 or above and the good characters are ASCII, so
    // this filter yields the dropping result: C3 41 is kept as U+00C3 and A, and dropped to A
    // alone.
    for (char32_t c : kept)
      if (c < 0x80) dropped += c;
    EXPECT_EQ(DecodeUtf8(bytes, false), dropped);
  }
}

}  // namespace
}  // namespace platform
