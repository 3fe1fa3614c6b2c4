// A small writer of 4-channel MOD files for the music tests and the mixing
// benchmark: "M.K." with 31 instruments or the older 15-instrument layout,
// patterns of notes on one synthesised looping sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace modtest {

struct Cell {
  uint8_t sample = 0;   // 1-based, 0 = none
  uint16_t period = 0;  // Amiga period, 0 = no note
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  Cell cells[64][4];
};

struct Song {
  std::string title = "test song";
  bool fifteen = false;         // 15 instruments, no "M.K." tag
  std::vector<uint8_t> orders;  // position list
  std::vector<Pattern> patterns;
  std::vector<int8_t> sample;  // instrument 1, looped whole
  uint8_t volume = 64;
};

// Periods of a few notes of octave 2.
constexpr uint16_t C2 = 428, D2 = 381, E2 = 339, G2 = 285, A2 = 254;

// One cycle of a square-ish wave, long enough to sound like a tone.
inline std::vector<int8_t> ToneSample(size_t length = 64) {
  std::vector<int8_t> s(length);
  for (size_t i = 0; i < length; ++i) {
    double phase = 2.0 * 3.14159265358979 * static_cast<double>(i) / static_cast<double>(length);
    s[i] = static_cast<int8_t>(std::lround(100.0 * std::sin(phase) + 20.0 * std::sin(3 * phase)));
  }
  return s;
}

// A pattern with a note on every `every`th row of channel `channel` (and
// `effect`/`param` on row 0 of channel 3 when given).
inline Pattern NotePattern(uint16_t period, int every = 4, int channel = 0) {
  Pattern p{};
  for (int row = 0; row < 64; row += every) p.cells[row][channel] = Cell{1, period, 0, 0};
  return p;
}

inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v & 0xFF);
}

inline std::vector<uint8_t> Write(const Song& song) {
  const int instruments = song.fifteen ? 15 : 31;
  const size_t header = 20 + 30 * instruments + 2 + 128 + (song.fifteen ? 0 : 4);
  std::vector<uint8_t> out(header, 0);
  for (size_t i = 0; i < 20 && i < song.title.size(); ++i) out[i] = static_cast<uint8_t>(song.title[i]);
  std::vector<int8_t> sample = song.sample.empty() ? ToneSample() : song.sample;
  if (sample.size() % 2) sample.push_back(0);
  // Instrument 1: the tone, looped whole; the others stay empty.
  size_t rec = 20;
  const char name[] = "tone";
  for (size_t i = 0; i < sizeof name - 1; ++i) out[rec + i] = static_cast<uint8_t>(name[i]);
  Put16(out, rec + 22, static_cast<uint16_t>(sample.size() / 2));
  out[rec + 24] = 0;            // finetune
  out[rec + 25] = song.volume;  // volume
  Put16(out, rec + 26, 0);      // loop start (words)
  Put16(out, rec + 28, static_cast<uint16_t>(sample.size() / 2));
  for (int i = 1; i < instruments; ++i) Put16(out, 20 + 30 * i + 28, 1);  // empty loop of one word
  const size_t lengthAt = 20 + 30 * instruments;
  out[lengthAt] = static_cast<uint8_t>(song.orders.size());
  out[lengthAt + 1] = song.fifteen ? 120 : 127;
  for (size_t i = 0; i < song.orders.size() && i < 128; ++i) out[lengthAt + 2 + i] = song.orders[i];
  if (!song.fifteen) {
    out[1080] = 'M';
    out[1081] = '.';
    out[1082] = 'K';
    out[1083] = '.';
  }
  for (const Pattern& p : song.patterns) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        const Cell& c = p.cells[row][ch];
        out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(c.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(c.param);
      }
    }
  }
  for (int8_t s : sample) out.push_back(static_cast<uint8_t>(s));
  return out;
}

// A short tune: `positions` positions over `patterns` patterns, speed set by
// an F command on row 0 of the first pattern.
inline Song SimpleSong(int positions = 3, uint8_t speed = 6, bool fifteen = false) {
  Song s;
  s.fifteen = fifteen;
  const uint16_t notes[] = {C2, E2, G2, A2, D2};
  const int patterns = positions < 3 ? positions : 3;
  for (int i = 0; i < patterns; ++i) s.patterns.push_back(NotePattern(notes[i % 5]));
  s.patterns[0].cells[0][3] = Cell{0, 0, 0xF, speed};
  for (int i = 0; i < positions; ++i) s.orders.push_back(static_cast<uint8_t>(i % patterns));
  return s;
}

}  // namespace modtest
