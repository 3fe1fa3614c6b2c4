// Sample synthesis for modules: simple waves with envelopes, and drums.
// Every sample is made for playing at C-2 (period 428, about 8287 samples a
// second); a looped cycle of 32 bytes then sounds one octave above middle C.
#pragma once

#include <cstdint>
#include <vector>

namespace mod::synth {

constexpr double kRate = 8287.0;

// A fixed noise source, so that every build makes the same samples.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next();  // -1..1
 private:
  uint32_t state_;
};

enum class Wave { Square, Pulse25, Saw, Triangle, Sine };

// One cycle of `cycle` samples of the wave (-1..1).
double WaveAt(Wave wave, int index, int cycle);

// A tone of `length` samples with an attack of `attack` samples and an
// exponential decay to `sustain` (0..1) with time constant `decay` samples.
std::vector<int8_t> Tone(Wave wave, int cycle, int length, int attack, double decay, double sustain, double amplitude);
// A plucked bass: a saw that loses its edge as it fades.
std::vector<int8_t> Pluck(int cycle, int length, double decay, double amplitude);
// A soft bell: sine with a little of its octave, fading.
std::vector<int8_t> Bell(int cycle, int length, double decay, double amplitude);
std::vector<int8_t> Kick(int length);
std::vector<int8_t> Snare(int length, uint32_t seed);
std::vector<int8_t> Hat(int length, uint32_t seed);

}  // namespace mod::synth
