// Decoding the two kinds of screen shot the magazine shows, headless, from
// the file into video memory as the program does. Targets: a 640x480
// 16-colour picture in at most 0.5 ms, a 320x200 256-colour one in at most 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "magazine/pictures.h"
#include "platform/host/settings.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

// Run-length coding as the format defines it: runs of up to 63, and any
// byte of C0h or more as a run of one.
void Encode(const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
    if (run > 1 || p[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
    out.push_back(p[i]);
    i += run;
  }
}

std::vector<uint8_t> Header(uint8_t bits, uint8_t planes, int width, int height, int perLine) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10, h[1] = 5, h[2] = 1, h[3] = bits;
  h[8] = static_cast<uint8_t>((width - 1) & 255), h[9] = static_cast<uint8_t>((width - 1) >> 8);
  h[10] = static_cast<uint8_t>((height - 1) & 255), h[11] = static_cast<uint8_t>((height - 1) >> 8);
  h[65] = planes, h[66] = static_cast<uint8_t>(perLine & 255), h[67] = static_cast<uint8_t>(perLine >> 8);
  return h;
}

// A screen shot's mix: flat areas, gradients and some noise.
uint8_t PixelAt(int x, int y, int colours) {
  uint32_t noise = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
  if (y < 120) return static_cast<uint8_t>(1 + (y / 8) % 4);                        // sky bands
  if ((noise >> 7) % 9 == 0) return static_cast<uint8_t>((noise >> 13) % colours);  // detail
  return static_cast<uint8_t>(((x / 16) + (y / 12)) % colours);                     // shapes
}

std::vector<uint8_t> Picture256() {
  auto out = Header(8, 1, 320, 200, 320);
  std::vector<uint8_t> line(320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) line[x] = PixelAt(x, y, 256);
    Encode(line.data(), line.size(), out);
  }
  out.push_back(12);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>((i * (c + 1) * 37) & 255));
  return out;
}

std::vector<uint8_t> Picture16() {
  auto out = Header(1, 4, 640, 480, 80);
  std::vector<uint8_t> plane(80);
  for (int y = 0; y < 480; ++y)
    for (int p = 0; p < 4; ++p) {
      for (int b = 0; b < 80; ++b) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (PixelAt(b * 8 + bit, y, 16) & (1 << p)) v |= static_cast<uint8_t>(0x80 >> bit);
        plane[b] = v;
      }
      Encode(plane.data(), plane.size(), out);
    }
  return out;
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("pcx-bench-" + std::to_string(getpid()));
  Scratch() {
    fs::create_directories(dir);
    Write("SHOT.PCX", Picture256());
    Write("!SHOT.PCX", Picture16());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Write(const char* name, const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

void Decode(benchmark::State& state, bool planar) {
  static const Scratch scratch;
  platform::HostSettings settings;
  settings.dir = scratch.dir.string();
  settings.driveC = scratch.dir.string();
  platform::Machine m(settings, nullptr);
  platform::RunProgram(m, [&] {
    platform::BiosSetMode(planar ? 0x12 : 0x13);
    for (auto _ : state) {
      if (planar)
        magazine::ShowPicture16(9, "!SHOT.PCX");
      else
        magazine::ShowPicture256("SHOT.PCX");
    }
  });
  state.counters["target_ms"] = planar ? 0.5 : 1.0;
}

void BM_Decode640x480x16(benchmark::State& state) { Decode(state, true); }
void BM_Decode320x200x256(benchmark::State& state) { Decode(state, false); }

BENCHMARK(BM_Decode640x480x16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode320x200x256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
