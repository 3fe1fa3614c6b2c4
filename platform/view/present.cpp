#include "platform/view/present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::view {

const char* const kArrow[kArrowH] = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ",
    "X.....X     ", "X......X    ", "X.......X   ", "X........X  ", "X.....XXXXX ", "X..X..X     ",
    "X.X X..X    ", "XX  X..X    ", "X    X..X   ", "     X..X   ", "      XX    ",
};

namespace {

// Plane byte to 8 pixels: bit 7 - k of the byte lands in bit 0 of byte k,
// so the four planes or-ed (shifted by their number) give eight colours.
struct Spread {
  uint64_t t[256];
  constexpr Spread() : t() {
    for (int b = 0; b < 256; ++b) {
      uint64_t v = 0;
      for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) v |= uint64_t{1} << (8 * k);
      t[b] = v;
    }
  }
};
constexpr Spread kSpread;

uint32_t ToTarget(uint32_t rgb, const Target& t) {
  return ((rgb >> 16) & 0xFF) << t.rShift | ((rgb >> 8) & 0xFF) << t.gShift | (rgb & 0xFF) << t.bShift | t.alpha;
}

uint32_t Rgb(const std::array<uint8_t, 3>& c) {
  auto e = [](uint8_t x) { return uint32_t((x << 2) | (x >> 4)) & 0xFF; };
  return e(c[0]) << 16 | e(c[1]) << 8 | e(c[2]);
}

// Mixes two pixels, every 8-bit channel at once; w of 256 is all b.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0 || a == b) return a;
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t ga = (((a >> 8) & 0xFF00FFu) * iw + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return rb | ga;
}

// Each source pixel K times across. The pointers cannot overlap and the
// count is a plain value: with the presenter's fields in reach of the stores
// the compiler would reload them each pixel instead of vectorising.
template <int K>
void Widen(const uint32_t* __restrict src, uint32_t* __restrict dst, int n) {
  for (int x = 0; x < n; ++x)
    for (int k = 0; k < K; ++k) dst[x * K + k] = src[x];
}

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void Presenter::SetFit(bool fit) {
  if (fit != fit_) valid_ = false;
  fit_ = fit;
}

void Presenter::Layout(const Target& t, int srcW, int srcH) {
  targetW_ = t.w;
  targetH_ = t.h;
  targetPixels_ = t.pixels;
  srcW_ = srcW;
  srcH_ = srcH;
  picture_ = PictureRect(t.w, t.h, fit_);
  nearest_ = !fit_;
  // A fit that happens to be a whole multiple is the sharp picture itself.
  if (fit_ && picture_.w % srcW == 0 && picture_.h % srcH == 0) nearest_ = true;
  intScale_ = picture_.w % srcW == 0 ? picture_.w / srcW : 0;
  auto taps = [this](std::vector<Tap>& out, int dst, int src) {
    out.assign(std::max(dst, 0), Tap{});
    if (nearest_) {
      for (int d = 0; d < dst; ++d) out[d].s0 = out[d].s1 = int((2 * int64_t(d) + 1) * src / (2 * int64_t(dst)));
      return;
    }
    // Sharp edges: the source scaled up by the smallest whole factor that
    // reaches the size, then sampled linearly, so only the pixels at a
    // source pixel's edge mix.
    const int k = std::max(1, (dst + src - 1) / src);
    const int len = src * k;
    for (int d = 0; d < dst; ++d) {
      double u = (d + 0.5) * len / dst - 0.5;
      u = std::clamp(u, 0.0, double(len - 1));
      const int i0 = int(std::floor(u));
      const int i1 = std::min(i0 + 1, len - 1);
      Tap& tap = out[d];
      tap.s0 = i0 / k;
      tap.s1 = i1 / k;
      tap.w = tap.s0 == tap.s1 ? 0 : uint32_t(std::lround((u - i0) * 256));
      if (tap.w == 0) tap.s1 = tap.s0;
      if (tap.w >= 256) {
        tap.s0 = tap.s1;
        tap.w = 0;
      }
    }
  };
  taps(cols_, picture_.w, srcW);
  taps(rows_, picture_.h, srcH);
  frame_.assign(size_t(srcW) * srcH, 0);
  lineA_.assign(std::max(picture_.w, 0), 0);
  lineB_.assign(std::max(picture_.w, 0), 0);
  black_ = ToTarget(0, t);
  white_ = ToTarget(0xFFFFFF, t);
}

