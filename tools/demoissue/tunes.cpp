// Three tunes of our own: "Moorland Morning" (C major), "Tower at Dusk" (A
// minor, in the old 15-instrument layout) and "Pixel Rally" (E minor, fast).
// Each is written as sections of four bars: a chord per bar, a melody, and
// rhythm strings from which the bass, drum and chord channels are filled.
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/demoissue/issue.h"
#include "tools/mod/mod_writer.h"
#include "tools/mod/synth.h"

namespace demoissue {
namespace {

using mod::Cell;
using mod::Module;
using mod::Pattern;

// The numbers are one-based positions in the sample list that Compose builds: Lead is samples[0]
// and Chord is samples[5]. Reordering one without the other makes cells play the wrong sound, and
// 0 in a cell means no instrument.
enum Instrument { Lead = 1, Bass = 2, KickDrum = 3, SnareDrum = 4, HatDrum = 5, Chord = 6 };
// Column of each part within a row. A part writes only to its own column, so the passes in
// MakePattern never overwrite one another.
enum Channel { MelodyCh = 0, BassCh = 1, DrumCh = 2, ChordCh = 3 };

struct Section {
  // Fewer than four names leave an empty name for the missing bar, which ParseChord rejects with
  // an exception.
  const char* chords;  // four chord names, blank separated
  // The row counts must add up to 64 unless the string is empty; MakePattern throws otherwise.
  const char* melody;  // "E-2:4 ---:2 ..." (note and rows); "" for none
  bool drums = true;
  // Has no effect when drums is false, since the fill rhythm is read only while drums are being
  // placed.
  bool fill = false;  // a drum fill in the fourth bar
  bool chordsOn = true;
};

// The rhythm strings have no defaults and are indexed 0 to 15 without a length check, so each song
// must set all four to at least 16 characters.
struct Song {
  std::string file, title;
  bool fifteen = false;
  // Ticks per row. Compose writes it only for songs that are not in the 15-instrument layout.
  int speed = 6;
  const char* bassRhythm;  // 16 rows: R root, 5 fifth, O root an octave up
  const char* drumRhythm;  // K kick, S snare, H hat
  const char* fillRhythm;
  const char* chordRhythm;  // 1, 3, 5: chord tones
  std::vector<Section> sections;
  // Indices into sections, which are also pattern numbers because Compose makes one pattern per
  // section in the same order. It must not be empty, as Compose takes its front and back.
  std::vector<uint8_t> order;
  // Ignored when fifteen is set.
  int loopTo = -1;  // order position the end jumps back to (-1: none)
  mod::synth::Wave leadWave;
  bool leadLoops = true;
};

// Semitone (0 = C) and third of a chord name.
void ParseChord(const std::string& name, int& root, bool& minor) {
  // Each semitone has just one spelling here, so Eb is known but D# throws.
  static const std::map<std::string, int> roots = {{"C", 0},  {"C#", 1}, {"D", 2},  {"Eb", 3}, {"E", 4},   {"F", 5},
                                                   {"F#", 6}, {"G", 7},  {"Ab", 8}, {"A", 9},  {"Bb", 10}, {"B", 11}};
  // A trailing m marks a minor chord: "Am" becomes root "A", 9, with minor true. The length test
  // keeps a lone "m" from being cut down to an empty root.
  minor = name.size() > 1 && name.back() == 'm';
  std::string r = minor ? name.substr(0, name.size() - 1) : name;
  auto it = roots.find(r);
  if (it == roots.end()) throw std::invalid_argument("unknown chord " + name);
  root = it->second;
}

// Folds by whole octaves into the three octaves handled here, so a note out of range keeps its
// name but changes height. For example 28 gives octave 28 / 12 + 1 = 3 and semitone 4, which is
// E-3. The callers below pass values from 0 to 30.
int NoteAt(int semitoneFromC1) {  // 0 = C-1 ... 35 = B-3
  while (semitoneFromC1 < 0) semitoneFromC1 += 12;
  while (semitoneFromC1 > 35) semitoneFromC1 -= 12;
  return mod::Period(semitoneFromC1 / 12 + 1, semitoneFromC1 % 12);
}

// Lays out 64 rows as four bars of 16. The rhythm strings restart in each bar and take their
// pitches from that bar's chord, while the melody runs across all four bars with its own row
// counter.
Pattern MakePattern(const Song& song, const Section& section) {
  Pattern p;
  std::istringstream chords(section.chords);
  for (int bar = 0; bar < 4; ++bar) {
    std::string name;
    chords >> name;
    int root = 0;
    bool minor = false;
    ParseChord(name, root, minor);
    // Semitones above the root for the root, third and fifth. Am has root 9, giving 9, 12 and 16:
    // A, C and E.
    const int tones[3] = {0, minor ? 3 : 4, 7};
    const bool fillBar = section.fill && bar == 3;
    for (int r = 0; r < 16; ++r) {
      mod::Row& row = p.rows[bar * 16 + r];
      char b = song.bassRhythm[r];
      if (b == 'R' || b == '5' || b == 'O') {
        int semis = root + (b == '5' ? 7 : b == 'O' ? 12 : 0);
        // Keeps the fifth in the lowest octave: over G, 7 + 7 = 14 becomes 2, so the bass drops to
        // D-1 instead of rising to D-2. Only a fifth can reach this, because roots end at 11 and O
        // is meant to stay high.
        if (semis >= 12 && b != 'O') semis -= 12;
        row[BassCh] = Cell{NoteAt(semis), Bass, 0, 0};
      }
      if (section.drums) {
        // The fill replaces the usual rhythm for the whole bar; the two are not mixed.
        char d = (fillBar ? song.fillRhythm : song.drumRhythm)[r];
        if (d == 'K') row[DrumCh] = Cell{mod::Period("C-2"), KickDrum, 0, 0};
        if (d == 'S') row[DrumCh] = Cell{mod::Period("C-2"), SnareDrum, 0, 0};
        // The note sets how fast a sample plays, so the hat runs an octave above the kick and
        // snare, at twice their rate.
        if (d == 'H') row[DrumCh] = Cell{mod::Period("C-3"), HatDrum, 0, 0};
      }
      char c = song.chordRhythm[r];
      if (section.chordsOn && c >= '1' && c <= '5') {
        int tone = tones[c == '1' ? 0 : c == '3' ? 1 : 2];
        // The 12 lifts the chord an octave above the bass roots. The fifth of Am is 12 + 9 + 7 =
        // 28, or E-3.
        row[ChordCh] = Cell{NoteAt(12 + root + tone), Chord, 0, 0};
      }
    }
  }
  std::istringstream melody(section.melody);
  int at = 0;
  for (std::string token; melody >> token;) {
    size_t colon = token.find(':');
    std::string note = token.substr(0, colon);
    int rows = std::stoi(token.substr(colon + 1));
    // Checked before the write, so a note can't land beyond row 63. A last note that starts in
    // time but runs too long is caught by the total after the loop.
    if (at >= 64) throw std::invalid_argument("melody longer than the pattern");
    if (note == "---") {
      // Effect C with 0 sets the volume to zero. In the 15-instrument layout nothing is written,
      // so the rest takes up its rows without cutting off the note before it.
      if (!song.fifteen) p.rows[at][MelodyCh] = Cell{0, 0, 0xC, 0};  // silence
    } else {
      p.rows[at][MelodyCh] = Cell{mod::Period(note), Lead, 0, 0};
    }
    at += rows;
  }
  // Zero rows is the valid case of a section without melody. Any other total means a miscounted
  // string, such as 62 after a dropped two-row note.
  if (at != 0 && at != 64) throw std::invalid_argument("melody of " + std::to_string(at) + " rows in " + song.title);
  return p;
}

Module Compose(const Song& song) {
  using namespace mod::synth;
  Module m;
  m.title = song.title;
  m.fifteenInstruments = song.fifteen;
  m.restart = song.fifteen ? 0x78 : 127;
  mod::Sample lead;
  lead.name = "lead by Ida Fenwick";
  if (song.leadLoops) {
    lead.data = Tone(song.leadWave, 32, 1536, 24, 300.0, 0.6, 0.9);
    // Repeats the last 256 samples, 1280 to 1535, so a held note sounds until the next note or
    // rest.
    lead.loopStart = 1536 - 256;
    lead.loopLength = 256;
  } else {
    // This lead has no loop and ends with its data, hence the far longer sample.
    lead.data = Tone(song.leadWave, 32, 12000, 40, 2600.0, 0.0, 0.95);
  }
  lead.volume = 40;
  mod::Sample bass{"bass", Pluck(64, 5200, 1500.0, 0.95), 52};
  mod::Sample kick{"kick", Kick(1400), 64};
  mod::Sample snare{"snare", Snare(1800, 77), 44};
  mod::Sample hat{"hat", Hat(600, 1234), 26};
  mod::Sample chord{"keys", Bell(32, 3600, 900.0, 0.9), 22};
  // The order must match the Instrument enum.
  m.samples = {lead, bass, kick, snare, hat, chord};
  for (const Section& s : song.sections) m.patterns.push_back(MakePattern(song, s));
  m.order = song.order;
  if (!song.fifteen) {
    // Speed at the start; the last position jumps back to make the loop.
    Pattern& first = m.patterns[m.order.front()];
    first.rows[0][ChordCh].effect = 0xF;
    first.rows[0][ChordCh].param = song.speed;
    if (song.loopTo >= 0) {
      // This pattern must not appear earlier in the order, or the song would jump back before its
      // end. That is why the looping songs below finish on a section used only once.
      Pattern& last = m.patterns[m.order.back()];
      last.rows[63][DrumCh].effect = 0xB;
      last.rows[63][DrumCh].param = song.loopTo;
    }
  }
  return m;
}

std::vector<Song> Songs() {
  std::vector<Song> songs;
  {
    Song s;
    s.file = "MOORLAND.MOD";
    s.title = "Moorland Morning";
    s.bassRhythm = "R---R-5-R---R-5-";
    s.drumRhythm = "K-H-S-H-K-K-S-H-";
    s.fillRhythm = "K-H-S-H-K-SSS-SS";
    s.chordRhythm = "1-3-5-3-1-3-5-3-";
    s.leadWave = mod::synth::Wave::Square;
    const char* a = "C Am F C";
    s.sections = {
        {"C Am F G", "", true, true, true},
        {"C Am F G", "E-2:4 G-2:4 C-3:6 B-2:2 A-2:8 E-2:4 G-2:4 F-2:4 A-2:4 C-3:4 D-3:4 B-2:6 A-2:2 G-2:8"},
        {"C Am F G", "E-2:4 G-2:4 C-3:4 E-3:4 D-3:6 C-3:2 A-2:8 A-2:4 C-3:4 F-3:4 E-3:2 D-3:2 D-3:8 B-2:4 G-2:4", true,
         true},
        {"Am F C G", "C-3:4 B-2:4 A-2:4 E-2:4 F-2:8 A-2:4 C-3:4 G-2:6 E-2:2 G-2:4 C-3:4 B-2:8 D-3:8"},
        {"Am F C G", "E-3:4 D-3:4 C-3:4 A-2:4 C-3:6 A-2:2 F-2:8 E-2:4 G-2:4 C-3:4 E-3:4 D-3:12 ---:4", true, true},
        {a, "E-3:4 D-3:2 C-3:2 G-2:8 A-2:4 C-3:4 E-3:8 F-3:4 E-3:4 D-3:4 C-3:4 C-3:16", true, true},
    };
    s.order = {0, 1, 2, 3, 4, 1, 2, 3, 4, 5};
    // Position 0, the intro, is heard once; every repeat starts at position 1.
    s.loopTo = 1;
    songs.push_back(s);
  }
  {
    Song s;
    s.file = "DUSKTOWR.MOD";
    s.title = "Tower at Dusk";
    s.fifteen = true;
    s.bassRhythm = "R-------R---5---";
    s.drumRhythm = "K-------S-----K-";
    s.fillRhythm = "K-------S---S-SS";
    s.chordRhythm = "1---5---3---5---";
    s.leadWave = mod::synth::Wave::Triangle;
    s.leadLoops = false;
    s.sections = {
        {"Am G F E", "", false, false, true},
        {"Am G F E", "", true, true, true},
        {"Am G F E", "A-2:8 C-3:4 B-2:4 G-2:8 D-2:4 E-2:4 F-2:4 A-2:4 C-3:8 B-2:8 G#2:8"},
        {"Am G F E", "A-2:4 B-2:4 C-3:4 E-3:4 D-3:8 B-2:4 G-2:4 A-2:4 C-3:4 F-3:6 E-3:2 E-3:16", true, true},
        {"Dm Am F E", "F-3:8 E-3:4 D-3:4 C-3:8 E-3:8 A-2:4 C-3:4 F-3:4 E-3:4 D-3:4 C-3:4 B-2:8"},
        {"Dm Am F E", "D-3:4 F-3:4 A-3:8 G-3:4 E-3:4 C-3:8 A-2:4 C-3:4 D-3:4 C-3:4 B-2:8 E-3:8", true, true},
        {"Am G F Am", "A-2:8 C-3:4 B-2:4 G-2:8 D-2:4 E-2:4 F-2:4 A-2:4 C-3:4 B-2:4 A-2:16", true, false},
    };
    s.order = {0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6};
    songs.push_back(s);
  }
  {
    Song s;
    s.file = "PIXRALLY.MOD";
    s.title = "Pixel Rally";
    // Five ticks per row instead of the default six, so a row lasts 5/6 as long.
    s.speed = 5;
    s.bassRhythm = "R-RR-R-5R-RR-R-O";
    s.drumRhythm = "K-H-S-HKK-H-S-HH";
    s.fillRhythm = "K-H-S-SSK-SSS-SS";
    s.chordRhythm = "1-5-3-5-1-5-3-5-";
    s.leadWave = mod::synth::Wave::Pulse25;
    // Adjacent literals join into one melody, so the first needs its closing blank. Without it
    // "E-3:4" and "D-3:2" would merge into one token, the second note would be lost, and the total
    // of 62 rows would make MakePattern throw.
    s.sections = {
        {"Em C G D", "", true, true, true},
        {"Em C G D",
         "E-3:2 ---:2 B-2:2 E-3:2 G-3:4 F#3:2 E-3:2 E-3:4 D-3:2 C-3:2 D-3:4 E-3:4 "
         "D-3:2 ---:2 B-2:2 D-3:2 G-3:4 A-3:2 G-3:2 F#3:8 D-3:4 A-2:4"},
        {"Em C G D",
         "E-3:2 ---:2 B-2:2 E-3:2 G-3:4 A-3:2 B-3:2 A-3:4 G-3:2 E-3:2 G-3:4 E-3:4 "
         "D-3:4 B-2:2 D-3:2 G-3:4 F#3:2 E-3:2 F#3:12 ---:4",
         true, true},
        {"C D Em Em", "C-3:4 E-3:4 G-3:4 E-3:4 D-3:4 F#3:4 A-3:4 F#3:4 G-3:6 F#3:2 E-3:4 B-2:4 E-3:12 ---:4"},
        {"C D Em Em",
         "G-3:2 E-3:2 C-3:2 E-3:2 G-3:4 A-3:4 A-3:2 F#3:2 D-3:2 F#3:2 A-3:4 B-3:4 "
         "B-3:6 A-3:2 G-3:4 F#3:4 E-3:16",
         true, true},
        {"Em C G D", "", true, true, true},
        {"C G D Em", "E-3:4 G-3:4 C-3:8 D-3:4 G-3:4 B-2:8 A-2:4 D-3:4 F#3:4 A-3:4 G-3:8 E-3:8", true, true},
    };
    s.order = {0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 6};
    s.loopTo = 1;
    songs.push_back(s);
  }
  return songs;
}

}  // namespace

Files MakeTunes() {
  Files files;
  for (const Song& song : Songs()) {
    std::vector<uint8_t> bytes = mod::Write(Compose(song));
    // The music panel reads the song length at offset 950 and falls back to
    // 470 (the old layout's place) when that byte is 0.
    if (song.fifteen && bytes[950] != 0) throw std::logic_error(song.file + ": byte 950 must be 0");
    files[song.file] = std::move(bytes);
  }
  return files;
}

}  // namespace demoissue
