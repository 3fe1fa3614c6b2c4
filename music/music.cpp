// Output choice, VM.INI, the module playlist and the music panel.
#include "music/music.h"

#include <string>

#include "platform/dos.h"
#include "platform/graph.h"
#include "toolkit/toolkit.h"

namespace music {

namespace gr = platform::graph;
namespace dos = platform::dos;

namespace {

State& Instance() {
  static State s;
  return s;
}

constexpr char kModulePattern[] = "*.MOD";

// Moves the search to the next module, from the first again after the last.
// Any other failure keeps the current module, which then plays again.
void AdvanceModuleSearch() {
  State& s = S();
  // The search record is both the place in the directory and the name of the module being played,
  // so a failed search must not leave it changed.
  const dos::SearchRec kept = s.ModuleSearch;
  int result = dos::FindNext(s.ModuleSearch);
  if (result == platform::err::NoMoreFiles) result = dos::FindFirst(kModulePattern, dos::attr::AnyFile, s.ModuleSearch);
  if (result != 0) s.ModuleSearch = kept;
}

// SaveSoundRate writes the rate from the state, so it is set there first. If the run then ends
// abnormally, the marker it leaves makes the next start delete VM.INI and return to 6000.
void ChooseQuality(int16_t rate) {
  S().SoundRate = rate;
  SaveSoundRate();
  ChangeSoundRate(rate);
}

// The step may run off the end of the song into the next module, so the title is drawn again.
void StepForwardAndShow() {
  StepForward();
  DrawModuleTitle();
}

void NextModuleAndShow() {
  NextModule();
  DrawModuleTitle();
}

}  // namespace

State& S() { return Instance(); }

void ResetState() {
  Instance() = State{};
  ResetPlayer();
}

// --- Output choice and VM.INI ---------------------------------------------------------

void StartMusic() {
  // SoundRate must be set by now, because the first module is started with it. RecoverSoundRate
  // does that in Main.
  State& s = S();
  // The environment only sets the default; a switch among the first five parameters overrides it.
  // The switches are tried in a fixed order, not as typed, so "/sp /sb" picks the card.
  s.SoundDevice = dos::GetEnv("BLASTER").empty() ? kDeviceSpeaker : kDeviceCard;
  std::string line;
  for (int i = 1; i <= 5; ++i) {
    if (i > 1) line += ' ';
    line += dos::ParamStr(i);
  }
  line = toolkit::UpperCase(line);
  if (line.find("/SB") != std::string::npos)
    s.SoundDevice = kDeviceCard;
  else if (line.find("/SILENT") != std::string::npos)
    s.SoundDevice = kDeviceNone;
  else if (line.find("/SP") != std::string::npos)
    s.SoundDevice = kDeviceSpeaker;
  s.MusicStopped = false;
  // The result is not looked at here: CheckEssentialFiles ends the program earlier when there is
  // no module.
  dos::FindFirst(kModulePattern, dos::attr::AnyFile, s.ModuleSearch);
  PlayerDetect();
  PlayCurrentModule();
}

void SaveSoundRate() {
  // A disk that refuses the file changes nothing: the rate still applies.
  dos::IoCheckOff noCheck;
  dos::TextFile f;
  f.Assign("VM.INI");
  f.Rewrite();
  f.WriteLine(std::to_string(S().SoundRate));
  f.Close();
  // Takes any error of the writes above, so that none is left pending for later file work.
  dos::IoResult();
}

// --- Module header ---------------------------------------------------------------------

ModuleInfo ParseModuleHeader(std::span<const uint8_t> head) {
  // Offsets past the end of the data read as 26. A file that ends before byte 950 therefore gives
  // a song length of 26, and byte 470 is tried only when byte 950 is really there and is 0.
  auto at = [&](size_t offset) -> uint8_t { return offset < head.size() ? head[offset] : 26; };
  ModuleInfo info;
  info.title.resize(20);
  for (size_t i = 0; i < 20; ++i) info.title[i] = static_cast<char>(at(i));
  info.songLength = at(950);
  if (info.songLength == 0) info.songLength = at(470);
  return info;
}

void ReadModuleInfo(std::string_view fileName) {
  uint8_t head[kModuleHeaderBytes];
  uint32_t got = 0;
  {
    // Whatever cannot be read counts as byte 26; no error stays pending.
    dos::IoCheckOff noCheck;
    dos::RecordFile f;
    f.Assign(fileName);
    f.ResetReadOnly(1);
    if (dos::IoResult() == 0) {
      got = f.BlockRead(head, sizeof head);
      // After a failed read nothing in the buffer counts, so the title becomes twenty bytes of 26.
      if (dos::IoResult() != 0) got = 0;
      f.Close();
    }
    dos::IoResult();
  }
  // The span covers only the bytes read; the rest of the buffer was never filled.
  ModuleInfo info = ParseModuleHeader(std::span<const uint8_t>(head, got));
  S().ModuleTitle = std::move(info.title);
  S().SongLength = info.songLength;
}

// --- Playlist ---------------------------------------------------------------------------

std::vector<std::string> PlaylistModules() {
  std::vector<std::string> names;
  // A record of its own keeps this listing from moving the playlist's place in ModuleSearch.
  dos::SearchRec rec;
  for (int r = dos::FindFirst(kModulePattern, dos::attr::AnyFile, rec); r == 0; r = dos::FindNext(rec))
    names.push_back(rec.name);
  return names;
}

void PlayCurrentModule() {
  State& s = S();
  // The title and length are read even without a sound device, so the panel still has a title to
  // show.
  ReadModuleInfo(s.ModuleSearch.name);
  if (s.SoundDevice == kDeviceNone) return;
  PlayerSetVolumes(255, 255, 255, 255);
  uint16_t result = 0;
  PlayerPlay(result, static_cast<uint16_t>(s.SoundDevice), s.SoundRate, 0, 0, s.ModuleSearch.name);
}

void PollMusic() {
  State& s = S();
  PlayerStatus& st = s.PlayerState;
  // This also refreshes Position, from which StepForward and StepBack count.
  PlayerGetStatus(st.Ended, st.Speed, st.Position, st.RowOffset);
  // Without the second test, a module stopped by the reader could be taken for one that ran out,
  // and the next would start.
  if (st.Ended == 0 || s.MusicStopped) return;
  AdvanceModuleSearch();
  PlayerStop();
  PlayCurrentModule();
}

void NextModule() {
  // Clearing the flag lets this start the music again after StopMusic.
  S().MusicStopped = false;
  PlayerStop();
  AdvanceModuleSearch();
  PlayCurrentModule();
}

void RestartModule() {
  PlayerStop();
  PlayCurrentModule();
  S().MusicStopped = false;
}

void StopMusic() {
  PlayerStop();
  S().MusicStopped = true;
}

void StepForward() {
  State& s = S();
  if (s.MusicStopped) return;
  s.PlayerState.Position = static_cast<uint16_t>(s.PlayerState.Position + 1);
  s.PlayerState.RowOffset = 0;
  // Positions run from 0 to SongLength - 1. In a song of length 20, a step from 19 reaches 20 and
  // goes to the next module instead.
  if (s.PlayerState.Position >= s.SongLength)
    NextModule();
  else
    PlayerSetPosition(0, static_cast<uint8_t>(s.PlayerState.Position));
}

void StepBack() {
  State& s = S();
  if (s.MusicStopped) return;
  // At position 0 there is no wrap; the player is told to go to 0 again.
  if (s.PlayerState.Position > 0) --s.PlayerState.Position;
  s.PlayerState.RowOffset = 0;
  PlayerSetPosition(0, static_cast<uint8_t>(s.PlayerState.Position));
}

// Plays the current module again at the new rate, even if the music had been stopped. Its title
// and length stay valid, so the header is not read again.
void ChangeSoundRate(int16_t rate) {
  State& s = S();
  s.MusicStopped = false;
  if (s.SoundDevice != kDeviceNone) {
    PlayerStop();
    uint16_t result = 0;
    PlayerPlay(result, static_cast<uint16_t>(s.SoundDevice), rate, 0, 0, s.ModuleSearch.name);
  }
  s.SoundRate = rate;
}

// --- The panel -----------------------------------------------------------------------------

const PanelControl kMusicPanel[9] = {
    {265, 391, 286, 405, StepBack},
    {288, 391, 309, 405, RestartModule},
    {311, 391, 332, 405, StopMusic},
    {334, 391, 355, 405, StepForwardAndShow},
    {357, 391, 378, 405, NextModuleAndShow},
    {266, 408, 377, 420, nullptr},  // title strip, drawn by DrawModuleTitle
    {311, 423, 332, 437, [] { ChooseQuality(6000); }},
    {334, 423, 355, 437, [] { ChooseQuality(12000); }},
    {357, 423, 378, 437, [] { ChooseQuality(18000); }},
};

void RunMusicPanel() {
  State& s = S();
  // The title is drawn only when it differs from the one last noted. DrawModuleTitle stores the
  // fitted form, so a title it shortens differs once more on the next pass and is then settled.
  if (s.ModuleTitle != s.ShownTitle) {
    s.ShownTitle = s.ModuleTitle;
    DrawModuleTitle();
  }
  PollMusic();
  for (const PanelControl& c : kMusicPanel)
    if (c.action && toolkit::PressImageButton(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, 1)) c.action();
}

// Trims the right end, drops trailing zero bytes but keeps at least one character, then cuts until
// the text is at most 105 pixels wide, which fits the strip from 266 to 377.
std::string FitModuleTitle(std::string title) {
  title = toolkit::TrimRight(title);
  while (title.size() > 1 && title.back() == '\0') title.pop_back();
  while (!title.empty() && gr::TextWidthIn(gr::SmallFont, 4, title) > 105) title.pop_back();
  return title;
}

// Centres on x 321: a title 100 pixels wide starts at 271.
int ModuleTitleX(std::string_view fitted) { return 321 - gr::TextWidthIn(gr::SmallFont, 4, fitted) / 2; }

void DrawModuleTitle() {
  State& s = S();
  // A caller that had the pointer hidden gets it back hidden.
  const bool wasVisible = toolkit::S().PointerVisible;
  toolkit::HidePointer();
  gr::SetFillColour(7);
  gr::Bar(266, 408, 377, 420);
  gr::SetTextStyle(gr::SmallFont, gr::Horizontal, 4);
  gr::SetColour(8);
  // The fitted title replaces the raw one in the state, so the comparison in RunMusicPanel works
  // on it from then on.
  s.ModuleTitle = FitModuleTitle(s.ModuleTitle);
  gr::OutTextXY(321 - gr::TextWidth(s.ModuleTitle) / 2, 408, s.ModuleTitle);
  if (wasVisible) toolkit::ShowPointer();
  gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 0);
}

}  // namespace music
