// The abnormal-termination report, seen as the user sees it: the text
// screen after a run-time error, the wait for Enter, the exit status.
#include <gtest/gtest.h>
#include <ostream>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "fatal/fatal.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "toolkit/toolkit.h"

namespace {

using platform::headless::Options;
using platform::headless::Session;

// A row is 59 columns: a border and a space on either side of 55 columns of text. Line() and
// LineWithMark() pad to that same width, so the 55 must change along with these.
const std::string kTop = "┌[■]──┤ Abnormal Program Termination ├────────────────────┐";
const std::string kSeparator = "├─────────────────────────────────────────────────────────┤";
const std::string kBottom = "└─────────────────────────────────────────────────────────┘";

// Takes ASCII of at most 55 characters, as size() counts bytes. A longer text would wrap the
// unsigned subtraction and make std::string throw; an empty one gives a blank row inside the box.
std::string Line(const std::string& text) { return "│ " + text + std::string(55 - text.size(), ' ') + " │"; }

// Counts characters, not bytes, for the padding of marks written in UTF-8.
std::string LineWithMark(const std::string& mark, const std::string& text) {
  // The 2 is the mark and the space after it, one column each, although "■" takes three bytes. For
  // "File not found." the padding is 55 - 2 - 15 = 38 spaces.
  return "│ " + mark + " " + text + std::string(55 - 2 - text.size(), ' ') + " │";
}

std::vector<std::string> Expected(const std::string& mark, const std::string& text,
                                  const std::vector<std::string>& advice) {
  // Twelve rows are fixed: six here, four after the advice and two for the prompt. With two or
  // three lines of advice the report takes 14 or 15.
  std::vector<std::string> rows = {kTop,
                                   LineWithMark(mark, text),
                                   kSeparator,
                                   Line("Your ORVANE-series graphical application has terminated"),
                                   Line("abnormally due to the above condition."),
                                   Line("")};
  for (const auto& a : advice) rows.push_back(Line(a));
  for (const std::string& r : {kSeparator, Line("If you are unable to trace the problem, please contact"),
                               Line("your technical support department or ORS for advice."), kBottom})
    rows.push_back(r);
  rows.push_back("");
  rows.push_back("Press RETURN or ENTER to continue...");
  return rows;
}

// In the cases below the advice goes with the mark: "*" has this one, "#" file access and "■"
// hardware. The lines are broken by hand, since Line() pads but does not wrap.
const std::vector<std::string> kSoftware = {"This appears to be due to a software problem.  Please",
                                            "restart your computer and try again."};
const std::vector<std::string> kFileAccess = {"This appears to be due to a file access problem.  Make",
                                              "sure that at least 1Mb of space is available on disk,",
                                              "and if this problem persists, re-install the software."};
const std::vector<std::string> kHardware = {"This appears to be due to a hardware problem.  Please",
                                            "attempt to identify the cause before restarting."};

// A program that starts like both programs do and then fails.
std::function<void()> FailingProgram(const std::function<void()>& fail) {
  // fail is captured by copy, so the returned function does not depend on the caller's argument.
  // The handler goes in before the desktop starts, and the failure comes with the graphics screen
  // up, which the report has to leave.
  return [fail] {
    fatal::InstallHandler();
    toolkit::StartDesktop();
    toolkit::S().ClockOn = false;
    toolkit::ShowPointer();
    fail();
  };
}

Options InTempDir() {
  Options o;
  o.dir = std::filesystem::temp_directory_path();
  return o;
}

struct ReportCase {
  // Also the suffix of the test's name, for which GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  int code;
  std::function<void()> fail;
  std::string mark, text;
  const std::vector<std::string>* advice;
};

class FatalReport : public ::testing::TestWithParam<ReportCase> {};
// Named by its case, not by its bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FatalReport, IsShownUntilEnterAndTheStatusIsTheCode) {
  const ReportCase& c = GetParam();
  Session s(InTempDir(), FailingProgram(c.fail));
  platform::headless::DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_FALSE(s.Ended()) << "the report waits for Enter";
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Text);
  auto rows = s.TextRows();
  ASSERT_EQ(rows.size(), 25u);
  auto expected = Expected(c.mark, c.text, *c.advice);
  EXPECT_EQ(expected.size(), c.advice->size() == 3 ? 15u : 14u);
  // Rows below the report must be empty too, so nothing left on the screen from before goes
  // unnoticed.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], i < expected.size() ? expected[i] : "") << "row " << i + 1;
  if (c.code == 2) s.SavePng(platform::headless::ScreenDumpDir() / "fatal-report-2.png");

  s.Type("abc");  // echoed, then ignored
  EXPECT_FALSE(s.Ended());
  // Rows count from 0, so expected.size() is the row right under the prompt: index 14 or 15.
  EXPECT_EQ(s.TextRows()[expected.size()], "abc");
  s.Key('\r');
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(s.Ended());
  EXPECT_EQ(s.Result().status, c.code);
  EXPECT_EQ(s.Result().exitCode, c.code);
}

