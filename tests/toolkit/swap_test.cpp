// Large screen areas through the swap file on drive C: in ten strips.
#include "desktop_session.h"

namespace {

using namespace tktest;
namespace tk = toolkit;

// Record j of the file holds strip kOrder[j], with strips counted from 1 at the top. The order
// works from both ends towards the middle.
constexpr int kOrder[10] = {1, 10, 2, 9, 3, 8, 4, 7, 5, 6};
constexpr const char* kSwapName = "C:\\VMCDTMP.TMP";

struct Rect {
  int x1, y1, x2, y2;
  int Width() const { return x2 - x1 + 1; }
  // Distance from one strip to the next, rounded down. For rows 39 to 419 it is 382 / 10 = 38; for
  // 66 to 390 it is 326 / 10 = 32, which leaves a few rows at the bottom outside all strips.
  int H() const { return (y2 + 2 - y1) / 10; }
  // Bytes of one strip in the saved-image form.
  size_t RecordSize() const { return 4 + static_cast<size_t>(H() + 1) * 4 * ((Width() + 7) / 8) + 2; }
  // GoogleTest finds this function by itself and prints the rectangle with it when a case fails.
  friend void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
  }
};

// Save, cover with black, restore, each step when the test says so.
struct SwapRun {
  Rect r;
  // Moved on by the test: 0 waits with the stripes on the screen, 1 lets the save and the covering
  // run, 2 lets the restore run.
  std::atomic<int> step{0};
  // Each flag is set only after its toolkit call has returned, so it stays false while a notice
  // waits for an answer.
  std::atomic<bool> saved{false}, restored{false};
  // The returned function keeps a pointer to this object. The SwapRun must therefore have its
  // rectangle before the session starts and must outlive the session, which is why the tests
  // declare it first.
  std::function<void()> Entry() {
    return Desktop([this] {
      tk::S().ClockOn = false;
      PaintStripes();
      tk::ShowPointer();
      while (step == 0) tk::PollInput();
      tk::SaveScreenToFile(r.x1, r.y1, r.x2, r.y2, kSwapName);
      saved = true;
      tk::HidePointer();
      platform::graph::SetFillColour(0);
      platform::graph::Bar(r.x1, r.y1, r.x2, r.y2);
      tk::ShowPointer();
      while (step == 1) tk::PollInput();
      tk::RestoreScreenFromFile(r.x1, r.y1, r.x2, r.y2, kSwapName);
      restored = true;
    });
  }
};

// The name is compared in upper case because the host's spelling may differ. An empty path means
// there is no swap file.
fs::path SwapFile(const Session& s) {
  for (const auto& e : fs::directory_iterator(s.DriveC()))
    if (tk::UpperCase(e.path().filename().string()) == "VMCDTMP.TMP") return e.path();
  return {};
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pixel (x, row) of a saved image.
int ImagePixel(const std::string& img, size_t offset, int width, int x, int row) {
  const size_t bpr = (width + 7) / 8;
  int colour = 0;
  for (int p = 0; p < 4; ++p) {  // plane 3 first
    // Behind the 4-byte header each row is stored as four plane lines of bpr bytes, and the
    // leftmost pixel is the highest bit. Pixel 10 is in byte 1 under the mask 0x20.
    auto byte = static_cast<uint8_t>(img[offset + 4 + (row * 4 + p) * bpr + x / 8]);
    if (byte & (0x80 >> (x % 8))) colour |= 8 >> p;
  }
  return colour;
}

class SwapStrips : public ::testing::TestWithParam<Rect> {};

TEST_P(SwapStrips, TenRecordsInTheirOrderAndBackAgain) {
  const Rect r = GetParam();
  FixtureDir dir;
  SwapRun run;
  run.r = r;
  Session s(MakeOptions(dir), run.Entry());
  ASSERT_TRUE(s.WaitIdle());
  auto before = Screen(s);
  run.step = 1;
  ASSERT_TRUE(Resume(s));
  ASSERT_TRUE(run.saved);

  fs::path file = SwapFile(s);
  ASSERT_FALSE(file.empty());
  const std::string bytes = ReadAll(file);
  const size_t rec = r.RecordSize();
  // ImagePixel does not check its offsets, so the size has to be right before any record is read.
  ASSERT_EQ(bytes.size(), 10 * rec);
  const int h = r.H();
  for (int j = 0; j < 10; ++j) {
    const size_t at = j * rec;
    // In the full-screen case strip 10 starts at 9 * 48 = 432 and ends at row 480, one below the
    // screen.
    const int top = r.y1 + (kOrder[j] - 1) * h;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8, r.Width() - 1);
    // Both header words hold the size less one, low byte first, so h stands for h + 1 rows.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8, h);
    int wrong = 0;
    // The row numbered h is also the first row of the next strip, so neighbouring strips overlap
    // by one row.
    for (int row = 0; row <= h; ++row)
      for (int x = 0; x < r.Width(); ++x) {
        int y = top + row;
        int want = y < 480 ? before[y * 640 + r.x1 + x] : 0;  // below the screen captures blank
        wrong += ImagePixel(bytes, at, r.Width(), x, row) != want;
      }
    EXPECT_EQ(wrong, 0) << "record " << j + 1 << " (strip " << kOrder[j] << ")";
  }

  run.step = 2;
  ASSERT_TRUE(Resume(s));
  ASSERT_TRUE(run.restored);
  EXPECT_TRUE(SwapFile(s).empty());  // deleted after the restore
  auto after = Screen(s);
  // The last row any strip reaches. For the third rectangle it is 66 + 320 = 386, so rows 387 to
  // 390 keep the black of the covering bar.
  const int lastRow = std::min(479, r.y1 + 10 * h);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool uncovered = x >= r.x1 && x <= r.x2 && y > lastRow && y <= r.y2;  // neither saved nor restored
      wrong += after[y * 640 + x] != (uncovered ? 0 : before[y * 640 + x]);
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, SwapStrips,
                         ::testing::Values(Rect{0, 0, 639, 479},      // h = 48, the tenth strip reaches row 480
                                           Rect{23, 39, 612, 419},    // h = 38, rows 39-419 exactly
                                           Rect{159, 66, 483, 390}),  // h = 32, rows 387-390 left out
                         [](const auto& p) {
                           return "y" + std::to_string(p.param.y1) + "h" + std::to_string(p.param.H());
                         });

