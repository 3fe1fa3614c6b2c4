// The music unit of veltmoor: output choice, mixing rate and VM.INI, the
// module playlist and the music panel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "music/player.h"
#include "platform/dos.h"

namespace music {

// Output codes kept in SoundDevice.
constexpr int16_t kDeviceSpeaker = 0;
constexpr int16_t kDeviceCard = 7;
constexpr int16_t kDeviceNone = 255;

struct State {
  int16_t SoundDevice = 0;   // 0 PC speaker, 7 sound card, 255 none
  int16_t SoundRate = 6000;  // samples per second
  bool MusicStopped = false;
  std::string ShownTitle;

  platform::dos::SearchRec ModuleSearch;  // its name is the current module
  std::string ModuleTitle;                // 20 bytes of the file, NULs included
  uint16_t SongLength = 0;
  PlayerStatus PlayerState;  // as of the last PollMusic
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

// The modules the playlist walks, in its order.
std::vector<std::string> PlaylistModules();
void PlayCurrentModule();
void ReadModuleInfo(std::string_view fileName);
void NextModule();
void RestartModule();
void StepForward();
void StepBack();
void ChangeSoundRate(int16_t rate);
void DrawModuleTitle();

// --- Pure parts ---------------------------------------------------------------------
// Bytes a module header is read from: the title and both song-length bytes.
constexpr size_t kModuleHeaderBytes = 951;
struct ModuleInfo {
  std::string title;  // 20 characters
  uint16_t songLength = 0;
};
// head holds the first bytes of the file (as many as it has, up to
// kModuleHeaderBytes); every missing byte counts as 26.
ModuleInfo ParseModuleHeader(std::span<const uint8_t> head);

// The title as the panel shows it: trailing blanks, then NULs, dropped (one
// character kept), then cut until it is at most 105 pixels wide in the small
// font at size 4.
std::string FitModuleTitle(std::string title);
// Left edge of a fitted title centred on x = 321.
int ModuleTitleX(std::string_view fitted);

// The panel's controls, in the order the panel tests them (the title strip
// has no action).
struct PanelControl {
  int x1, y1, x2, y2;
  void (*action)();
};
extern const PanelControl kMusicPanel[9];

}  // namespace music
