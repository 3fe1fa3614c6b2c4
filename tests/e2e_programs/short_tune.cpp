// Writes a short module for the window tests of the music at rest: one
// pattern at one tick a row (64 rows, 1.28 s at the usual 50 ticks a
// second), one held note of a sine whose pitch tells the tunes apart.
//   short_tune OUT.MOD TITLE NOTE        (NOTE as "C-2", "C-3")
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/mod/mod_writer.h"
#include "tools/mod/synth.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: short_tune OUT.MOD TITLE NOTE\n");
    return 2;
  }
  try {
    mod::Module m;
    m.title = argv[2];
    mod::Sample tone;
    tone.name = "sine";
    for (int i = 0; i < 32; ++i)
      tone.data.push_back(static_cast<int8_t>(100.0 * mod::synth::WaveAt(mod::synth::Wave::Sine, i, 32)));
    tone.loopStart = 0;
    tone.loopLength = 32;
    m.samples.push_back(tone);
    mod::Pattern p{};
    p.rows[0][0] = mod::Cell{mod::Period(argv[3]), 1, 0, 0};
    p.rows[0][1] = mod::Cell{0, 0, 0xF, 1};  // speed 1: a row a tick
    m.patterns.push_back(p);
    m.order = {0};
    const std::vector<uint8_t> bytes = mod::Write(m);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "short_tune: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "short_tune: %s\n", e.what());
    return 1;
  }
  return 0;
}