TEST(Swap, FullDriveShowsOneNoticeAfterTheStrips) {
  const Rect r{23, 39, 612, 419};
  FixtureDir dir;
  SwapRun run;
  run.r = r;
  Session s(MakeOptions(dir), run.Entry());
  ASSERT_TRUE(s.WaitIdle());
  // Room for three whole records and 10 bytes. The fourth does not fit, and the size check below
  // shows that no part of it is left in the file.
  s.machine().dos.driveCQuota = static_cast<int64_t>(3 * r.RecordSize() + 10);
  run.step = 1;
  ASSERT_TRUE(Resume(s));
  ASSERT_FALSE(run.saved);  // the notice waits for its Ok
  // The notice is centred on column 315 with characters 8 pixels wide, so a text of 16 characters
  // starts 4 * 16 pixels to the left.
  EXPECT_TRUE(s.TextAt(315 - 4 * 16, 220, "Error writing to", 0, 1, 15));
  EXPECT_TRUE(s.TextAt(315 - 4 * 8, 235, "Drive C:", 0, 1, 15));
  EXPECT_TRUE(s.TextAt(315 - 4 * 12, 250, "May be full!", 0, 1, 15));
  EXPECT_EQ(ReadAll(SwapFile(s)).size(), 3 * r.RecordSize());
  // One click on Ok is enough for the save to return, so the remaining strips bring no notices of
  // their own.
  s.Click(314, 288);
  ASSERT_TRUE(run.saved);
  EXPECT_FALSE(s.TextAt(315 - 4 * 12, 250, "May be full!", 0, 1, 15));
  EXPECT_EQ(s.Pixel(300, 250), 0);  // the program went on to its covering drawing
}

TEST(Swap, DeletedSwapFileLeavesTheCoveringDrawing) {
  const Rect r{159, 66, 483, 390};
  FixtureDir dir;
  SwapRun run;
  run.r = r;
  Session s(MakeOptions(dir), run.Entry());
  ASSERT_TRUE(s.WaitIdle());
  run.step = 1;
  ASSERT_TRUE(Resume(s));
  ASSERT_TRUE(run.saved);
  // The program is waiting at step 1 here, with the area already black and its only copy in this
  // file.
  fs::remove(SwapFile(s));
  run.step = 2;
  ASSERT_TRUE(Resume(s));
  ASSERT_FALSE(run.restored);
  EXPECT_TRUE(s.TextAt(315 - 4 * 17, 220, "Swapfile has been", 0, 1, 15));
  EXPECT_TRUE(s.TextAt(315 - 4 * 16, 235, "deleted.  Screen", 0, 1, 15));
  EXPECT_TRUE(s.TextAt(315 - 4 * 17, 250, "will not restore!", 0, 1, 15));
  s.SavePng(PictureDir() / "toolkit-swapfile-notice.png");
  s.Click(314, 288);
  ASSERT_TRUE(run.restored);
  // The notice put back what it covered: the black drawing, not the stripes.
  for (int y = r.y1; y <= r.y2; y += 7)
    for (int x = r.x1; x <= r.x2; x += 7) ASSERT_EQ(s.Pixel(x, y), 0) << x << "," << y;
}

// A missing swap file brings a notice, but one that exists with the wrong length or the wrong
// content ends the program. Each case needs its own session for that reason.
TEST(Swap, DamagedSwapFileIsARunTimeError) {
  struct Case {
    const char* name;
    size_t bytes;  // of the given record size
  };
  const Rect r{23, 39, 612, 419};
  for (Case c : {Case{"short", 4 * r.RecordSize()}, Case{"foreign", 10 * r.RecordSize()}}) {
    SCOPED_TRACE(c.name);
    FixtureDir dir;
    SwapRun run;
    run.r = r;
    Session s(MakeOptions(dir), run.Entry());
    ASSERT_TRUE(s.WaitIdle());
    run.step = 1;
    ASSERT_TRUE(Resume(s));
    ASSERT_TRUE(run.saved);
    {
      // The inner block closes the stream, so the new bytes are in the file before the restore
      // reads it.
      std::ofstream out(SwapFile(s), std::ios::binary | std::ios::trunc);
      out << std::string(c.bytes, '\xFF');
    }
    run.step = 2;
    ASSERT_TRUE(Resume(s));
    ASSERT_TRUE(s.Ended());
    EXPECT_TRUE(s.Result().runtimeError);
    EXPECT_EQ(s.Result().exitCode, 100);
  }
}

}  // namespace
