// The row presenter: whatever sequence of partial presents, the target holds
// what a full conversion of the same screen gives, and only the rows that
// changed (or that the arrow left and entered) are drawn and sent.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "platform/view/present.h"

namespace {

using platform::Machine;
using platform::view::Pointer;
using platform::view::Presenter;
using platform::view::Rect;
using platform::view::Target;
namespace gr = platform::graph;

struct Canvas {
  Canvas(int w, int h, int pad = 3) : pixels(size_t(w + pad) * h, 0xDEADBEEF) {
    t.pixels = pixels.data();
    t.pitch = w + pad;  // rows wider than the picture, as surfaces may have
    t.w = w;
    t.h = h;
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * t.pitch + x]; }
  // The visible pixels only (the padding is not the target's).
  std::vector<uint32_t> Visible() const {
    std::vector<uint32_t> v;
    for (int y = 0; y < t.h; ++y) v.insert(v.end(), &pixels[size_t(y) * t.pitch], &pixels[size_t(y) * t.pitch + t.w]);
    return v;
  }
  std::vector<uint32_t> pixels;
  Target t;
};

// What a presenter that has never drawn makes of the screen.
std::vector<uint32_t> Fresh(platform::VideoState v, const Pointer& p, int w, int h, bool fit) {
  Canvas c(w, h);
  Presenter fresh;
  fresh.SetFit(fit);
  fresh.Present(v, p, c.t);
  return c.Visible();
}

template <class F>
void OnMachine(F body) {
  platform::HostSettings s;
  s.dir = "/nonexistent";
  Machine m(s, nullptr);
  platform::RunProgram(m, [&] { body(m); });
}

TEST(Presenter, AFullPresentAtScaleOneIsTheRenderedFrame) {
  OnMachine([](Machine& m) {
    platform::BiosSetMode(0x12);
    for (int i = 0; i < 16; ++i) {
      gr::SetFillColour(i);
      gr::Bar(i * 40, i * 7, i * 40 + 39, 479 - i * 3);
    }
    gr::SetColour(15);
    gr::OutTextXY(3, 200, "Rows");
    gr::SetPaletteEntry(2, 44);
    platform::Frame f;
    platform::RenderFrame(m.video, f);
    Canvas c(640, 480);
    Presenter p;
    p.Present(m.video, {}, c.t);
    EXPECT_EQ(c.Visible(), f.pixels);
    // Another channel order: the same colours, moved.
    Canvas bgr(640, 480);
    bgr.t.rShift = 0;
    bgr.t.bShift = 16;
    bgr.t.alpha = 0xFF000000u;
    Presenter q;
    platform::vga::MarkAll(m.video);
    q.Present(m.video, {}, bgr.t);
    const uint32_t rgb = f.pixels[200 * 640 + 45];
    EXPECT_EQ(bgr.at(45, 200), 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16);
  });
}

struct Size {
  int w, h;
  bool fit;
};
// Scales 1 to 3, a letterboxed integer scale, fits of odd sizes and a full screen.
const Size kSizes[] = {{640, 480, false}, {1280, 960, false}, {1920, 1440, false}, {1366, 768, false},
                       {1366, 768, true}, {1001, 777, true},  {700, 523, true},    {1280, 960, true}};

TEST(Presenter, PartialPresentsAlwaysEqualAFullConversion) {
  OnMachine([](Machine& m) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (size.fit ? " fit" : ""));
      platform::BiosSetMode(0x12);
      Canvas c(size.w, size.h);
      Presenter p;
      p.SetFit(size.fit);
      Pointer pointer{true, 320, 240};
      p.Present(m.video, pointer, c.t);
      std::mt19937 rng(size.w * 7 + size.h);
      auto any = [&](int n) { return int(rng() % unsigned(n)); };
      const gr::Image image = [] {
        gr::Bar(0, 0, 30, 20);
        return gr::CaptureImage(0, 0, 30, 20);
      }();
      for (int step = 0; step < 30; ++step) {
        switch (any(8)) {
          case 0:
            gr::SetFillColour(any(16));
            gr::Bar(any(640), any(480), any(640), any(480));
            break;
          case 1: gr::PutPixel(any(640), any(480), any(16)); break;
          case 2: gr::PutImage(any(640) - 15, any(500) - 10, image, gr::PutMode::Xor); break;
          case 3:
            platform::BiosSelectRom8x8(2);
            platform::BiosScrollUp(1, uint8_t(any(16)), any(30), 0, any(60), 79);
            break;
          case 4: gr::SetPaletteEntry(any(16), any(64)); break;
          // The arrow moves, hides and comes back, also off the edges.
          case 5: pointer = {true, any(640), any(480)}; break;
          case 6: pointer.shown = !pointer.shown; break;
          default: pointer = {true, 630 + any(10), 470 + any(10)}; break;
        }
        p.Present(m.video, pointer, c.t);
        ASSERT_EQ(c.Visible(), Fresh(m.video, pointer, size.w, size.h, size.fit)) << "after step " << step;
      }
    }
  });
}