void Presenter::ConvertRows(const VideoState& v, int first, int last, const Target& t) {
  if (v.mode == VideoMode::Planar640) {
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = ToTarget(Rgb(v.dac[v.attribute[i] & 63]), t);
    // Two pixels a look-up: colour pairs (left in the low nibble) to both pixels.
    uint32_t pairs[256][2];
    for (int i = 0; i < 256; ++i) {
      pairs[i][0] = pal[i & 15];
      pairs[i][1] = pal[i >> 4];
    }
    for (int y = first; y <= last; ++y) {
      uint32_t* dst = &frame_[size_t(y) * 640];
      const int o = y * 80;
      for (int xb = 0; xb < 80; ++xb, dst += 8) {
        const uint64_t c = kSpread.t[v.planes[0][o + xb]] | kSpread.t[v.planes[1][o + xb]] << 1 |
                           kSpread.t[v.planes[2][o + xb]] << 2 | kSpread.t[v.planes[3][o + xb]] << 3;
        // Byte k holds pixel k's colour: fold each pair of bytes into one.
        const uint64_t folded = (c | c >> 4) & 0x00FF00FF00FF00FFull;
        for (int k = 0; k < 4; ++k) std::memcpy(dst + 2 * k, pairs[(folded >> (16 * k)) & 0xFF], 8);
      }
    }
    return;
  }
  for (int y = first; y <= last; ++y) {
    const uint32_t* src = &render_.pixels[size_t(y) * srcW_];
    uint32_t* dst = &frame_[size_t(y) * srcW_];
    for (int x = 0; x < srcW_; ++x) dst[x] = ToTarget(src[x], t);
  }
}

void Presenter::DrawRow(int d, int x0, int x1, const Target& t, bool copyAbove) {
  uint32_t* dst = t.pixels + size_t(picture_.y + d) * t.pitch + picture_.x;
  const Tap& rt = rows_[d];
  const bool whole = x0 == 0 && x1 == picture_.w;
  if (nearest_) {
    if (copyAbove) {
      std::memcpy(dst + x0, dst + x0 - t.pitch, size_t(x1 - x0) * 4);
      return;
    }
    const uint32_t* src = &frame_[size_t(rt.s0) * srcW_];
    if (!whole) {
      // Part of a row (the arrow's own columns): pixel by pixel.
      for (int x = x0; x < x1; ++x) dst[x] = src[cols_[x].s0];
    } else if (intScale_ == 1) {
      std::memcpy(dst, src, size_t(picture_.w) * 4);
    } else if (intScale_ == 2) {
      Widen<2>(src, dst, srcW_);
    } else if (intScale_ == 3) {
      Widen<3>(src, dst, srcW_);
    } else if (intScale_ > 3) {
      for (int x = 0; x < srcW_; ++x)
        for (int k = 0; k < intScale_; ++k) *dst++ = src[x];
    } else {
      for (int x = 0; x < picture_.w; ++x) dst[x] = src[cols_[x].s0];
    }
    return;
  }
  // Linear step: each source row mixed across once (two kept), then the two
  // rows mixed down; only the columns asked for, which all rows of a call's
  // area share.
  auto line = [&](int s, int keep) -> const uint32_t* {
    if (lineARow_ == s) return lineA_.data();
    if (lineBRow_ == s) return lineB_.data();
    const bool intoB = lineARow_ == keep;
    std::vector<uint32_t>& out = intoB ? lineB_ : lineA_;
    (intoB ? lineBRow_ : lineARow_) = s;
    const uint32_t* src = &frame_[size_t(s) * srcW_];
    for (int x = x0; x < x1; ++x) out[x] = Lerp(src[cols_[x].s0], src[cols_[x].s1], cols_[x].w);
    return out.data();
  };
  const uint32_t* a = line(rt.s0, rt.s1);
  if (rt.w == 0) {
    std::memcpy(dst + x0, a + x0, size_t(x1 - x0) * 4);
    return;
  }
  const uint32_t* b = line(rt.s1, rt.s0);
  for (int x = x0; x < x1; ++x) dst[x] = Lerp(a[x], b[x], rt.w);
}

Rect Presenter::ArrowRect(const Pointer& p) const {
  if (!p.shown || picture_.w <= 0) return {};
  // Driver coordinates are 640x480 whatever the mode.
  return {picture_.x + p.x * picture_.w / kScreenW, picture_.y + p.y * picture_.h / kScreenH,
          std::max(1, kArrowW * picture_.w / kScreenW), std::max(1, kArrowH * picture_.h / kScreenH)};
}

