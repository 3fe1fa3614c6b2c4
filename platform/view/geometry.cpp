/*
 * Places a 4:3 picture in a drawable and converts points both ways through that place. The two
 * conversions call PictureRect afresh, as no state is kept, so they match the drawn picture only
 * when given the same drawable size and fit flag. The functions that pick a default fit or a first
 * window size rest on the same whole-multiple test.
 */
#include "platform/view/geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::view {

Rect PictureRect(int dw, int dh, bool fit) {
  if (dw <= 0 || dh <= 0) return {};
  int scale = std::min(dw / kScreenW, dh / kScreenH);
  int w, h;
  // A 1920x1080 drawable has scale 2: 1280x960 at (320, 60). With fit the height limits it
  // instead: 1440x1080 at (240, 0).
  if (scale >= 1 && !fit) {
    w = kScreenW * scale;
    h = kScreenH * scale;
  } else if (dw * 3 <= dh * 4) {
    w = dw;
    h = std::max(1, dw * 3 / 4);
  } else {
    h = dh;
    w = std::max(1, dh * 4 / 3);
  }
  return {(dw - w) / 2, (dh - h) / 2, w, h};
}

int FittingScale(int usableW, int usableH) { return std::max(1, std::min(usableW / kScreenW, usableH / kScreenH)); }

bool DefaultFit(int windowW, int windowH) {
  const int scale = std::min(windowW / kScreenW, windowH / kScreenH);
  // Where the fit is no larger than the whole multiple, the whole multiple
  // (the same size, its own sharp rows for pictures of another height).
  return scale == 0 || (scale == 1 && PictureRect(windowW, windowH, true).w > kScreenW);
}

Size FirstWindowSize(int usableW, int usableH) {
  const int scale = FittingScale(usableW, usableH);
  if (scale >= 2) return {kScreenW * scale, kScreenH * scale};
  // An area of 1366x768 has scale 1, and 768 * 640 / 480 = 1024 gives a 1024x768 window.
  const int w = std::max(kScreenW, std::min(usableW, usableH * kScreenW / kScreenH));
  return {w, w * kScreenH / kScreenW};
}

Point WindowToScreen(double wx, double wy, int windowW, int windowH, int drawableW, int drawableH, bool fit) {
  if (windowW <= 0 || windowH <= 0) return {};
  Rect r = PictureRect(drawableW, drawableH, fit);
  if (r.w <= 0 || r.h <= 0) return {};
  // Window points to drawable pixels, then into the picture.
  double px = wx * drawableW / windowW - r.x;
  double py = wy * drawableH / windowH - r.y;
  int x = static_cast<int>(std::floor(px * kScreenW / r.w));
  int y = static_cast<int>(std::floor(py * kScreenH / r.h));
  // Points on the border around the picture land on its nearest edge.
  return {std::clamp(x, 0, kScreenW - 1), std::clamp(y, 0, kScreenH - 1)};
}

PointF ScreenToWindow(int sx, int sy, int windowW, int windowH, int drawableW, int drawableH, bool fit) {
  Rect r = PictureRect(drawableW, drawableH, fit);
  if (drawableW <= 0 || drawableH <= 0) return {};
  // The half pixel keeps the way back clear of a pixel boundary, where rounding could make floor
  // pick the neighbour.
  double px = r.x + (sx + 0.5) * r.w / kScreenW;
  double py = r.y + (sy + 0.5) * r.h / kScreenH;
  return {px * windowW / drawableW, py * windowH / drawableH};
}

}  // namespace platform::view
