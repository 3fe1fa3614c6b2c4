// The PCX decoders and the screen-shot viewer, on small hand-made files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "magazine/pictures.h"
#include "platform/graph.h"
#include "platform/headless/harness.h"
#include "platform/headless/screen_dump.h"
#include "platform/host/start.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/toolkit.h"
#include "tools/pcx/pcx_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using platform::headless::DumpScreenOnFailure;
using platform::headless::Options;
using platform::headless::Session;

class Fixture {
 public:
  Fixture() {
    dir_ =
        fs::temp_directory_path() / ("pictures-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }
  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << text;
  }

 private:
  fs::path dir_;
  static inline int counter_ = 0;
};

Bytes Header(uint8_t version, uint8_t bytesPerLine = 80) {
  Bytes h(128, 0);
  h[0] = 0x0A;
  h[1] = version;
  h[2] = 1;
  h[3] = 8;
  h[66] = bytesPerLine;
  return h;
}

// A 256-colour file: header, the given encoded data, 0Ch and a palette in
// which colour i is (i, 2i, 255 - i).
Bytes Picture256(const Bytes& data, uint8_t version = 5) {
  Bytes f = Header(version);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    f.push_back(static_cast<uint8_t>(i));
    f.push_back(static_cast<uint8_t>(2 * i));
    f.push_back(static_cast<uint8_t>(255 - i));
  }
  return f;
}

// Runs one decoder on a fresh machine and returns it for inspection.
struct Decoded {
  platform::RunResult result;
  std::array<uint8_t, 65536> linear{};
  std::array<std::array<uint8_t, 65536>, 4> planes{};
  std::array<std::array<uint8_t, 3>, 256> dac{};
};

Decoded Decode(const Fixture& fx, const std::string& name, bool planar) {
  platform::HostSettings settings;
  settings.dir = fx.dir().string();
  settings.driveC = fx.dir().string();
  EXPECT_EQ(platform::OpenHostDataLocation(settings, "veltmoor"), "");
  auto m = std::make_unique<platform::Machine>(settings, nullptr);
  Decoded d;
  d.result = platform::RunProgram(*m, [&] {
    if (planar) {
      platform::BiosSetMode(0x12);
      magazine::ShowPicture16(9, name);
    } else {
      platform::BiosSetMode(0x13);
      magazine::ShowPicture256(name);
    }
  });
  d.linear = m->video.linear;
  d.planes = m->video.planes;
  d.dac = m->video.dac;
  return d;
}

TEST(Picture256, RunsLiteralsAndThePaletteFromTheTrailer) {
  Fixture fx;
  // 3 x 7, a literal 5, a run of count 0 (writes nothing), a literal 0x11.
  fx.Write("A.PCX", Picture256({0xC3, 0x07, 0x05, 0xC0, 0x09, 0x11}));
  Decoded d = Decode(fx, "a.pcx", false);
  EXPECT_FALSE(d.result.runtimeError);
  EXPECT_EQ((Bytes{d.linear.begin(), d.linear.begin() + 6}), (Bytes{7, 7, 7, 5, 0x11, 0}));
  // The trailer itself is never decoded as pixels.
  EXPECT_EQ(d.linear[6], 0);
  for (int i : {0, 1, 100, 255}) {
    EXPECT_EQ(d.dac[i][0], i / 4) << i;
    EXPECT_EQ(d.dac[i][1], (2 * i & 0xFF) / 4) << i;
    EXPECT_EQ(d.dac[i][2], (255 - i) / 4) << i;
  }
}

TEST(Picture256, RefusedFilesDrawNothing) {
  struct Case {
    const char* what;
    Bytes file;
  };
  Bytes noMark = Picture256({0x01, 0x02});
  noMark[noMark.size() - 769] = 0x0B;
  const Case cases[] = {
      {"version 4", Picture256({0x01, 0x02}, 4)},
      {"no 0Ch before the palette", noMark},
  };
  for (const Case& c : cases) {
    Fixture fx;
    fx.Write("B.PCX", c.file);
    Decoded d = Decode(fx, "B.PCX", false);
    EXPECT_FALSE(d.result.runtimeError) << c.what;
    EXPECT_EQ(d.linear[0], 0) << c.what;
    EXPECT_EQ(d.linear[1], 0) << c.what;
    // The default DAC stays: colour 255 was not loaded from the file.
    EXPECT_NE(d.dac[1][2], 254 / 4) << c.what;
  }
}

