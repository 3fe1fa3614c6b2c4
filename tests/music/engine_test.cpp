// The libopenmpt engine rendered straight into buffers: end of song, the
// status it reports, seeks and volumes, the shapes of the outputs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <atomic>

#include "music/player.h"
#include "platform/audio.h"
#include "tests/music/mod_writer.h"

namespace {

using music::ModuleEngine;
using music::PlayerStatus;

size_t Tick(int rate) { return static_cast<size_t>(rate / 50); }

// Renders until the song ends; returns the frames it gave.
size_t RenderToEnd(ModuleEngine& e, size_t chunk = 1000) {
  std::vector<int16_t> buf(chunk);
  size_t total = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    size_t got = e.Render(buf.data(), chunk);
    total += got;
    if (got < chunk) break;
  }
  return total;
}

int Peak(const std::vector<int16_t>& v) {
  int p = 0;
  for (int16_t s : v) p = std::max(p, std::abs(static_cast<int>(s)));
  return p;
}

std::vector<int16_t> Render(ModuleEngine& e, size_t frames) {
  std::vector<int16_t> v(frames);
  v.resize(e.Render(v.data(), frames));
  return v;
}

// 3 positions of 64 rows at speed 3, 125 BPM: 576 ticks, 11.52 s.
TEST(Engine, PlaysOnceToItsEndInBothLayouts) {
  for (bool fifteen : {false, true}) {
    SCOPED_TRACE(fifteen ? "15 instruments" : "31 instruments");
    auto file = modtest::Write(modtest::SimpleSong(3, 3, fifteen));
    ModuleEngine e;
    ASSERT_EQ(e.Play(music::kOutputCard, 12000, file), 0);
    EXPECT_EQ(e.Status().Ended, 0);
    size_t frames = RenderToEnd(e);
    EXPECT_NEAR(static_cast<double>(frames), 11.52 * 12000, Tick(12000));
    PlayerStatus s = e.Status();
    EXPECT_EQ(s.Ended, 1);
    // The last row played, not the library's rewind to the start.
    EXPECT_EQ(s.Position, 2);
    EXPECT_EQ(s.RowOffset, 63 * 16);
    // Silent after the end, and it stays ended.
    int16_t buf[256];
    EXPECT_EQ(e.Render(buf, 256), 0u);
    EXPECT_EQ(e.Status().Ended, 1);
  }
}