// Codes 2, 5 and 4 are raised directly; 100 comes from a failed read and 203 from a thrown
// std::bad_alloc, so those two also cover how a failure gets its number. Code 5 is a file error by
// its text but has the hardware mark and advice.
INSTANTIATE_TEST_SUITE_P(Codes, FatalReport,
                         ::testing::Values(ReportCase{"FileNotFound", 2, [] { platform::RunError(2); }, "#",
                                                      "File not found.", &kFileAccess},
                                           ReportCase{"AccessDeniedIsHardware", 5, [] { platform::RunError(5); }, "■",
                                                      "File access denied.", &kHardware},
                                           ReportCase{"DiskReadError", 100,
                                                      [] {
                                                        // Reading past the end of a short file.
                                                        platform::dos::RecordFile f;
                                                        f.Assign("C:\\SHORT.TMP");
                                                        f.Rewrite(1);
                                                        f.Close();
                                                        // The file was created and closed without a byte
                                                        // written, so the first 16-byte record already lies
                                                        // past its end.
                                                        f.Reset(16);
                                                        char record[16];
                                                        f.Read(record);
                                                      },
                                                      "■", "Disk read error.", &kHardware},
                                           ReportCase{"OutOfMemory", 203, [] { throw std::bad_alloc(); }, "*",
                                                      "Heap overflow error. Please increase DOS memory.", &kSoftware},
                                           ReportCase{"TooManyFilesIsTheLongest", 4, [] { platform::RunError(4); }, "#",
                                                      "Too many open files - increase FILES in CONFIG.SYS",
                                                      &kFileAccess}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Fatal, OtherEndsShowNothing) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int status;
  };
  // 7 and 153 have no message, so they end with their number as the status but no report. The halt
  // ends with 1, which as a run-time error does have a message: the report must go by how the
  // program ended, not by the status alone.
  const Case cases[] = {
      {"unlisted run-time error 7", [] { platform::RunError(7); }, 7},
      {"unlisted 153", [] { platform::RunError(153); }, 153},
      {"normal end", [] {}, 0},
      {"refusal-style halt", [] { platform::Halt(0, 1); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(InTempDir(), FailingProgram(c.end));
    ASSERT_TRUE(s.WaitIdle());
    ASSERT_TRUE(s.Ended()) << "nothing waits for a key";
    EXPECT_EQ(s.Result().status, c.status);
    EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Planar640);  // the screen is left as it was
  }
}

TEST(Fatal, ReplacesAnEarlierHandler) {
  bool earlierCalled = false;
  Session s(InTempDir(), [&] {
    platform::SetExitHandler([&](int, bool) { earlierCalled = true; });
    fatal::InstallHandler();
    platform::RunError(2);
  });
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_TRUE(s.TextRows()[1].starts_with("│ # File not found.")) << s.TextRows()[1];
  s.Key('\r');
  s.WaitIdle();
  ASSERT_TRUE(s.Ended());
  EXPECT_FALSE(earlierCalled);
}

TEST(Fatal, MessageTable) {
  struct Case {
    int code;
    std::string message;
  };
  // A message is the mark, a space and the text. 0xFE is the square of code page 437, which the
  // screen rows give as "■"; the space also ends the hex escape, which would otherwise take in the
  // C of "Cannot". An empty message means the code has no report.
  const Case cases[] = {
      {1, "* Invalid function number."},
      {16, "\xFE Cannot remove current directory."},
      {18, "# No more files."},
      {106, "* Invalid numeric format."},
      {162, "\xFE Hardware failure."},
      {209, "\xFE Overlay file read error."},
      {216, "\xFE General Protection fault."},
      {0, ""},
      {7, ""},
      {13, ""},
      {155, ""},
      {217, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fatal::MessageFor(c.code), c.message) << c.code;
  int listed = 0;
  // Counting over the whole range catches an entry added or dropped that the cases do not name.
  for (int code = 0; code < 300; ++code) listed += !fatal::MessageFor(code).empty();
  EXPECT_EQ(listed, 46);
  // Mark, space and 50 characters, which leaves 3 of the box's 55 columns free.
  EXPECT_EQ(fatal::MessageFor(4).size(), 52u);
}

}  // namespace