void Presenter::DrawArrow(const Rect& a, const Rect& area, const Target& t) {
  const Rect c = Intersect(Intersect(a, picture_), area);
  // The arrow's column under each target column, the same in every row.
  arrowCols_.resize(std::max(c.w, 0));
  for (int i = 0; i < c.w; ++i) arrowCols_[i] = (c.x + i - a.x) * kArrowW / a.w;
  for (int y = c.y; y < c.y + c.h; ++y) {
    const char* row = kArrow[(y - a.y) * kArrowH / a.h];
    uint32_t* dst = t.pixels + size_t(y) * t.pitch + c.x;
    for (int x = 0; x < c.w; ++x) {
      const char ch = row[arrowCols_[x]];
      if (ch == 'X')
        dst[x] = black_;
      else if (ch == '.')
        dst[x] = white_;
    }
  }
}

bool Presenter::Stale(const VideoState& v, const Pointer& pointer) const {
  if (!valid_ || v.generation != shownGeneration_ || pointer.shown != shownPointer_.shown) return true;
  return pointer.shown && (pointer.x != shownPointer_.x || pointer.y != shownPointer_.y);
}

const std::vector<Rect>& Presenter::Present(VideoState& v, const Pointer& pointer, const Target& t) {
  rects_.clear();
  if (!t.pixels || t.w <= 0 || t.h <= 0) return rects_;
  shownGeneration_ = v.generation;
  int srcW = 640, srcH = 480;
  const bool planar = v.mode == VideoMode::Planar640;
  RowRange dirty = vga::TakeDirtyRows(v);
  bool full = !valid_ || t.w != targetW_ || t.h != targetH_ || t.pixels != targetPixels_;
  if (!planar) {
    // Only the programs' start and end screens: rendered whole, sent by rows.
    if (!dirty.empty() || full || render_.pixels.empty()) RenderFrame(v, render_);
    srcW = render_.width;
    srcH = render_.height;
  }
  if (srcW <= 0 || srcH <= 0) return rects_;
  if (srcW != srcW_ || srcH != srcH_) full = true;
  if (full) {
    Layout(t, srcW, srcH);
    for (int y = 0; y < t.h; ++y) std::fill_n(t.pixels + size_t(y) * t.pitch, t.w, black_);
    dirty = {0, srcH - 1};
    valid_ = true;
  }
  if (!dirty.empty()) ConvertRows(v, dirty.first, dirty.last, t);

  // Target areas to redraw: the whole picture, or the rows that changed
  // across its width and the arrow's old and new places by themselves.
  std::vector<Rect>& areas = areas_;
  areas.clear();
  if (full) {
    areas.push_back(picture_);
  } else {
    if (!dirty.empty()) {
      int y0 = -1, y1 = -1;
      for (int d = 0; d < picture_.h; ++d) {
        const Tap& r = rows_[d];
        if (std::max(r.s0, r.s1) >= dirty.first && std::min(r.s0, r.s1) <= dirty.last) {
          if (y0 < 0) y0 = d;
          y1 = d + 1;
        } else if (y0 >= 0) {
          break;  // rows are in order: the band has ended
        }
      }
      if (y0 >= 0) areas.push_back({picture_.x, picture_.y + y0, picture_.w, y1 - y0});
    }
    if (!(pointer == shownPointer_)) {
      const Rect now = Intersect(ArrowRect(pointer), picture_);
      for (const Rect& a : {shownArrow_, now})
        if (a.h > 0 && a.w > 0) areas.push_back(a);
    }
  }
  if (areas.empty()) return rects_;
  // Areas that overlap or touch become one (their bounding box), so no
  // pixel is drawn or sent twice.
  auto meet = [](const Rect& a, const Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i)
      for (size_t j = i + 1; j < areas.size() && !merged; ++j)
        if (meet(areas[i], areas[j])) {
          const Rect& a = areas[i];
          const Rect& b = areas[j];
          const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
          areas[i] = {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  std::sort(areas.begin(), areas.end(),
            [](const Rect& a, const Rect& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });

  const Rect arrow = ArrowRect(pointer);
  for (const Rect& area : areas) {
    const int x0 = area.x - picture_.x, x1 = x0 + area.w;
    lineARow_ = lineBRow_ = -1;  // the mixed lines hold this area's columns only
    for (int y = area.y; y < area.y + area.h; ++y) {
      const int d = y - picture_.y;
      DrawRow(d, x0, x1, t, nearest_ && y > area.y && rows_[d].s0 == rows_[d - 1].s0);
    }
    if (pointer.shown) DrawArrow(arrow, area, t);
    if (!full) rects_.push_back(area);
  }
  if (full) rects_.push_back({0, 0, t.w, t.h});
  shownPointer_ = pointer;
  shownArrow_ = Intersect(arrow, picture_);
  return rects_;
}

}  // namespace platform::view