TEST(Picture256, ShortFilesEndWithDiskReadError) {
  Bytes tiny = Header(5);
  tiny.resize(300);  // holds a header but no 769-byte trailer
  const Bytes cases[] = {Bytes{0x0A}, Bytes{}, tiny};
  for (const Bytes& file : cases) {
    Fixture fx;
    fx.Write("C.PCX", file);
    Decoded d = Decode(fx, "C.PCX", false);
    EXPECT_TRUE(d.result.runtimeError) << file.size();
    EXPECT_EQ(d.result.exitCode, 100) << file.size();
  }
}

TEST(Picture256, MissingFileDrawsNothingAndGoesOn) {
  Fixture fx;
  Decoded d = Decode(fx, "NONE.PCX", false);
  EXPECT_FALSE(d.result.runtimeError);
  EXPECT_EQ(d.result.status, 0);
}

TEST(Picture256, RunCountAtTheEndOfABlockTakesItsValueFromTheNext) {
  // The first block holds file bytes 128..65648; its last byte is a count.
  Bytes data;
  for (int i = 0; i < 65520; ++i) data.push_back(static_cast<uint8_t>(i % 0xBF));
  data.push_back(0xC5);  // last byte of the first block
  data.push_back(0x2A);  // first byte of the second
  data.push_back(0x33);
  Fixture fx;
  fx.Write("D.PCX", Picture256(data));
  Decoded d = Decode(fx, "D.PCX", false);
  EXPECT_FALSE(d.result.runtimeError);
  EXPECT_EQ(d.linear[65519], 65519 % 0xBF);
  for (int a = 65520; a < 65525; ++a) EXPECT_EQ(d.linear[a], 0x2A) << a;
  EXPECT_EQ(d.linear[65525], 0x33);
}

TEST(Picture256, AddressWrapsInsideTheVideoSegment) {
  Bytes data = {0xFF, 0x01, 0xFF, 0x01};                                 // 126 pixels of 1
  for (int i = 0; i < 1092; ++i) data.insert(data.end(), {0xFC, 0x02});  // 60 each: 65520
  data.insert(data.end(), {0xFF, 0x03});                                 // 63 pixels of 3: 65646 in all
  Fixture fx;
  fx.Write("E.PCX", Picture256(data));
  Decoded d = Decode(fx, "E.PCX", false);
  EXPECT_FALSE(d.result.runtimeError);
  // 126 + 65520 = 65646 pixels before the 3s: the 2s past 65535 came back
  // over the 1s at the top, and the 3s start at 65646 mod 65536.
  EXPECT_EQ(d.linear[0], 2);
  EXPECT_EQ(d.linear[109], 2);
  EXPECT_EQ(d.linear[110], 3);
  EXPECT_EQ(d.linear[110 + 62], 3);
  EXPECT_EQ(d.linear[110 + 63], 2);
  EXPECT_EQ(d.linear[65535], 2);
}

TEST(Picture16, PlanesOfALineThenTheNextLine) {
  // Line 0: plane 0 all 0x80, plane 1 0x40, plane 2 0x20, plane 3: 78 x 0x10
  // then a run of four 0xAA that crosses into plane 0 of line 1.
  Bytes data;
  const uint8_t fills[] = {0x80, 0x40, 0x20};
  for (uint8_t f : fills) {
    data.insert(data.end(), {0xFF, f, 0xD1, f});  // 63 + 17 = 80
  }
  data.insert(data.end(), {0xFF, 0x10, 0xCF, 0x10});  // 63 + 15 = 78
  data.insert(data.end(), {0xC4, 0xAA});
  Bytes file = Header(5);
  file.insert(file.end(), data.begin(), data.end());
  Fixture fx;
  fx.Write("!F.PCX", file);
  Decoded d = Decode(fx, "!F.PCX", true);
  EXPECT_FALSE(d.result.runtimeError);
  EXPECT_EQ(d.planes[0][0], 0x80);
  EXPECT_EQ(d.planes[1][79], 0x40);
  EXPECT_EQ(d.planes[2][40], 0x20);
  EXPECT_EQ(d.planes[3][77], 0x10);
  EXPECT_EQ(d.planes[3][78], 0xAA);
  EXPECT_EQ(d.planes[3][79], 0xAA);
  EXPECT_EQ(d.planes[0][80], 0xAA);
  EXPECT_EQ(d.planes[0][81], 0xAA);
  // Only plane 0 of line 1 was written.
  EXPECT_EQ(d.planes[1][80], 0);
  EXPECT_EQ(d.planes[0][82], 0);
}

