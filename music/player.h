// The module player: the six operations the music unit calls, over
// libopenmpt. A module is loaded whole, played once through its position
// list and then falls silent with Ended = 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace music {

// Output codes of PlayerPlay.
constexpr uint16_t kOutputSpeaker = 0;
constexpr uint16_t kOutputCard = 7;

// What PlayerGetStatus reports.
struct PlayerStatus {
  uint16_t Ended = 0;
  uint16_t Speed = 6;      // ticks per row
  uint16_t Position = 0;   // song position, from 0
  uint16_t RowOffset = 0;  // row number x 16
};

// Frames of one read that ends before the song can: up to bulk, in whole
// chunks, 0.1 s short of the seconds left at rate; 0 when none are left or
// the length is unknown (NaN), bulk when the song has no end (infinite).
size_t FramesBeforeTheEnd(double leftSeconds, int rate, size_t bulk, size_t chunk);

// One loaded module and its mixer. Not thread-safe: whoever calls it from
// two threads holds the audio lock around every call.
class ModuleEngine {
 public:
  ModuleEngine();
  ~ModuleEngine();
  ModuleEngine(const ModuleEngine&) = delete;
  ModuleEngine& operator=(const ModuleEngine&) = delete;

  // 0 playing, 2 a module is already loaded, 1 the data is no module.
  // A rate of 0 or below loads the module but never mixes it.
  int Play(uint16_t output, int rate, std::span<const uint8_t> file, bool once = true);
  // Frees the module; Ended becomes 1. Nothing loaded: no effect.
  void Stop();
  // Back to the state of a fresh player.
  void Reset();
  bool Loaded() const { return mod_ != nullptr; }
  void SetVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);
  void SetPosition(uint16_t rowOffset, uint8_t position);
  PlayerStatus Status() const { return status_; }
  int Rate() const { return rate_; }
  // Seconds of the song still to play once through (-1: it repeats or is over).
  double SecondsLeft() const;
  uint16_t Output() const { return output_; }
  // Mixes up to frames mono samples shaped like the output; returns how many
  // were mixed (fewer once the song has ended, then 0).
  size_t Render(int16_t* out, size_t frames);

 private:
  struct Module;
  void ApplyVolumes();
  void TakeStatus();
  void Shape(int16_t* samples, size_t count);

  Module* mod_ = nullptr;
  PlayerStatus status_;
  uint8_t volumes_[4] = {255, 255, 255, 255};
  uint16_t output_ = kOutputSpeaker;
  int rate_ = 0;
  size_t chunk_ = 1;
  bool once_ = true;
  float lowPass_ = 0.0f;  // speaker filter state
  float lowPassGain_ = 1.0f;
};

// --- The six operations -------------------------------------------------------
void PlayerDetect();
void PlayerSetVolumes(uint8_t v1, uint8_t v2, uint8_t v3, uint8_t v4);
void PlayerPlay(uint16_t& result, uint16_t output, int16_t rate, uint16_t effects, uint16_t endMode,
                std::string_view fileName);
void PlayerStop();
void PlayerGetStatus(uint16_t& ended, uint16_t& speed, uint16_t& position, uint16_t& rowOffset);
void PlayerSetPosition(uint16_t rowOffset, uint8_t position);

// A module file read whole through the DOS services, as PlayerPlay loads it
// (at most 16 MB); ok is false when it could not be read.
std::vector<uint8_t> ReadModuleFile(std::string_view fileName, bool& ok);

// The render callback handed to the sound device (runs on the audio thread,
// inside the device's lock).
size_t PlayerRender(int16_t* out, size_t frames);
// True while the player's output goes to an open sound device; false when it
// keeps time from the emulated clock instead (no device, silent output).
bool PlayerOnDevice();
// Forgets everything without touching the platform (a fresh run).
void ResetPlayer();

}  // namespace music
