// 4-channel modules in the ProTracker layout (31 instruments, "M.K.") or the
// older 15-instrument layout, and the sample synthesis for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mod {

struct Sample {
  std::string name;          // up to 22 characters
  std::vector<int8_t> data;  // an even number of bytes, at most 131070
  int volume = 64;           // 0-64
  int finetune = 0;          // -8..7
  int loopStart = 0;         // bytes, even
  int loopLength = 0;        // bytes, even; 0 = no loop
};

struct Cell {
  int period = 0;      // 0 = no note
  int instrument = 0;  // 1-31, 0 = none
  int effect = 0;      // 0-15
  int param = 0;       // 0-255
};

using Row = std::array<Cell, 4>;
struct Pattern {
  std::array<Row, 64> rows{};
};

struct Module {
  std::string title;  // up to 20 characters
  bool fifteenInstruments = false;
  std::vector<Sample> samples;  // at most 31 (15 in the old layout)
  std::vector<uint8_t> order;   // 1-128 pattern numbers
  std::vector<Pattern> patterns;
  int restart = 127;  // the byte after the song length
};

// Amiga periods of the three octaves, C-1 (856) to B-3 (113).
int Period(int octave, int semitone);  // octave 1-3, semitone 0-11
// "C-2", "F#1", "A#3"
int Period(const std::string& note);

std::vector<uint8_t> Write(const Module& module);

}  // namespace mod
