// The music unit of veltmoor: output choice, mixing rate and VM.INI, the
// module playlist and the music panel.
#pragma once

#include <cstdint>
#include <string>

namespace music {

struct State {
  int16_t SoundDevice = 0;     // 0 PC speaker, 7 sound card, 255 none
  int16_t SoundRate = 6000;    // samples per second
  bool MusicStopped = false;
  std::string ShownTitle;
};
State& S();
void ResetState();

void StartMusic();
void SaveSoundRate();
// One pass of the music panel (called by the contents screen each pass).
void RunMusicPanel();
// Starts the next module when the current one has ended (viewer loop).
void PollMusic();
void StopMusic();

}  // namespace music