TEST(Engine, StatusFollowsPositionsRowsAndSpeed) {
  modtest::Song song = modtest::SimpleSong(3, 3);
  // Speed 5 from position 1 on, a break to the next position at row 16 of
  // position 1's pattern.
  song.patterns[1].cells[0][3] = modtest::Cell{0, 0, 0xF, 5};
  song.patterns[1].cells[15][2] = modtest::Cell{0, 0, 0xD, 0};
  auto file = modtest::Write(song);
  const int rate = 6000;
  ModuleEngine e;
  ASSERT_EQ(e.Play(music::kOutputSpeaker, rate, file), 0);
  std::vector<int16_t> buf(Tick(rate));
  // (position, row offset, speed) once per tick.
  std::vector<std::pair<int, int>> rows;
  std::vector<int> ticksPerRow;
  while (e.Render(buf.data(), buf.size()) == buf.size()) {
    PlayerStatus s = e.Status();
    std::pair<int, int> pr{s.Position, s.RowOffset};
    if (rows.empty() || rows.back() != pr) {
      rows.push_back(pr);
      ticksPerRow.push_back(0);
    }
    ++ticksPerRow.back();
    EXPECT_EQ(s.Speed, s.Position == 0 ? 3 : 5) << "position " << s.Position;
  }
  std::vector<std::pair<int, int>> expected;
  expected.reserve(64 + 16 + 64);
  for (int r = 0; r < 64; ++r) expected.push_back({0, r * 16});
  for (int r = 0; r < 16; ++r) expected.push_back({1, r * 16});
  for (int r = 0; r < 64; ++r) expected.push_back({2, r * 16});
  EXPECT_EQ(rows, expected);
  // Each row lasts its speed in ticks (the first and last may be cut by the
  // chunking).
  for (size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_EQ(ticksPerRow[i], rows[i].first == 0 ? 3 : 5) << "row " << i;
}

TEST(Engine, SeekKeepsTheVolumesAndMovesThePosition) {
  auto file = modtest::Write(modtest::SimpleSong(3, 6));
  ModuleEngine e;
  e.SetVolumes(0, 0, 0, 0);
  ASSERT_EQ(e.Play(music::kOutputCard, 12000, file), 0);
  EXPECT_EQ(Peak(Render(e, 6000)), 0);
  e.SetPosition(0, 1);
  PlayerStatus s = e.Status();
  EXPECT_EQ(s.Position, 1);
  EXPECT_EQ(s.RowOffset, 0);
  // A seek resets the library's channel volumes; ours still hold.
  EXPECT_EQ(Peak(Render(e, 6000)), 0);
  EXPECT_EQ(e.Status().Position, 1);

  e.SetVolumes(255, 255, 255, 255);
  e.SetPosition(0, 0);
  std::vector<int16_t> full = Render(e, 6000);
  e.SetVolumes(128, 128, 128, 128);
  e.SetPosition(0, 0);
  std::vector<int16_t> half = Render(e, 6000);
  ASSERT_GT(Peak(full), 2000);
  EXPECT_NEAR(static_cast<double>(Peak(half)) / Peak(full), 0.5, 0.05);
}

TEST(Engine, SeekBackFromTheLastPositionPlaysItAgain) {
  auto file = modtest::Write(modtest::SimpleSong(3, 3));
  ModuleEngine e;
  ASSERT_EQ(e.Play(music::kOutputCard, 6000, file), 0);
  Render(e, 6000 * 9);  // into position 2
  ASSERT_EQ(e.Status().Position, 2);
  e.SetPosition(0, 0);
  // A whole song is left to play from the start.
  EXPECT_NEAR(static_cast<double>(RenderToEnd(e)), 11.52 * 6000, 2.0 * Tick(6000));
  EXPECT_EQ(e.Status().Ended, 1);
}

// A tune comes out the same every time it is rendered (in the window and in
// an export), for both outputs: a real tune, whose levels land anywhere
// between the output's steps.
TEST(Engine, ATuneRendersTheSameEveryTime) {
  std::ifstream in(std::string(ORS_SOURCE_DIR) + "/demo/magazine/DUSKTOWR.MOD", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(file.size(), 1084u);
  for (uint16_t output : {music::kOutputCard, music::kOutputSpeaker}) {
    SCOPED_TRACE(output);
    auto render = [&] {
      ModuleEngine e;
      EXPECT_EQ(e.Play(output, 22050, file), 0);
      return Render(e, 3 * 22050);
    };
    std::vector<int16_t> first = render();
    ASSERT_GT(Peak(first), 2000);
    EXPECT_EQ(render(), first);
  }
}

TEST(Engine, OutputsHaveTheirShapes) {
  auto file = modtest::Write(modtest::SimpleSong(1, 6));
  auto render = [&](uint16_t output) {
    ModuleEngine e;
    EXPECT_EQ(e.Play(output, 12000, file), 0);
    return Render(e, 12000);
  };
  std::vector<int16_t> card = render(music::kOutputCard);
  std::vector<int16_t> speaker = render(music::kOutputSpeaker);
  std::vector<int16_t> none = render(3);  // no such output: silence
  ASSERT_EQ(card.size(), 12000u);
  ASSERT_EQ(speaker.size(), 12000u);
  ASSERT_EQ(none.size(), 12000u);  // still keeps time
  EXPECT_GT(Peak(card), 2000);
  EXPECT_GT(Peak(speaker), 2000);
  EXPECT_EQ(Peak(none), 0);
  EXPECT_TRUE(std::all_of(card.begin(), card.end(), [](int16_t s) { return s % 256 == 0; }));
  EXPECT_TRUE(std::all_of(speaker.begin(), speaker.end(), [](int16_t s) { return s % 1024 == 0; }));
  // The speaker is coarser: fewer distinct levels than the card.
  auto levels = [](std::vector<int16_t> v) {
    std::sort(v.begin(), v.end());
    return std::unique(v.begin(), v.end()) - v.begin();
  };
  EXPECT_LT(levels(speaker), levels(card));
  EXPECT_LE(levels(speaker), 64);
}

TEST(Engine, RateSetsHowManySamplesASecondHas) {
  auto file = modtest::Write(modtest::SimpleSong(2, 3));
  size_t frames[2];
  int rates[2] = {6000, 18000};
  for (int i = 0; i < 2; ++i) {
    ModuleEngine e;
    ASSERT_EQ(e.Play(music::kOutputCard, rates[i], file), 0);
    EXPECT_EQ(e.Rate(), rates[i]);
    frames[i] = RenderToEnd(e);
  }
  // The same 7.68 s of song.
  EXPECT_NEAR(static_cast<double>(frames[0]), 7.68 * 6000, Tick(6000));
  EXPECT_NEAR(static_cast<double>(frames[1]), 7.68 * 18000, Tick(18000));
}

TEST(Engine, RateZeroOrBelowLoadsButNeverMixes) {
  auto file = modtest::Write(modtest::SimpleSong(1, 3));
  for (int rate : {0, -6000}) {
    ModuleEngine e;
    EXPECT_EQ(e.Play(music::kOutputCard, rate, file), 0);
    int16_t buf[100];
    EXPECT_EQ(e.Render(buf, 100), 0u);
    EXPECT_EQ(e.Status().Ended, 0);
    EXPECT_TRUE(e.Loaded());
  }
}

TEST(Engine, PlayStopAndPositionWithoutAModule) {
  auto file = modtest::Write(modtest::SimpleSong(2, 3));
  ModuleEngine e;
  EXPECT_EQ(e.Status().Ended, 0);
  e.Stop();  // nothing playing: no effect
  EXPECT_EQ(e.Status().Ended, 0);
  e.SetPosition(0, 4);  // remembered while nothing plays
  EXPECT_EQ(e.Status().Position, 4);
  ASSERT_EQ(e.Play(music::kOutputCard, 6000, file), 0);
  EXPECT_EQ(e.Status().Position, 0);
  EXPECT_EQ(e.Play(music::kOutputCard, 6000, file), 2);
  e.Stop();
  EXPECT_EQ(e.Status().Ended, 1);
  EXPECT_FALSE(e.Loaded());
  // A failed load leaves Ended as it was.
  std::vector<uint8_t> junk(3000, 0x55);
  EXPECT_NE(e.Play(music::kOutputCard, 6000, junk), 0);
  EXPECT_EQ(e.Status().Ended, 1);
  EXPECT_FALSE(e.Loaded());
}

// Damaged files: loading fails or plays, never more.
TEST(Engine, DamagedFilesNeverCrash) {
  const auto good = modtest::Write(modtest::SimpleSong(3, 3));
  std::vector<std::vector<uint8_t>> files;
  files.push_back({});
  for (size_t cut : {1u, 20u, 600u, 1083u, 1084u, 1084u + 1024u, 1084u + 3072u + 10u})
    files.emplace_back(good.begin(), good.begin() + std::min(cut, good.size()));
  std::vector<uint8_t> wild = good;
  wild[950] = 255;  // song length past the position list
  files.push_back(wild);
  wild = good;
  for (size_t i = 952; i < 1080; ++i) wild[i] = 200;  // patterns that are not there
  files.push_back(wild);
  wild = good;
  modtest::Put16(wild, 20 + 22, 0xFFFF);  // a sample longer than the file
  modtest::Put16(wild, 20 + 26, 0xFFF0);  // a loop beyond its end
  files.push_back(wild);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    ModuleEngine e;
    if (e.Play(music::kOutputSpeaker, 8000, files[i]) == 0) {
      RenderToEnd(e, 4000);
      e.SetPosition(0, 200);
      e.SetPosition(1008, 1);
      Render(e, 100);
    }
  }
}

}  // namespace

