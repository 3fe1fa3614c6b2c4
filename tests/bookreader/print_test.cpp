// Printing the chapter on screen.
#include "tests/bookreader/leafmere_session.h"

namespace leaftest {
namespace {

using platform::headless::DumpScreenOnFailure;

// Builds the text expected from the printer: exactly 40 lines, each ended by CR LF. Two lines
// given are followed by 38 empty ones, and entries past the 40th would be left out.
std::string Printout(const Lines& lines) {
  std::string out;
  for (int k = 0; k < 40; ++k)
    out += (k < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(k)] : "") + "\r\n";
  return out;
}

// Opens the question with the Print tile, checks its wording and answers by key. Type waits until
// idle, so on return the printing has been done or refused and the output can be read.
void PrintAndAnswer(Session& s, const std::string& answer) {
  ClickTile(s, kPrintX);
  ASSERT_TRUE(QuestionUp(s, "Print topic..."));
  EXPECT_TRUE(BoxLineShows(s, 210, "Ready to print current"));
  EXPECT_TRUE(BoxLineShows(s, 220, "topic to printer."));
  EXPECT_TRUE(BoxLineShows(s, 260, "Are you sure?"));
  Type(s, answer);
}

TEST(Printing, TheChapterOnScreenAsFortyLines) {
  BookDir dir;
  dir.Book("BOOK.001",
           {"Printable", "@First", "one", "two", "@Second", "Line A", "~Marked line", "", "$hidden", "Line E \x9C 5"});
  // The host argument makes the printer collect plain text, which PrinterOutput then returns.
  auto s = Start(dir, {"001"}, {"--printer=text"});
  DumpScreenOnFailure dump(*s);
  ClickHeading(*s, 2);
  PrintAndAnswer(*s, "y");
  EXPECT_FALSE(QuestionUp(*s, "Print topic..."));
  EXPECT_FALSE(MessageBoxUp(*s, "Print File..."));
  // The tilde is not printed, and the empty line and the $ line both take up an empty line. The
  // byte \x9C goes out unchanged, whereas the copy hint turns it into UTF-8.
  EXPECT_EQ(s->PrinterOutput(), Printout({"Line A", "Marked line", "", "", "Line E \x9C 5"}));
  // The forty lines go out as a single job.
  EXPECT_EQ(s->machine().printer.jobs, 1);
  EXPECT_TRUE(PageLineShows(*s, 1, "Line A"));
}

TEST(Printing, BeforeAnyChoiceChapterOneIsPrinted) {
  BookDir dir;
  dir.Book("BOOK.001", {"Printable", "@First", "one", "two", "@Second", "other"});
  auto s = Start(dir, {"001"}, {"--printer=text"});
  // No heading has been clicked, so what prints is the chapter shown after loading.
  PrintAndAnswer(*s, "y");
  EXPECT_EQ(s->PrinterOutput(), Printout({"one", "two"}));
}

TEST(Printing, ABookWithoutChaptersPrintsFortyEmptyLines) {
  BookDir dir;
  // The only line is the title, so there is no chapter and no text, yet a full page of empty lines
  // is still sent.
  dir.Book("BOOK.001", {"Nothing here"});
  auto s = Start(dir, {"001"}, {"--printer=text"});
  PrintAndAnswer(*s, "y");
  EXPECT_EQ(s->PrinterOutput(), Printout({}));
}

TEST(Printing, OnlyYesPrints) {
  BookDir dir;
  dir.Book("BOOK.001", {"Printable", "@First", "one"});
  for (const char* answer : {"n", "c"}) {
    SCOPED_TRACE(answer);
    auto s = Start(dir, {"001"}, {"--printer=text"});
    PrintAndAnswer(*s, answer);
    EXPECT_FALSE(QuestionUp(*s, "Print topic..."));
    EXPECT_EQ(s->PrinterOutput(), "");
    // Checked besides the empty output, because a refused print must not even start a job.
    EXPECT_EQ(s->machine().printer.jobs, 0);
  }
}

TEST(Printing, APrinterThatFailsIsReported) {
  BookDir dir;
  dir.Book("BOOK.001", {"Printable", "@First", "one"});
  auto s = Start(dir, {"001"}, {"--printer=none"});
  DumpScreenOnFailure dump(*s);
  PrintAndAnswer(*s, "y");
  ASSERT_TRUE(MessageBoxUp(*s, "Print File..."));
  EXPECT_TRUE(BoxLineShows(*s, 220, "Printer not responding"));
  EXPECT_TRUE(BoxLineShows(*s, 235, "Check ON LINE and"));
  EXPECT_TRUE(BoxLineShows(*s, 250, "try again."));
  // The box takes "o" for its button. The checks after it show that a failed print leaves the page
  // in place and the program running.
  Type(*s, "o");
  EXPECT_FALSE(MessageBoxUp(*s, "Print File..."));
  EXPECT_TRUE(PageLineShows(*s, 1, "one"));
  EXPECT_FALSE(s->Ended());
}

}  // namespace
}  // namespace leaftest
