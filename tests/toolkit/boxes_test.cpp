// The modal boxes: their answers by mouse, key and Esc, and the screen
// under them put back exactly.
#include "desktop_session.h"
#include "platform/input.h"

namespace {

using namespace tktest;
namespace tk = toolkit;
namespace keys = platform::keys;

enum class Box { Message, Confirm, YesNoCancel, Error };

// Does not return until the box has been answered, so whoever calls it needs the answer to come
// from another thread.
void OpenBox(Box box) {
  switch (box) {
    case Box::Message: tk::MessageBox("Notice", "The first line", "second", "and a third"); break;
    case Box::Confirm: tk::ConfirmBox("Question", "Print the article", "on LPT1?", ""); break;
    case Box::YesNoCancel:
      tk::YesNoCancelBox("Warning", "This book is longer", "than 100 chapters.", "Only the first 100", "are shown.",
                         "Load it anyway?");
      break;
    case Box::Error: tk::ErrorBox("Error", "Error writing to", "Drive C:", "May be full!"); break;
  }
}

// A striped screen with the pointer shown; the box opens when `go` is set
// and `done` tells that it returned.
struct BoxRun {
  std::atomic<bool> go{false}, done{false};
  std::function<void()> Entry(Box box) {
    // The function keeps a pointer to the BoxRun, which must therefore outlive the session; the
    // tests declare it first for that reason.
    return Desktop([this, box] {
      // The clock would change pixels between the two screens that are compared.
      tk::S().ClockOn = false;
      PaintStripes();
      tk::ShowPointer();
      while (!go) tk::PollInput();
      OpenBox(box);
      done = true;
    });
  }
};

struct Answer {
  const char* name;
  Box box;
  enum { Click, Key, Extended } how;
  int x, y;     // Click
  uint8_t key;  // Key / Extended
  // The values DialogResult and DialogCancelled must have afterwards. The test sets
  // DialogCancelled to true beforehand, so for the boxes that leave it alone the expected value is
  // true even after Ok.
  bool result, cancelled;
};

class BoxAnswers : public ::testing::TestWithParam<Answer> {};
// Named by its case, not by its bytes.
void PrintTo(const Answer& c, std::ostream* os) { *os << c.name; }

TEST_P(BoxAnswers, ClosesWithItsAnswerAndPutsTheScreenBack) {
  const Answer& a = GetParam();
  FixtureDir dir;
  BoxRun run;
  // The toolkit's own pointer, so that it is part of the compared pixels.
  Session s(MakeOptions(dir, {}, {"/M"}), run.Entry(a.box));
  DumpScreenOnFailure dump(s);
  // The pointer is part of the compared picture, so it waits at a fixed spot outside the boxes and
  // returns to that spot before the second look.
  s.MoveTo(600, 450);
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  tk::S().DialogCancelled = true;  // only YesNoCancelBox sets it
  run.go = true;
  ASSERT_TRUE(Resume(s));
  // The box must be open and waiting by now, else the answer below would go to the desktop.
  ASSERT_FALSE(run.done);

  // A key that is no answer leaves the box open.
  s.Type("q");
  ASSERT_FALSE(run.done);

  switch (a.how) {
    case Answer::Click: s.Click(a.x, a.y); break;
    case Answer::Key: s.Key(a.key); break;
    case Answer::Extended: s.ExtendedKey(a.key); break;
  }
  ASSERT_TRUE(s.WaitIdle());
  ASSERT_TRUE(run.done);
  EXPECT_EQ(tk::S().DialogResult, a.result);
  EXPECT_EQ(tk::S().DialogCancelled, a.cancelled);
  // What was saved from under the box must be given up once it is drawn back, or a later restore
  // would paint it again.
  EXPECT_TRUE(tk::S().SavedArea.empty());

  // A click has moved the pointer; without going back to the first spot the two screens would
  // differ by the pointer alone.
  s.MoveTo(600, 450);
  ASSERT_TRUE(s.WaitIdle());
  std::string where;
  EXPECT_EQ(Differences(before, Screen(s), &where), 0) << "first difference at " << where;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxAnswers,
    ::testing::Values(Answer{"MessageOk", Box::Message, Answer::Click, 314, 288, 0, true, true},
                      Answer{"MessageCloseBox", Box::Message, Answer::Click, 217, 186, 0, true, true},
                      Answer{"MessageEsc", Box::Message, Answer::Key, 0, 0, keys::Esc, true, true},
                      Answer{"MessageO", Box::Message, Answer::Key, 0, 0, 'o', true, true},
                      Answer{"ConfirmOk", Box::Confirm, Answer::Click, 276, 288, 0, true, true},
                      Answer{"ConfirmCancel", Box::Confirm, Answer::Click, 340, 288, 0, false, true},
                      Answer{"ConfirmCloseBox", Box::Confirm, Answer::Click, 217, 186, 0, false, true},
                      Answer{"ConfirmEsc", Box::Confirm, Answer::Key, 0, 0, keys::Esc, false, true},
                      Answer{"ConfirmO", Box::Confirm, Answer::Key, 0, 0, 'o', true, true},
                      Answer{"ConfirmC", Box::Confirm, Answer::Key, 0, 0, 'c', false, true},
                      Answer{"YesClick", Box::YesNoCancel, Answer::Click, 250, 288, 0, true, false},
                      Answer{"NoClick", Box::YesNoCancel, Answer::Click, 300, 288, 0, false, false},
                      Answer{"CancelClick", Box::YesNoCancel, Answer::Click, 360, 288, 0, false, true},
                      Answer{"YesNoCancelCloseBox", Box::YesNoCancel, Answer::Click, 185, 186, 0, false, true},
                      Answer{"YesNoCancelEsc", Box::YesNoCancel, Answer::Key, 0, 0, keys::Esc, false, true},
                      Answer{"YesKey", Box::YesNoCancel, Answer::Key, 0, 0, 'y', true, false},
                      Answer{"NoKey", Box::YesNoCancel, Answer::Key, 0, 0, 'n', false, false},
                      Answer{"CancelKey", Box::YesNoCancel, Answer::Key, 0, 0, 'c', false, true},
                      Answer{"ErrorOk", Box::Error, Answer::Click, 314, 288, 0, true, true},
                      Answer{"ErrorGadget", Box::Error, Answer::Click, 393, 185, 0, true, true},
                      Answer{"ErrorEsc", Box::Error, Answer::Key, 0, 0, keys::Esc, true, true},
                      Answer{"ErrorO", Box::Error, Answer::Key, 0, 0, 'o', true, true}),
    [](const auto& p) { return std::string(p.param.name); });

struct Look {
  const char* file;
  Box box;
};

// Opens one box after the other, each in a new session, and checks chosen pixels and texts. The
// saved pictures are for looking at; nothing here compares them.
TEST(Boxes, LookAsLaidOut) {
  for (Look look : {Look{"toolkit-messagebox.png", Box::Message}, Look{"toolkit-confirmbox.png", Box::Confirm},
                    Look{"toolkit-yesnocancelbox.png", Box::YesNoCancel}, Look{"toolkit-errorbox.png", Box::Error}}) {
    SCOPED_TRACE(look.file);
    FixtureDir dir;
    BoxRun run;
    Session s(MakeOptions(dir), run.Entry(look.box));
    s.MoveTo(600, 450);
    ASSERT_TRUE(s.WaitIdle());
    run.go = true;
    ASSERT_TRUE(Resume(s));
    s.SavePng(PictureDir() / look.file);
    switch (look.box) {
      case Box::Message:
        EXPECT_EQ(s.Pixel(203, 173), 0);  // panel frame (x1 - 10, y1 - 30)
        EXPECT_EQ(s.Pixel(427, 317), 0);
        // Lines are centred on x = 315 at 8 pixels a character, so half a line is 4 times its
        // length: 14 characters start at 315 - 56 = 259.
        EXPECT_TRUE(s.TextAt(315 - 4 * 14, 220, "The first line", 0, 1, 15));
        EXPECT_TRUE(s.TextAt(315 - 4 * 6, 235, "second", 0, 1, 15));
        EXPECT_TRUE(s.TextAt(315 - 4 * 11, 250, "and a third", 0, 1, 15));
        EXPECT_TRUE(s.TextAt(298, 285, " Ok ", 0, 1, 8));
        break;
      case Box::Confirm:
        EXPECT_TRUE(s.TextAt(268, 285, "Ok", 0, 1, 8));
        EXPECT_TRUE(s.TextAt(318, 285, "Cancel", 0, 1, 8));
        break;
      case Box::YesNoCancel:
        // This box is 32 pixels wider on either side than the message box, 171 to 459 against 203
        // to 427, and so keeps the same centre.
        EXPECT_EQ(s.Pixel(171, 173), 0);
        EXPECT_EQ(s.Pixel(459, 317), 0);
        // The first pair is spelled out because the loop's list takes its element type from it.
        for (auto [y, text] : {std::pair{210, "This book is longer"}, {240, "are shown."}, {260, "Load it anyway?"}})
          EXPECT_TRUE(s.TextAt(315 - 4 * static_cast<int>(std::string(text).size()), y, text, 0, 1, 15)) << text;
        EXPECT_TRUE(s.TextAt(238, 285, "Yes", 0, 1, 8));
        // The blank after "No" is part of the label, which makes it as wide as "Yes".
        EXPECT_TRUE(s.TextAt(288, 285, "No ", 0, 1, 8));
        EXPECT_TRUE(s.TextAt(338, 285, "Cancel", 0, 1, 8));
        break;
      case Box::Error:
        EXPECT_TRUE(s.TextAt(219, 182, "Error", 0, 1, 8));
        EXPECT_TRUE(s.TextAt(373, 182, "Close", 0, 1, 8));
        EXPECT_TRUE(s.TextAt(315 - 4 * 12, 250, "May be full!", 0, 1, 15));
        EXPECT_TRUE(s.TextAt(298, 285, " Ok ", 0, 1, 8));
        EXPECT_EQ(s.Pixel(205, 171), 15);  // window edge (x1 - 8, y1 - 22)
        break;
    }
  }
}

TEST(Boxes, LongLineIsDrawnUnclipped) {
  FixtureDir dir;
  const std::string line(60, 'W');
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              tk::MessageBox("Wide", line, "", "");
            }));
  ASSERT_TRUE(s.WaitIdle());
  // 60 characters take 480 pixels and start at 315 - 240 = 75. They end at 555, past both edges of
  // the panel (203 and 427), and must still be drawn whole.
  EXPECT_TRUE(s.TextAt(75, 220, line, 0, 1, 15));
}