TEST(Presenter, TextAndMode13hAreStretchedTheSameWayByRows) {
  OnMachine([](Machine& m) {
    for (const Size& size : {Size{1280, 960, false}, Size{1001, 777, true}}) {
      platform::BiosSetMode(3);
      Canvas c(size.w, size.h);
      Presenter p;
      p.SetFit(size.fit);
      p.Present(m.video, {}, c.t);
      platform::con::PutDirect(3, 7, "partial", 0x1E);
      p.Present(m.video, {}, c.t);
      EXPECT_EQ(c.Visible(), Fresh(m.video, {}, size.w, size.h, size.fit));
      platform::BiosSetMode(0x13);
      p.Present(m.video, {}, c.t);
      platform::VideoFill(320 * 50, 40, 320 * 3);
      const auto& rects = p.Present(m.video, {}, c.t);
      ASSERT_EQ(rects.size(), 1u);
      EXPECT_LT(rects[0].h, size.h / 20);
      EXPECT_EQ(c.Visible(), Fresh(m.video, {}, size.w, size.h, size.fit));
    }
  });
}

TEST(Presenter, SendsOnlyTheChangedRowsAndTheArrowsBands) {
  OnMachine([](Machine& m) {
    for (int scale = 1; scale <= 3; ++scale) {
      SCOPED_TRACE("scale " + std::to_string(scale));
      platform::BiosSetMode(0x12);
      Canvas c(640 * scale, 480 * scale);
      Presenter p;
      const auto& first = p.Present(m.video, {true, 100, 50}, c.t);
      ASSERT_EQ(first.size(), 1u);
      EXPECT_EQ(first[0], (Rect{0, 0, 640 * scale, 480 * scale}));    // the first one is whole
      EXPECT_TRUE(p.Present(m.video, {true, 100, 50}, c.t).empty());  // nothing changed
      gr::PutPixel(5, 300, 9);
      const auto& one = p.Present(m.video, {true, 100, 50}, c.t);
      ASSERT_EQ(one.size(), 1u);
      EXPECT_EQ(one[0], (Rect{0, 300 * scale, 640 * scale, scale}));
      // A move: the place the arrow left and the place it entered, no wider.
      const auto& moved = p.Present(m.video, {true, 100, 200}, c.t);
      ASSERT_EQ(moved.size(), 2u);
      EXPECT_EQ(moved[0], (Rect{100 * scale, 50 * scale, 12 * scale, 17 * scale}));
      EXPECT_EQ(moved[1], (Rect{100 * scale, 200 * scale, 12 * scale, 17 * scale}));
      // A small step: one area over both.
      const auto& step = p.Present(m.video, {true, 102, 205}, c.t);
      ASSERT_EQ(step.size(), 1u);
      EXPECT_EQ(step[0], (Rect{100 * scale, 200 * scale, 14 * scale, 22 * scale}));
      // The arrow is drawn over the picture, outline black, inside white.
      EXPECT_EQ(c.at(102 * scale, 205 * scale), 0u);
      EXPECT_EQ(c.at(103 * scale, 215 * scale), 0xFFFFFFu);
      // A change of rows beside a move: the rows across the picture, the
      // arrow's places apart from them, an arrow place in those rows within them.
      gr::PutPixel(600, 30, 9);
      const auto& both = p.Present(m.video, {true, 300, 20}, c.t);
      ASSERT_EQ(both.size(), 2u);
      EXPECT_EQ(both[0], (Rect{0, 20 * scale, 640 * scale, 17 * scale}));
      EXPECT_EQ(both[1], (Rect{102 * scale, 205 * scale, 12 * scale, 17 * scale}));
    }
  });
}

// What the backends ask before presenting: stale exactly when a present
// would send something.
TEST(Presenter, IsStaleExactlyWhenAPresentWouldSendSomething) {
  OnMachine([](Machine& m) {
    platform::BiosSetMode(0x12);
    Canvas c(640, 480);
    Presenter p;
    struct Step {
      const char* what;
      Pointer pointer;
      void (*change)(Presenter&);
      bool stale;
    };
    const Step steps[] = {
        {"never presented", {true, 10, 10}, nullptr, true},
        {"nothing new", {true, 10, 10}, nullptr, false},
        {"the program drew", {true, 10, 10}, [](Presenter&) { gr::PutPixel(5, 300, 9); }, true},
        {"the arrow moved", {true, 11, 10}, nullptr, true},
        {"the arrow hidden", {false, 11, 10}, nullptr, true},
        {"a hidden arrow moved", {false, 200, 300}, nullptr, false},
        {"the arrow shown again", {true, 200, 300}, nullptr, true},
        {"the target forgotten", {true, 200, 300}, [](Presenter& q) { q.Invalidate(); }, true},
        {"nothing new after it", {true, 200, 300}, nullptr, false},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      if (s.change) s.change(p);
      EXPECT_EQ(p.Stale(m.video, s.pointer), s.stale);
      EXPECT_EQ(!p.Present(m.video, s.pointer, c.t).empty(), s.stale);
      EXPECT_FALSE(p.Stale(m.video, s.pointer));
    }
  });
}

TEST(Presenter, AResizeRedrawsTheBarsAndTheWhole) {
  OnMachine([](Machine& m) {
    platform::BiosSetMode(0x12);
    gr::SetFillColour(4);
    gr::Bar(0, 0, 639, 479);
    Canvas big(1500, 1000);
    Presenter p;
    p.Present(m.video, {}, big.t);
    EXPECT_EQ(big.at(0, 0), 0u);  // a letterbox bar, cleared
    EXPECT_EQ(big.at(1499, 999), 0u);
    EXPECT_EQ(big.at(750, 500), 0xAA0000u);
    Canvas other(900, 700);
    const auto& rects = p.Present(m.video, {}, other.t);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (Rect{0, 0, 900, 700}));
    EXPECT_EQ(other.Visible(), Fresh(m.video, {}, 900, 700, false));
  });
}

}  // namespace
