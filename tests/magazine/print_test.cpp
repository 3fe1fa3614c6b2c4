// Printing the open article.
#include <gtest/gtest.h>

#include "fixture.h"
#include "magazine/magazine.h"

namespace magtest {
namespace {

// Follows the identity line in each expected header below. It is a std::string, so the literals on
// either side can be joined to it with +.
const std::string kHeader2 = "Please refer to \"The Boring Legal Bit\" for legal info\r\n";

// Writes the lines as the article ART, starts the program, picks the first list row and opens it,
// so a test begins with the viewer on screen. The default text printer collects what PrinterOutput
// returns.
std::unique_ptr<Session> OpenViewer(Issue& issue, const std::vector<std::string>& lines,
                                    std::vector<std::string> hostArgs = {"--printer=text"}) {
  issue.Article("ART", lines);
  auto s = Start(issue, std::move(hostArgs));
  Click(*s, ListRow(1));
  Click(*s, kViewIcon);
  return s;
}

// Leaves the question open, so the caller has to answer it. A failed ASSERT here returns from this
// helper only and the test itself runs on.
void AskToPrint(Session& s) {
  Click(s, kPrintIcon);
  ASSERT_TRUE(BoxLine(s, 260, "Are you sure?"));
}

TEST(Print, SendsTheHeaderAndTheLinesWithoutMarkersThenAFormFeed) {
  Issue issue;
  // After the title come the screen-shot count and that many picture names, then the text. The
  // count prints as an empty line and the two names print nothing.
  auto s = OpenViewer(issue, {"~`Title", "2", "A.PCX", "B.PCX", "~`A", "`~B", "~~C", "plain"});
  AskToPrint(*s);
  Snapshot(*s, "print-question");
  Click(*s, kYes);
  EXPECT_EQ(s->PrinterOutput(), "Printed from Veltmoor Veltmoor Issue 7\r\n" + kHeader2 +
                                    "\r\n"
                                    "Title\r\n"
                                    "\r\n"  // the screen-shot count, emptied
                                    "A\r\n"
                                    "~B\r\n"
                                    "~C\r\n"
                                    "plain\r\n"
                                    "\f\r\n");
  EXPECT_FALSE(BoxLine(*s, 235, "Please Wait"));
}

TEST(Print, NoAndCancelPrintNothing) {
  for (Point answer : {kNo, kConfirmCancel}) {
    Issue issue;
    auto s = OpenViewer(issue, {"Title", "text"});
    // Taken before the question opens, so the comparison after the answer shows that the box is
    // gone and what it covered is back.
    auto viewer = Screen(*s);
    AskToPrint(*s);
    Click(*s, answer);
    EXPECT_EQ(s->PrinterOutput(), "");
    EXPECT_EQ(Screen(*s), viewer);
  }
}

TEST(Print, CancelAfterTheFirstLineStillEndsWithAFormFeed) {
  Issue issue;
  auto s = OpenViewer(issue, {"Title", "second", "third", "fourth"});
  AskToPrint(*s);
  // Hold Yes, type the Cancel shortcut, let go: the key waits for the
  // progress box's Cancel button, which is checked after the first line.
  s->MoveTo(kYes.x, kYes.y);
  s->WaitIdle();
  s->Press();
  s->WaitIdle();
  s->Key('c');
  s->Release();
  s->WaitIdle();
  // Only the title got out before the cancel was seen, yet the form feed still follows it.
  EXPECT_EQ(s->PrinterOutput(), "Printed from Veltmoor Veltmoor Issue 7\r\n" + kHeader2 + "\r\nTitle\r\n\f\r\n");
}

TEST(Print, AnEmptyIdentityLineLeavesTheBlankInTheHeader) {
  Issue issue;
  // The file is emptied, not removed, because start-up ends when it is missing.
  issue.Write("VELTMOOR.CFG", "");
  auto s = OpenViewer(issue, {"Title", "text"});
  AskToPrint(*s);
  Click(*s, kYes);
  // "Printed from Veltmoor " is 22 characters and CR LF makes 24: the blank before the identity
  // stays although nothing follows it.
  EXPECT_EQ(s->PrinterOutput().substr(0, 24), "Printed from Veltmoor \r\n");
}

TEST(Print, AFailingPrinterIsToldOnceAndTheViewerGoesOn) {
  Issue issue;
  auto s = OpenViewer(issue, {"Title", "text", "more"}, {"--printer=none"});
  AskToPrint(*s);
  Click(*s, kYes);
  EXPECT_TRUE(BoxLine(*s, 220, "Printer not responding"));
  EXPECT_TRUE(BoxLine(*s, 235, "Check ON LINE and"));
  EXPECT_TRUE(BoxLine(*s, 250, "try again."));
  Snapshot(*s, "print-error");
  Click(*s, kMessageOk);
  EXPECT_FALSE(BoxLine(*s, 220, "Printer not responding"));
  EXPECT_EQ(s->PrinterOutput(), "");
  EXPECT_FALSE(s->Ended());
  // The next job tries again from the start.
  AskToPrint(*s);
  // The same message again shows that the first failure did not switch printing off.
  Click(*s, kYes);
  EXPECT_TRUE(BoxLine(*s, 220, "Printer not responding"));
}

TEST(Print, PrintedLineRemovesOneTildeThenOneGraveAccent) {
  // The order matters: "~`both" loses its tilde and then the grave accent now in front, while
  // "`~grave first" has no tilde in front at the first step and loses only the accent. Markers
  // further along, as in "mid~dle`", stay.
  const std::pair<const char*, const char*> cases[] = {
      {"~`both", "both"}, {"`~grave first", "~grave first"}, {"~~two", "~two"},
      {"``two", "`two"},  {"mid~dle`", "mid~dle`"},          {"", ""},
  };
  for (auto [line, printed] : cases) EXPECT_EQ(magazine::PrintedLine(line), printed) << line;
}

}  // namespace
}  // namespace magtest
