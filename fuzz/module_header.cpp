// Feeds arbitrary bytes to the module header reader, as a file in a scratch
// data directory and as bytes, and to the player for a moment of mixing:
// none of them may read or write outside a buffer or leave an error pending.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/driver.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/dos.h"
#include "platform/host/settings.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  music::ModuleInfo direct = music::ParseModuleHeader(bytes);
  if (direct.title.size() != 20) std::abort();

  static const fuzzdrv::Scratch scratch("module-fuzz");
  fuzzdrv::WriteFile(scratch.dir / "FUZZ.MOD", data, size);
  platform::HostSettings settings = scratch.Settings();
  platform::Machine m(settings, nullptr);
  music::ResetState();
  platform::RunProgram(m, [&] {
    music::ReadModuleInfo("FUZZ.MOD");
    // The file and the bytes give the same header.
    if (music::S().ModuleTitle != direct.title || music::S().SongLength != direct.songLength) std::abort();
    if (platform::dos::IoResult() != 0) std::abort();
  });

  // A moment of play, a seek and the status, on whatever loads.
  music::ModuleEngine engine;
  if (engine.Play(music::kOutputSpeaker, 8000, bytes) == 0) {
    std::vector<int16_t> buf(8000);
    engine.Render(buf.data(), buf.size());
    engine.SetPosition(0, static_cast<uint8_t>(size));
    engine.Render(buf.data(), 160);
    music::PlayerStatus s = engine.Status();
    if (s.RowOffset % 16 != 0 || s.Ended > 1) std::abort();
  }
  return 0;
}
