// Turns the video state into window pixels, redrawing only the rows that
// changed: the dirty rows of the video state and the rows the driver's arrow
// left and entered. Pure, so tests can run it on plain memory; every backend draws through it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "platform/video.h"
#include "platform/view/geometry.h"

namespace platform::view {

// 32-bit pixels the presenter writes: any layout with 8-bit channels.
struct Target {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int w = 0, h = 0;
  int rShift = 16, gShift = 8, bShift = 0;
  uint32_t alpha = 0;  // or-ed into every pixel (an alpha channel's mask)
};

// The driver's arrow as the window shows it, in 640x480 coordinates.
struct Pointer {
  bool shown = false;
  int x = 0, y = 0;
  bool operator==(const Pointer&) const = default;
};

// The driver's arrow of a mouse as the window is to show it.
inline Pointer DriverPointer(const MouseState& m) { return {m.PointerShown(), m.x, m.y}; }

// The driver's arrow (X black, . white, blank transparent); its tip is the hot spot.
constexpr int kArrowW = 12, kArrowH = 17;
extern const char* const kArrow[kArrowH];

class Presenter {
 public:
  // fit: fill the target keeping 4:3 with sharp edges (an integer upscale,
  // then one linear step); else the largest integer scale, letterboxed.
  void SetFit(bool fit);
  bool fit() const { return fit_; }
  // Forgets what the target holds: the next Present redraws it whole, bars included.
  void Invalidate() { valid_ = false; }

  // Draws what changed since the last call and returns the target areas to
  // send to the screen (none: nothing changed). Takes the dirty rows.
  const std::vector<Rect>& Present(VideoState& v, const Pointer& pointer, const Target& t);

  // Whether a Present now would change what the target shows: the program
  // drew, the arrow appeared, vanished or moved, or the target was forgotten.
  // One test for every backend's "is there anything to show".
  bool Stale(const VideoState& v, const Pointer& pointer) const;

  // The arrow's area in the target for a pointer (empty when hidden).
  Rect ArrowRect(const Pointer& p) const;
  Rect picture() const { return picture_; }

 private:
  struct Tap {
    int s0 = 0, s1 = 0;  // source pixels mixed
    uint32_t w = 0;      // weight of s1 out of 256
  };
  void Layout(const Target& t, int srcW, int srcH);
  void ConvertRows(const VideoState& v, int first, int last, const Target& t);
  // Picture row d, its columns [x0, x1) (picture coordinates).
  void DrawRow(int d, int x0, int x1, const Target& t, bool copyAbove);
  void DrawArrow(const Rect& a, const Rect& area, const Target& t);

  bool fit_ = false;
  bool valid_ = false;
  // What the target was laid out for.
  int targetW_ = 0, targetH_ = 0, srcW_ = 0, srcH_ = 0;
  uint32_t* targetPixels_ = nullptr;
  Rect picture_;
  std::vector<Tap> cols_, rows_;
  bool nearest_ = true;
  // The current frame, converted to the target's pixel layout.
  std::vector<uint32_t> frame_;
  Frame render_;      // text and mode 13h go through RenderFrame first
  int intScale_ = 0;  // picture width as a whole multiple of the source's, or 0
  std::vector<uint32_t> lineA_, lineB_;
  int lineARow_ = -1, lineBRow_ = -1;
  Pointer shownPointer_;
  uint64_t shownGeneration_ = ~uint64_t{0};
  Rect shownArrow_;
  std::vector<Rect> rects_;
  std::vector<Rect> areas_;  // what a present redraws, kept for its memory
  std::vector<int> arrowCols_;
  uint32_t black_ = 0, white_ = 0;
};

}  // namespace platform::view
