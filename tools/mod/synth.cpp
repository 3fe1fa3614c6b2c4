/*
 * Computes 8-bit signed samples one at a time as a wave or noise times a fading envelope. Tone and
 * Pluck take their waves from WaveAt, while Snare and Hat draw on a Noise of their own, so equal
 * arguments give equal results. Each sample passes through Clip, and Even then fixes the length
 * for the module writer.
 */
#include "tools/mod/synth.h"

#include <algorithm>
#include <cmath>

namespace mod::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Louder values flatten at the limit instead of wrapping round to the other sign; -128 is never
// produced.
int8_t Clip(double v) {
  long s = std::lround(v * 127.0);
  return static_cast<int8_t>(std::clamp(s, -127L, 127L));
}

// The module writer refuses odd lengths, so one silent sample is added.
void Even(std::vector<int8_t>& s) {
  if (s.size() % 2) s.push_back(0);
}

}  // namespace

double Noise::Next() {
  // The 32-bit state wraps on overflow. Its top 24 bits are scaled to -1 up to just below 1.
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
}

// cycle must not be 0. Index 40 in a cycle of 32 is a quarter through: Saw gives 0.5, Triangle 0,
// Sine 1.
double WaveAt(Wave wave, int index, int cycle) {
  double t = static_cast<double>(index % cycle) / cycle;
  switch (wave) {
    case Wave::Square: return t < 0.5 ? 0.8 : -0.8;
    case Wave::Pulse25: return t < 0.25 ? 0.8 : -0.8;
    case Wave::Saw: return 1.0 - 2.0 * t;
    case Wave::Triangle: return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
    case Wave::Sine: return std::sin(2.0 * kPi * t);
  }
  return 0.0;
}

std::vector<int8_t> Tone(Wave wave, int cycle, int length, int attack, double decay, double sustain, double amplitude) {
  std::vector<int8_t> s(length);
  for (int i = 0; i < length; ++i) {
    // The level rises from 0, reaches 1 at i == attack, then falls towards sustain. With attack 0
    // the division is never reached.
    double env =
        i < attack ? static_cast<double>(i) / attack : sustain + (1.0 - sustain) * std::exp(-(i - attack) / decay);
    s[i] = Clip(amplitude * env * WaveAt(wave, i, cycle));
  }
  Even(s);
  return s;
}

std::vector<int8_t> Pluck(int cycle, int length, double decay, double amplitude) {
  std::vector<int8_t> s(length);
  for (int i = 0; i < length; ++i) {
    double env = std::exp(-i / decay);
    // Fades 2.5 times as fast as the loudness, so the mix moves from saw to sine while the note
    // still sounds.
    double bright = std::exp(-i / (decay * 0.4));
    double v = bright * WaveAt(Wave::Saw, i, cycle) + (1.0 - bright) * WaveAt(Wave::Sine, i, cycle);
    double attack = std::min(1.0, i / 8.0);
    s[i] = Clip(amplitude * env * attack * v);
  }
  Even(s);
  return s;
}

std::vector<int8_t> Bell(int cycle, int length, double decay, double amplitude) {
  std::vector<int8_t> s(length);
  for (int i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / cycle;
    double v = 0.8 * std::sin(2 * kPi * t) + 0.25 * std::sin(4 * kPi * t) * std::exp(-i / (decay * 0.3));
    double attack = std::min(1.0, i / 12.0);
    s[i] = Clip(amplitude * attack * std::exp(-i / decay) * v);
  }
  Even(s);
  return s;
}

std::vector<int8_t> Kick(int length) {
  std::vector<int8_t> s(length);
  double phase = 0.0;
  for (int i = 0; i < length; ++i) {
    double t = i / kRate;
    double freq = 45.0 + 110.0 * std::exp(-t / 0.03);
    // The pitch drops from 155 Hz towards 45 Hz, so the phase is summed step by step; multiplying
    // time by the current frequency would bend the pitch wrongly.
    phase += 2 * kPi * freq / kRate;
    double env = std::exp(-t / 0.12) * std::min(1.0, i / 4.0);
    s[i] = Clip(0.95 * env * std::sin(phase));
  }
  Even(s);
  return s;
}

std::vector<int8_t> Snare(int length, uint32_t seed) {
  Noise noise(seed);
  std::vector<int8_t> s(length);
  double phase = 0.0;
  for (int i = 0; i < length; ++i) {
    double t = i / kRate;
    phase += 2 * kPi * 185.0 / kRate;
    double body = 0.5 * std::sin(phase) * std::exp(-t / 0.04);
    double rattle = 0.7 * noise.Next() * std::exp(-t / 0.09);
    s[i] = Clip((body + rattle) * std::min(1.0, i / 3.0));
  }
  Even(s);
  return s;
}

std::vector<int8_t> Hat(int length, uint32_t seed) {
  Noise noise(seed);
  std::vector<int8_t> s(length);
  double last = 0.0;
  for (int i = 0; i < length; ++i) {
    double n = noise.Next();
    double high = n - last;  // keeps the hiss, drops the rumble
    last = n;
    // The difference of two noise values can reach nearly 2 either way; the 0.5 brings it back
    // into range.
    s[i] = Clip(0.5 * high * std::exp(-i / (kRate * 0.025)));
  }
  Even(s);
  return s;
}

}  // namespace mod::synth
