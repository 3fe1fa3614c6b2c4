// The PCX and MOD writers, read back the way the magazine reader reads them.
#include <gtest/gtest.h>

#include <string>

#include "tools/mod/mod_writer.h"
#include "tools/pcx/pcx_writer.h"

namespace {

// Decodes the run-length data after the 128-byte header, as one stream.
void DecodeInto(const std::vector<uint8_t>& file, size_t end, std::vector<uint8_t>& out) {
  // The value byte after a count has to lie before end as well; a count as the last byte means the
  // data was cut off, and the assertion then leaves the function.
  for (size_t i = 128; i < end; ++i) {
    uint8_t b = file[i];
    if (b >= 0xC0) {
      // The low six bits are the repeat count, so 0xC3 0x09 gives three 9s. The ++i below consumes
      // the value byte, which is therefore never taken for a count itself, even when it is 0xC0 or
      // more.
      int count = b - 0xC0;
      ASSERT_LT(i + 1, end);
      out.insert(out.end(), count, file[++i]);
    } else {
      out.push_back(b);
    }
  }
}

// ASSERT_LT returns without a value, so it needs a void function; this wrapper hands the tests a
// vector. After a failed assertion it still returns the bytes decoded so far.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, size_t end) {
  std::vector<uint8_t> out;
  DecodeInto(file, end, out);
  return out;
}

std::vector<uint8_t> Pattern256() {
  std::vector<uint8_t> px(320 * 200);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 7) % 5 == 0 ? 0xC3 : (i / 97) & 0xFF);
  return px;
}

TEST(PcxWriter, TwoHundredFiftySixColoursRoundTripWithTheTrailer) {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> px = Pattern256();
  for (bool cross : {false, true}) {
    SCOPED_TRACE(cross);
    pcx::Options options;
    options.runsCrossLines = cross;
    std::vector<uint8_t> file = pcx::Write256(px, palette, options);
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[65], 1);
    // Two-byte fields have the low byte first: 320 is 0x40, 0x01. Bytes 8 to 11 hold the last
    // column and row, hence 319 and 199 rather than the size.
    EXPECT_EQ(file[66] | file[67] << 8, 320);
    EXPECT_EQ(file[8] | file[9] << 8, 319);
    EXPECT_EQ(file[10] | file[11] << 8, 199);
    // The marker 0x0C stands just before the 768 palette bytes. Decoding must stop at it, or the
    // palette would be read as more pixels.
    ASSERT_EQ(file[file.size() - 769], 0x0C);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), file.end() - 768));
    EXPECT_EQ(Decode(file, file.size() - 769), px);
  }
}

TEST(PcxWriter, RunsStayInsideALineUnlessAskedToCross) {
  std::vector<uint8_t> px(320 * 200, 9);  // one colour everywhere
  std::array<uint8_t, 768> palette{};
  // No options are given, so this also pins the default: runs end with the line.
  std::vector<uint8_t> perLine = pcx::Write256(px, palette);
  std::vector<uint8_t> stream = pcx::Write256(px, palette, {true, 63});
  // 320 = 5 runs of 63 and one of 5, on each line; as one stream 64000 = 1015*63 + 55.
  EXPECT_EQ(perLine.size() - 128 - 769, 200u * 6 * 2);
  EXPECT_EQ(stream.size() - 128 - 769, 1016u * 2);
  EXPECT_EQ(Decode(stream, stream.size() - 769), px);
}

TEST(PcxWriter, BytesOfC0AndAboveAlwaysGetACount) {
  std::vector<uint8_t> out;
  const uint8_t data[] = {0xC0, 0x05, 0xFF, 0xFF, 0x05};
  // A lone 0xC0 would read back as a count, so it is written as a run of one, 0xC1 0xC0. A lone
  // 0x05 needs no count, and the two 0xFF bytes share one.
  pcx::Encode(data, sizeof data, 63, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xC1, 0xC0, 0x05, 0xC2, 0xFF, 0x05}));
}

TEST(PcxWriter, SixteenColoursAreFourPlanesPerLinePlaneZeroFirst) {
  // Each group of eight pixels gets one colour, so its plane bytes are all 0x00 or 0xFF. The two
  // single pixels set afterwards break that, and show up a wrong bit or plane order.
  std::vector<uint8_t> px(640 * 480, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) px[y * 640 + x] = static_cast<uint8_t>((x / 8 + y) % 16);
  px[0] = 1;    // plane 0 only, leftmost pixel of line 0
  px[639] = 8;  // plane 3 only, rightmost pixel of line 0
  for (bool cross : {false, true}) {
    SCOPED_TRACE(cross);
    pcx::Options options;
    options.runsCrossLines = cross;
    std::vector<uint8_t> file = pcx::Write16(px, pcx::StandardPalette16(), options);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 4);
    EXPECT_EQ(file[66], 80);
    EXPECT_EQ(file[67], 0);
    // This form has no palette after the pixels, so the data runs to the end of the file.
    std::vector<uint8_t> data = Decode(file, file.size());
    ASSERT_EQ(data.size(), 480u * 4 * 80);
    for (int y = 0; y < 480; y += 37)
      for (int x = 0; x < 640; x += 3) {
        int colour = 0;
        for (int plane = 0; plane < 4; ++plane)
          if (data[(y * 4 + plane) * 80 + x / 8] & (0x80 >> (x % 8))) colour |= 1 << plane;
        ASSERT_EQ(colour, px[y * 640 + x]) << x << "," << y;
      }
    EXPECT_EQ(data[0] & 0x80, 0x80);            // line 0, plane 0, pixel 0
    EXPECT_EQ(data[3 * 80 + 79] & 0x01, 0x01);  // line 0, plane 3, pixel 639
  }
}