TEST(Picture16, ABlockEndingInACountOrALiteralGoesOnInTheNext) {
  // The first block holds file bytes 128..65648: its last byte is a run's
  // count (its value opens the next block) or a literal of its own.
  struct Case {
    const char* what;
    int literals;
    uint8_t count;
  } cases[] = {{"count last", 65520, 0xC5}, {"literal last", 65521, 0xC3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data;
    for (int i = 0; i < c.literals; ++i) data.push_back(static_cast<uint8_t>(i % 0xBF));
    data.insert(data.end(), {c.count, 0x2A, 0x33});
    Bytes file = Header(5);
    file.insert(file.end(), data.begin(), data.end());
    Fixture fx;
    fx.Write("!B.PCX", file);
    Decoded d = Decode(fx, "!B.PCX", true);
    EXPECT_FALSE(d.result.runtimeError);
    // Byte k of the picture: line k / 320, plane (k % 320) / 80.
    auto at = [&](int k) { return d.planes[(k % 320) / 80][(k / 320) * 80 + k % 80]; };
    for (int k = c.literals - 3; k < c.literals; ++k) EXPECT_EQ(at(k), k % 0xBF) << k;
    const int run = c.count - 0xC0;
    for (int k = c.literals; k < c.literals + run; ++k) EXPECT_EQ(at(k), 0x2A) << k;
    EXPECT_EQ(at(c.literals + run), 0x33);
  }
}

TEST(Picture16, ShortHeaderIsADiskReadError) {
  Fixture fx;
  fx.Write("!G.PCX", Bytes(100, 0));
  Decoded d = Decode(fx, "!G.PCX", true);
  EXPECT_TRUE(d.result.runtimeError);
  EXPECT_EQ(d.result.exitCode, 100);
}

TEST(Picture16, ReadOnlyFileStillShows) {
  Bytes file = Header(5);
  file.insert(file.end(), {0xC3, 0x55});
  Fixture fx;
  fx.Write("!H.PCX", file);
  ::chmod((fx.dir() / "!H.PCX").c_str(), 0444);
  Decoded d = Decode(fx, "!H.PCX", true);
  EXPECT_FALSE(d.result.runtimeError);
  EXPECT_EQ(d.planes[0][0], 0x55);
  EXPECT_EQ(d.planes[0][2], 0x55);
}

// A GUI.INI whose face colour is not the default grey.
std::string GuiIni(int grey) {
  std::string s = "[The Orvane Desktop]\r\nVersion: 2.00\r\n\r\n\r\n";
  s += "Red=" + std::to_string(grey) + "\r\n";
  s += "Green=" + std::to_string(grey) + "\r\n";
  s += "Blue=" + std::to_string(grey) + "\r\n";
  s += "\r\n\r\nClickDelay:5\r\nDoubleClk:3\r\n\r\n\r\nPrinter:1\r\n\r\n\r\n\r\nDrive:2\r\n";
  for (int line = 19; line <= 29; ++line) s += "\r\n";
  return s;
}

struct ViewerRun {
  int greyBefore = -1;         // DAC 7's red before the shots
  int lastKey = -1;            // the toolkit's last key when the shots were done
  std::vector<int> keysAfter;  // what the caller found in the key buffer afterwards
};

// The viewer as the article viewer calls it: a desktop, a drawing, the shots.
std::function<void()> ViewerProgram(const std::array<std::string, 15>& names, ViewerRun& run) {
  return [names, &run] {
    toolkit::StartDesktop();
    platform::graph::SetFillColour(4);
    platform::graph::Bar(100, 100, 300, 200);
    toolkit::ShowPointer();
    run.greyBefore = platform::BiosReadDacRegister(7)[0];
    magazine::ShowScreenShots(names);
    run.lastKey = toolkit::S().LastKey;
    while (platform::KeyPressed()) run.keysAfter.push_back(platform::ReadKey());
    for (;;) platform::KeyPressed();  // stays until the session ends it
  };
}

TEST(ScreenShots, ShowsTheNamedSlotsInOrderAndBringsTheScreenBack) {
  Fixture fx;
  fx.Write("ONE.PCX", Picture256({0xC2, 0x09}));
  Bytes planar = Header(5);
  planar.insert(planar.end(), {0xC2, 0xF0});
  fx.Write("!TWO.PCX", planar);
  fx.WriteText("GUI.INI", GuiIni(40));
  std::array<std::string, 15> names;
  names[2] = "ONE.PCX";
  names[6] = "!TWO.PCX";
  ViewerRun run;
  Options o;
  o.dir = fx.dir();
  Session s(o, ViewerProgram(names, run));
  DumpScreenOnFailure dump(s);
  ASSERT_TRUE(s.WaitIdle());
  // GUI.INI chose grey 40 for the panels.
  ASSERT_EQ(run.greyBefore, 40);
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Linear320);
  EXPECT_EQ(s.machine().video.linear[0], 9);
  EXPECT_EQ(s.machine().video.linear[1], 9);

  s.Click(10, 10);
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Planar640);
  EXPECT_EQ(s.machine().video.planes[0][0], 0xF0);

  s.Key('x');
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Planar640);
  EXPECT_EQ(s.Pixel(150, 150), 4);  // the caller's drawing is back
  EXPECT_EQ(s.Pixel(50, 50), 0);
  // The toolkit's grey, whatever GUI.INI said.
  EXPECT_EQ(s.machine().video.dac[7][0], 49);
  EXPECT_EQ(s.machine().video.dac[7][1], 49);
  EXPECT_EQ(s.machine().video.dac[7][2], 49);
  // The key that ended the last picture reached the caller (the pointer's
  // poll on the way back reads it into LastKey, as the viewer expects).
  EXPECT_EQ(run.lastKey, 'x');
  // The swap file is gone.
  EXPECT_FALSE(fs::exists(s.DriveC() / "VMCDTMP2.TMP"));
}