namespace {

std::atomic<int> wakes{0};

// A sleeping backend is woken when the song moves to a new position and at
// its end (the program then shows the next title), and not for every chunk.
TEST(Engine, WakesTheProgramAtEachNewPositionAndAtTheEnd) {
  platform::audio::SetWakeHandler([] { ++wakes; });
  wakes = 0;
  auto file = modtest::Write(modtest::SimpleSong(3, 3, false));
  ModuleEngine e;
  ASSERT_EQ(e.Play(music::kOutputCard, 12000, file), 0);
  RenderToEnd(e, Tick(12000));
  platform::audio::SetWakeHandler(nullptr);
  // Positions 1 and 2 begin, then the end.
  EXPECT_EQ(wakes.load(), 3);
}

}  // namespace

namespace {

// The read before the song's end is sized from the length the library
// reports; a module with no end found (an infinite length) was cast to an
// integer there (undefined behaviour, caught by UBSan in the fuzz build).
TEST(Engine, TheReadBeforeTheEndTakesAnyLength) {
  constexpr int kRate = 8000;
  constexpr size_t kChunk = 160, kBulk = 7680;
  struct Case {
    const char* label;
    double left;
    size_t frames;
  };
  const Case cases[] = {
      {"no end: infinite", std::numeric_limits<double>::infinity(), kBulk},
      {"huge", 1e300, kBulk},
      {"unknown: NaN", std::numeric_limits<double>::quiet_NaN(), 0},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 0},
      {"past the end", -1.0, 0},
      {"inside the margin", 0.05, 0},
      {"half a second: whole chunks short of the margin", 0.5, 3200},
      {"longer than the read", 10.0, kBulk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(music::FramesBeforeTheEnd(c.left, kRate, kBulk, kChunk), c.frames);
  }
}

}  // namespace