TEST(PcxWriter, CrossingRunsGoOnAcrossPlaneAndLineEnds) {
  std::vector<uint8_t> px(640 * 480, 0);  // all black: every plane byte is 0
  std::vector<uint8_t> file = pcx::Write16(px, pcx::StandardPalette16(), {true, 63});
  // 153600 zero bytes in runs of 63: no run ends at a plane part's end (80 bytes).
  EXPECT_EQ(file.size() - 128, ((153600 + 62) / 63) * 2);
  // 0xC0 + 63 is 0xFF, the largest count a byte can carry.
  EXPECT_EQ(file[128], 0xFF);
  EXPECT_EQ(file[129], 0x00);
}

// Lengths here are in bytes and the file holds words, so 64 is written as 32, and the loop's 32
// and 32 as 16 and 16. The only note is in pattern 1, row 5, channel 2.
mod::Module Tiny(bool fifteen) {
  mod::Module m;
  m.title = "Test Tune";
  m.fifteenInstruments = fifteen;
  mod::Sample s;
  s.name = "square";
  s.data.assign(64, 40);
  s.volume = 48;
  s.loopStart = 32;
  s.loopLength = 32;
  m.samples = {s};
  m.patterns.resize(2);
  m.patterns[1].rows[5][2] = mod::Cell{mod::Period("C-2"), 1, 0xC, 0x20};
  m.order = {0, 1, 1};
  return m;
}

TEST(ModWriter, ThirtyOneInstrumentLayout) {
  std::vector<uint8_t> f = mod::Write(Tiny(false));
  // 1084 is 20 bytes of title, 31 headers of 30, two single bytes, 128 of order and the four of
  // the tag. A pattern is 64 rows of four 4-byte cells, 1024 bytes.
  ASSERT_EQ(f.size(), 1084u + 2 * 1024 + 64);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 9), "Test Tune");
  EXPECT_EQ(f[19], 0);
  EXPECT_EQ(f[20 + 22], 0);  // length 32 words, big-endian
  EXPECT_EQ(f[20 + 23], 32);
  EXPECT_EQ(f[20 + 25], 48);      // volume
  EXPECT_EQ(f[20 + 27], 16);      // loop start in words
  EXPECT_EQ(f[20 + 29], 16);      // loop length in words
  EXPECT_EQ(f[20 + 30 + 29], 1);  // an unused sample has loop length 1
  EXPECT_EQ(f[950], 3);
  EXPECT_EQ(f[952], 0);
  EXPECT_EQ(f[953], 1);
  EXPECT_EQ(f[954], 1);
  EXPECT_EQ(std::string(f.begin() + 1080, f.begin() + 1084), "M.K.");
  // Skips pattern 0, then five rows of 16 bytes, then two cells of 4: byte 2196.
  size_t cell = 1084 + 1024 + 5 * 16 + 2 * 4;
  EXPECT_EQ(f[cell], 0x01);  // instrument high nibble 0, period 428 = 0x1AC
  EXPECT_EQ(f[cell + 1], 0xAC);
  EXPECT_EQ(f[cell + 2], 0x1C);  // instrument low nibble 1, effect C
  EXPECT_EQ(f[cell + 3], 0x20);
  EXPECT_EQ(f[1084 + 2048], 40);  // sample data follows the patterns
}

TEST(ModWriter, FifteenInstrumentLayout) {
  std::vector<uint8_t> f = mod::Write(Tiny(true));
  // Fifteen headers and no tag: 20 + 15 * 30 + 2 + 128 = 600.
  ASSERT_EQ(f.size(), 600u + 2 * 1024 + 64);
  EXPECT_EQ(f[470], 3);
  EXPECT_EQ(f[472], 0);
  EXPECT_EQ(f[473], 1);
  EXPECT_EQ(f[600 + 1024 + 5 * 16 + 8 + 1], 0xAC);
  // Sixteen samples are one more than this layout has headers for, so the writer must refuse the
  // module.
  EXPECT_THROW(
      [] {
        mod::Module m = Tiny(true);
        m.samples.resize(16, m.samples[0]);
        mod::Write(m);
      }(),
      std::invalid_argument);
}

// Periods fall as notes rise, from 856 at C-1 to 113 at B-3. C-4 lies just past the top and H is
// no note letter here; both must throw rather than give a number.
TEST(ModWriter, PeriodsOfTheThreeOctaves) {
  EXPECT_EQ(mod::Period("C-1"), 856);
  EXPECT_EQ(mod::Period("A-2"), 254);
  EXPECT_EQ(mod::Period("B-3"), 113);
  EXPECT_EQ(mod::Period("F#1"), 604);
  EXPECT_THROW(mod::Period("C-4"), std::invalid_argument);
  EXPECT_THROW(mod::Period("H-2"), std::invalid_argument);
}

}  // namespace