TEST(ScreenShots, AClickHeldDownDoesNotEndTheNextPicture) {
  Fixture fx;
  fx.Write("ONE.PCX", Picture256({0xC2, 0x09}));
  fx.Write("TWO.PCX", Picture256({0xC2, 0x0A}));
  std::array<std::string, 15> names;
  names[0] = "ONE.PCX";
  names[1] = "TWO.PCX";
  ViewerRun run;
  Options o;
  o.dir = fx.dir();
  Session s(o, ViewerProgram(names, run));
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.linear[0], 9);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.linear[0], 10);  // second picture, button still held
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Linear320);
  s.Press();
  ASSERT_TRUE(s.WaitIdle());
  s.Release();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.machine().video.mode, platform::VideoMode::Planar640);
  EXPECT_TRUE(run.keysAfter.empty());
}

// Pictures made by our own encoder come back pixel for pixel, with runs
// kept inside lines and with runs crossing plane and line ends.
TEST(PictureRoundTrip, BothKindsShowWhatTheEncoderWrote) {
  for (bool across : {false, true}) {
    SCOPED_TRACE(across ? "runs across lines" : "runs within lines");
    pcx::Options options;
    options.runsCrossLines = across;

    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        pixels[y * 320 + x] = static_cast<uint8_t>(x < 100 ? (y / 8) * 16 + 200 : (x * 7 + y * 3) % 251);
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 37) % 256);

    std::vector<uint8_t> indices(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        indices[y * 640 + x] = static_cast<uint8_t>(y % 60 < 30 ? (x / 40) % 16 : (x ^ y) % 16);

    Fixture fx;
    fx.Write("ROUND.PCX", pcx::Write256(pixels, palette, options));
    fx.Write("!ROUND.PCX", pcx::Write16(indices, pcx::StandardPalette16(), options));

    Decoded d256 = Decode(fx, "ROUND.PCX", false);
    ASSERT_FALSE(d256.result.runtimeError);
    int wrong = 0;
    for (int i = 0; i < 320 * 200; ++i) wrong += d256.linear[i] != pixels[i];
    EXPECT_EQ(wrong, 0);
    for (int c = 0; c < 256; ++c)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(d256.dac[c][k], palette[c * 3 + k] / 4) << c;

    Decoded d16 = Decode(fx, "!ROUND.PCX", true);
    ASSERT_FALSE(d16.result.runtimeError);
    platform::VideoState shown;
    shown.planes = d16.planes;
    wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) wrong += platform::PlanarPixel(shown, x, y) != indices[y * 640 + x];
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
