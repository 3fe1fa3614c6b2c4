// A test card for the SDL backend: corner marks and a grid in 640x480x16,
// the driver's pointer, a cross where the left button goes down; "m" shows
// mode 13h, "t" text mode, "g" the card again, Esc ends.
#include <string>

#include "platform/app.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

namespace graph = platform::graph;

// Corner marks, 16 pixels square, in colours a script can tell apart.
struct Corner {
  int x, y, colour;
};
constexpr Corner kCorners[] = {{0, 0, 4}, {624, 0, 2}, {0, 464, 1}, {624, 464, 14}};
constexpr int kCrossColour = 13;

void DrawCard() {
  platform::BiosSetMode(0x12);
  graph::SetColour(8);
  for (int x = 0; x < 640; x += 40) graph::Line(x, 0, x, 479);
  for (int y = 0; y < 480; y += 40) graph::Line(0, y, 639, y);
  graph::SetColour(15);
  graph::Rectangle(0, 0, 639, 479);
  for (const auto& c : kCorners) {
    graph::SetFillColour(c.colour);
    graph::Bar(c.x, c.y, c.x + 15, c.y + 15);
  }
  graph::SetColour(15);
  graph::OutTextXY(264, 236, "640 x 480 x 16");
}

void DrawCross(int x, int y) {
  platform::MouseHide();
  graph::SetColour(kCrossColour);
  graph::Line(x - 6, y, x + 6, y);
  graph::Line(x, y - 6, x, y + 6);
  platform::MouseShow();
}

// 256 colours: 16 columns of 16 rows of the default table, white corners.
void DrawLinear() {
  platform::BiosSetMode(0x13);
  auto& v = platform::M().video;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t c = static_cast<uint8_t>((y * 16 / 200) * 16 + x * 16 / 320);
      if ((x < 8 || x >= 312) && (y < 8 || y >= 192)) c = 15;
      v.linear[y * 320 + x] = c;
    }
  ++v.generation;
}

void DrawText() {
  platform::con::TextMode25();
  platform::con::WriteLine("Text mode, 80 x 25.");
  platform::con::WriteLine("Press g for the test card, m for mode 13h, Esc to end.");
  platform::con::PutDirect(80, 25, "#", 0x4F);
}

void Demo() {
  DrawCard();
  platform::MouseReset();
  platform::MouseShow();
  bool wasDown = false;
  for (;;) {
    int x, y, b;
    platform::MouseGetState(x, y, b);
    bool down = b & 1;
    if (down && !wasDown) {
      platform::M().Tell("click " + std::to_string(x) + " " + std::to_string(y));
      if (platform::M().video.mode == platform::VideoMode::Planar640) DrawCross(x, y);
    }
    wasDown = down;
    if (!platform::KeyPressed()) continue;
    uint8_t k = platform::ReadKey();
    if (k == 0) {
      platform::M().Tell("key 0 " + std::to_string(platform::ReadKey()));
      continue;
    }
    platform::M().Tell("key " + std::to_string(k));
    if (k == 27) break;
    platform::MouseHide();
    if (k == 'm') DrawLinear();
    if (k == 't') DrawText();
    if (k == 'g') DrawCard();
    if (k != 't') platform::MouseShow();
  }
  platform::Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  return platform::HostMain(argc, argv, {"backend_demo", "Backend demo", "1.0", "a test card for the SDL backend"},
                            Demo);
}
