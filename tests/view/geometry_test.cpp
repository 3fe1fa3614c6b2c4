// Where the picture sits in the window and how the host pointer lands on
// the driver's 640x480.
#include <gtest/gtest.h>

#include <string>

#include "platform/view/geometry.h"

namespace {

using platform::view::FittingScale;
using platform::view::PictureRect;
using platform::view::Point;
using platform::view::Rect;
using platform::view::ScreenToWindow;
using platform::view::WindowToScreen;

TEST(PictureRect, IntegerScaledWhereItFitsLetterboxedAround) {
  struct Case {
    int dw, dh;
    Rect want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1440, {0, 0, 1920, 1440}},  {1920, 1080, {320, 60, 1280, 960}},  // desktop fullscreen, scale 2
      {1279, 959, {319, 239, 640, 480}},                                      // just short of 2: stays at 1, centred
      {1300, 1000, {10, 20, 1280, 960}}, {2560, 1440, {320, 0, 1920, 1440}},
      {500, 400, {0, 12, 500, 375}},  // smaller than 640x480: 4:3, not whole
      {600, 300, {100, 0, 400, 300}},    {0, 480, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureRect(c.dw, c.dh), c.want) << c.dw << "x" << c.dh;
}

TEST(PictureRect, FittingScaleLeavesTheWindowInsideTheArea) {
  EXPECT_EQ(FittingScale(1904, 1032), 2);
  EXPECT_EQ(FittingScale(2544, 1392), 2);
  EXPECT_EQ(FittingScale(2544, 1500), 3);
  EXPECT_EQ(FittingScale(3840, 2112), 4);
  EXPECT_EQ(FittingScale(600, 400), 1);  // never below 1
}

struct Window {
  int ww, wh, dw, dh;  // window points and drawable pixels
};
// Integer scales, letterboxes, high-DPI ratios 2 and 1.5, non-integer fits.
const Window kWindows[] = {
    {640, 480, 640, 480},   {1280, 960, 1280, 960}, {1920, 1440, 1920, 1440}, {1920, 1080, 1920, 1080},
    {1000, 900, 1000, 900}, {640, 480, 1280, 960},  {960, 540, 1920, 1080},   {800, 600, 1200, 900},
    {500, 400, 500, 400},   {333, 777, 333, 777},   {700, 350, 1050, 525},
};

TEST(PointerMapping, KnownPoints) {
  struct Case {
    double wx, wy;
    Window w;
    Point want;
  } cases[] = {
      {0, 0, {1280, 960, 1280, 960}, {0, 0}},
      {1279, 959, {1280, 960, 1280, 960}, {639, 479}},
      {201, 101, {1280, 960, 1280, 960}, {100, 50}},
      {330, 70, {1920, 1080, 1920, 1080}, {5, 5}},         // inside the letterbox frame
      {100, 500, {1920, 1080, 1920, 1080}, {0, 220}},      // left border: clamped to the edge
      {1900, 1075, {1920, 1080, 1920, 1080}, {639, 479}},  // bottom right border
      {100.5, 50.25, {640, 480, 1280, 960}, {100, 50}},    // high DPI: points are 2 pixels
      {250, 200, {500, 400, 500, 400}, {320, 240}},        // non-integer scale
      {-5, -5, {640, 480, 640, 480}, {0, 0}},
      {5000, 5000, {640, 480, 640, 480}, {639, 479}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowToScreen(c.wx, c.wy, c.w.ww, c.w.wh, c.w.dw, c.w.dh), c.want)
        << c.wx << "," << c.wy << " in " << c.w.ww << "x" << c.w.wh << " (" << c.w.dw << "x" << c.w.dh << ")";
}

TEST(PointerMapping, InverseLandsOnTheSamePixelEverywhere) {
  for (const auto& w : kWindows) {
    for (int sy = 0; sy < 480; sy += 7) {
      for (int sx = 0; sx < 640; sx += 5) {
        auto p = ScreenToWindow(sx, sy, w.ww, w.wh, w.dw, w.dh);
        ASSERT_EQ(WindowToScreen(p.x, p.y, w.ww, w.wh, w.dw, w.dh), (Point{sx, sy}))
            << "window " << w.ww << "x" << w.wh << " drawable " << w.dw << "x" << w.dh;
      }
    }
  }
}

TEST(PointerMapping, WholeWindowPointsCoverEveryPixelInOrder) {
  // Sweeping the window pixel by pixel (the backend maps a pixel's centre)
  // moves the driver monotonically from edge to edge; at scale >= 1 no
  // screen column is skipped.
  for (const auto& w : kWindows) {
    int last = -1;
    bool gap = false;
    for (int wx = 0; wx < w.ww; ++wx) {
      int x = WindowToScreen(wx + 0.5, w.wh / 2.0, w.ww, w.wh, w.dw, w.dh).x;
      ASSERT_GE(x, last);
      if (x > last + 1) gap = true;
      last = x;
    }
    EXPECT_EQ(last, 639);
    Rect r = PictureRect(w.dw, w.dh);
    if (r.w * w.ww / w.dw >= 640) {
      EXPECT_FALSE(gap) << w.ww << "x" << w.wh;
    }
  }
}

}  // namespace

namespace {

// Fit scaling: odd window sizes, a full screen, high DPI.
const Window kFitWindows[] = {
    {1366, 768, 1366, 768},
    {1001, 777, 1001, 777},
    {700, 523, 700, 523},
    {683, 384, 1366, 768},
};

TEST(FitScaling, FillsTheDrawableKeeping4To3) {
  EXPECT_EQ(PictureRect(1366, 768, true), (Rect{171, 0, 1024, 768}));
  EXPECT_EQ(PictureRect(1001, 777, true), (Rect{0, 13, 1001, 750}));
  EXPECT_EQ(PictureRect(700, 523, true), (Rect{1, 0, 697, 523}));
  EXPECT_EQ(PictureRect(1280, 960, true), (Rect{0, 0, 1280, 960}));
}

TEST(FitScaling, PointerMappingIsExactAtOddSizes) {
  for (const auto& w : kFitWindows) {
    SCOPED_TRACE(std::to_string(w.ww) + "x" + std::to_string(w.wh));
    for (int sy = 0; sy < 480; sy += 3)
      for (int sx = 0; sx < 640; sx += 3) {
        auto p = ScreenToWindow(sx, sy, w.ww, w.wh, w.dw, w.dh, true);
        ASSERT_EQ(WindowToScreen(p.x, p.y, w.ww, w.wh, w.dw, w.dh, true), (Point{sx, sy}));
      }
    // Every window pixel row and column lands in order, none skipped
    // where the picture is larger than 640x480.
    Rect r = PictureRect(w.dw, w.dh, true);
    int last = -1;
    for (int wy = 0; wy < w.wh; ++wy) {
      int y = WindowToScreen(w.ww / 2.0, wy + 0.5, w.ww, w.wh, w.dw, w.dh, true).y;
      ASSERT_GE(y, last);
      if (r.h * w.wh / w.dh >= 480) {
        ASSERT_LE(y, last + 1);
      }
      last = y;
    }
    EXPECT_EQ(last, 479);
    // The picture's first and last pixels are the screen's corners.
    EXPECT_EQ(WindowToScreen((r.x + 0.5) * w.ww / w.dw, (r.y + 0.5) * w.wh / w.dh, w.ww, w.wh, w.dw, w.dh, true),
              (Point{0, 0}));
    EXPECT_EQ(
        WindowToScreen((r.x + r.w - 0.5) * w.ww / w.dw, (r.y + r.h - 0.5) * w.wh / w.dh, w.ww, w.wh, w.dw, w.dh, true),
        (Point{639, 479}));
  }
}

}  // namespace

// The size no setting names, for the page's canvas and the desktop's first
// window alike: a whole multiple from 2 up, the sharp fit below.
TEST(DefaultSize, WholeFromTwiceUpSharpFitBelow) {
  struct Case {
    const char* screen;
    int dw, dh;
    bool fit;
  } cases[] = {
      {"laptop page 1280x772", 1280, 772, true},   // CSS pixels, whatever the device's ratio
      {"desktop page 1920x941", 1920, 941, true},  // 1.96
      {"phone page 390x816", 390, 816, true},
      {"tablet page 820x1152", 820, 1152, true},
      {"high-DPI laptop page 1920x1172", 1920, 1172, false},
      {"exactly twice", 1280, 960, false},
      {"one short of twice", 1279, 960, true},
      {"exactly 1x", 640, 480, false},
      {"1x with a band below", 640, 492, false},
      {"below 1x", 500, 400, true},
      {"4k page 3840x2100", 3840, 2100, false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::view::DefaultFit(c.dw, c.dh), c.fit) << c.screen;
}

TEST(DefaultSize, FirstWindowFollowsTheSameRule) {
  using platform::view::FirstWindowSize;
  using platform::view::Size;
  struct Case {
    const char* screen;
    int uw, uh;  // the usable area less the window's frame
    Size want;
  } cases[] = {
      {"1280x1024", 1264, 942, {1256, 942}},  // 1x before: now the largest 4:3 that fits
      {"1366x768", 1350, 690, {920, 690}},    {"1920x1080", 1904, 1002, {1280, 960}},
      {"2560x1440", 2544, 1362, {1280, 960}}, {"3840x2160", 3824, 2082, {2560, 1920}},
      {"800x600", 784, 522, {696, 522}},      {"below 1x", 600, 400, {640, 480}},  // never below 1x
  };
  for (const auto& c : cases) EXPECT_EQ(FirstWindowSize(c.uw, c.uh), c.want) << c.screen;
}
