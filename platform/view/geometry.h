// Where the 4:3 picture sits in the window, and how the host pointer maps to
// the mouse driver's 640x480 coordinates, for every backend. Pure, so tests
// can run it for any window.
#pragma once

namespace platform::view {

constexpr int kScreenW = 640, kScreenH = 480;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The picture's place in a drawable of dw x dh pixels: the largest integer
// multiple of 640x480 that fits, centred (letterboxed); a drawable smaller
// than 640x480 gets the largest 4:3 area that fits, which is no longer a
// whole multiple.
// With fit, the largest 4:3 area that fits, whatever its scale.
Rect PictureRect(int drawableW, int drawableH, bool fit = false);

// The largest integer scale whose window fits an area (at least 1).
int FittingScale(int usableW, int usableH);

// The picture's size when no setting names one, the same in every backend:
// the largest whole multiple when that is at least 2, else the sharp fit
// (at 1x a screen with room for nearly twice as much shows text too small
// to read). True: fit; false where the fit would be no larger.
// The size is the window's in points (CSS pixels in the page), not its
// device pixels.
bool DefaultFit(int windowW, int windowH);

// A window's first size in an area by the same rule: a whole multiple of at
// least 2, else the largest 4:3 size that fits (never below 640x480).
struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
Size FirstWindowSize(int usableW, int usableH);

// A window point (in window coordinates; the drawable may have more pixels
// than the window on high-DPI screens) to the driver's 0..639, 0..479.
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
Point WindowToScreen(double wx, double wy, int windowW, int windowH, int drawableW, int drawableH, bool fit = false);
// The window point at the centre of screen pixel (sx, sy); WindowToScreen of
// it gives (sx, sy) back.
struct PointF {
  double x = 0, y = 0;
};
PointF ScreenToWindow(int sx, int sy, int windowW, int windowH, int drawableW, int drawableH, bool fit = false);

}  // namespace platform::view
