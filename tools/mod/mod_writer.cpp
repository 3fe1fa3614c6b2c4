/*
 * Turns a Module into the bytes of a module file, built up front to back in one vector. Write
 * checks the song's structure first, then emits title, sample headers, order table, optional tag,
 * patterns and sample data, checking samples and cells as it reaches them. A failed check throws,
 * so the caller never receives a partial file. Period is separate: it gives callers the numbers to
 * put into cells.
 */
#include "tools/mod/mod_writer.h"

#include <stdexcept>

namespace mod {
namespace {

const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                          302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Cuts a longer string at width and pads a shorter one with zeros; a string of exactly width bytes
// gets no terminator.
void Text(std::vector<uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void BigWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

int Period(int octave, int semitone) {
  if (octave < 1 || octave > 3 || semitone < 0 || semitone > 11) throw std::invalid_argument("note out of range");
  // Twelve entries an octave: octave 2, semitone 9 is entry 21, period 254.
  return kPeriods[(octave - 1) * 12 + semitone];
}

// Natural notes need the dash. "A#3" matches semitone 10 and gives 120; "C-4" passes the name
// check but is refused by the other overload.
int Period(const std::string& note) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note.size() != 3) throw std::invalid_argument("bad note " + note);
  for (int s = 0; s < 12; ++s)
    if (note.compare(0, 2, names[s]) == 0) return Period(note[2] - '0', s);
  throw std::invalid_argument("bad note " + note);
}

std::vector<uint8_t> Write(const Module& m) {
  const size_t slots = m.fifteenInstruments ? 15 : 31;
  if (m.samples.size() > slots) throw std::invalid_argument("too many samples");
  if (m.order.empty() || m.order.size() > 128) throw std::invalid_argument("song length out of 1-128");
  if (m.patterns.empty() || m.patterns.size() > 64) throw std::invalid_argument("pattern count out of 1-64");
  for (uint8_t p : m.order)
    if (p >= m.patterns.size()) throw std::invalid_argument("order names a missing pattern");
  std::vector<uint8_t> out;
  Text(out, m.title, 20);
  for (size_t i = 0; i < slots; ++i) {
    // Unused slots still get a full header, because the fields after them sit at fixed offsets.
    Sample s = i < m.samples.size() ? m.samples[i] : Sample{};
    // Lengths and loop points are stored in 16-bit counts of two bytes, hence even values and at
    // most 65535 * 2 bytes.
    if (s.data.size() % 2 || s.data.size() > 131070 || s.loopStart % 2 || s.loopLength % 2 ||
        static_cast<size_t>(s.loopStart) + static_cast<size_t>(s.loopLength) > s.data.size())
      throw std::invalid_argument("bad sample " + s.name);
    Text(out, s.name, 22);
    BigWord(out, static_cast<int>(s.data.size() / 2));
    // Keeps the low four bits in two's complement: -1 becomes 15, -8 becomes 8.
    out.push_back(static_cast<uint8_t>(s.finetune & 0x0F));
    out.push_back(static_cast<uint8_t>(s.volume));
    BigWord(out, s.loopLength ? s.loopStart / 2 : 0);
    // No loop is written as start 0 and length 1, one word.
    BigWord(out, s.loopLength ? s.loopLength / 2 : 1);
  }
  out.push_back(static_cast<uint8_t>(m.order.size()));
  out.push_back(static_cast<uint8_t>(m.restart));
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.order.size() ? m.order[i] : 0);
  if (!m.fifteenInstruments) Text(out, "M.K.", 4);
  for (const Pattern& p : m.patterns)
    for (const Row& row : p.rows)
      for (const Cell& c : row) {
        if (c.instrument < 0 || c.instrument > static_cast<int>(slots) || c.period < 0 || c.period > 0xFFF)
          throw std::invalid_argument("bad cell");
        // The instrument number is split over two bytes. Instrument 18, period 428, effect 12,
        // param 32 gives 11 AC 2C 20 in hex.
        out.push_back(static_cast<uint8_t>((c.instrument & 0xF0) | ((c.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(c.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(static_cast<uint8_t>(c.param));
      }
  for (const Sample& s : m.samples)
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace mod