TEST(Boxes, ProgressAndInfoFramesAreClosedByTheCaller) {
  FixtureDir dir;
  // Keeps the two sides in step: the desktop function waits at each value while the test looks at
  // the screen, then the test raises it to let the next call happen.
  std::atomic<int> step{0};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              PaintStripes();
              tk::ShowPointer();
              while (step == 0) tk::PollInput();
              // Unlike the modal boxes this returns at once and leaves its frame on the screen
              // until RestoreBoxArea is called.
              tk::ProgressBox("Printing", "Printing page 1", "", "");
              while (step == 1) tk::PollInput();
              tk::RestoreBoxArea();
              while (step == 2) tk::PollInput();
              // A shared setting, so it is switched on for this one frame only and put back right
              // after.
              tk::S().WithCloseBox = true;
              tk::InfoBoxFrame("About");
              tk::S().WithCloseBox = false;
              while (step == 3) tk::PollInput();
              tk::RestoreInfoBoxArea();
            }));
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  step = 1;
  ASSERT_TRUE(Resume(s));
  EXPECT_TRUE(s.TextAt(315 - 4 * 15, 220, "Printing page 1", 0, 1, 15));
  // The same spot in both frames, 6 pixels in from the corner: 203 + 6 here and 171 + 6 for the
  // info box below, where the close box makes it colour 15.
  EXPECT_EQ(s.Pixel(209, 179), 1);  // no close box unless asked for
  s.SavePng(PictureDir() / "toolkit-progressbox.png");
  step = 2;
  ASSERT_TRUE(Resume(s));
  // The stripes make a part put back at the wrong place show up as differing pixels.
  EXPECT_EQ(Differences(before, Screen(s)), 0);
  step = 3;
  ASSERT_TRUE(Resume(s));
  EXPECT_EQ(s.Pixel(171, 173), 0);
  EXPECT_EQ(s.Pixel(177, 179), 15);  // the close box it was asked for
  s.SavePng(PictureDir() / "toolkit-infobox.png");
  step = 4;
  ASSERT_TRUE(Resume(s));
  EXPECT_EQ(Differences(before, Screen(s)), 0);
}

TEST(Boxes, RestoringWithNothingSavedChangesNothing) {
  FixtureDir dir;
  std::atomic<bool> go{false};
  Session s(MakeOptions(dir), Desktop([&] {
              tk::S().ClockOn = false;
              PaintStripes();
              while (!go) tk::PollInput();
              // No box has been opened in this session, so both calls find nothing saved and must
              // neither draw nor fail.
              tk::RestoreBoxArea();
              tk::RestoreInfoBoxArea();
            }));
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  go = true;
  ASSERT_TRUE(Resume(s));
  // Checked besides the pixels, since a session that had ended could still show the old picture.
  EXPECT_FALSE(s.Ended());
  EXPECT_EQ(Differences(before, Screen(s)), 0);
}

}  // namespace
