// Feeds arbitrary bytes to both picture decoders as a file in a scratch
// data directory; they must end normally or with a run-time error, and
// never touch memory outside the video segment.
#include <cstdint>
#include <string>

#include "fuzz/driver.h"
#include "magazine/pictures.h"
#include "platform/host/settings.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

void Run(const std::string& name, const uint8_t* data, size_t size, bool planar) {
  static const fuzzdrv::Scratch scratch("pcx-fuzz");
  fuzzdrv::WriteFile(scratch.dir / name, data, size);
  platform::HostSettings settings = scratch.Settings();
  platform::Machine m(settings, nullptr);
  platform::RunProgram(m, [&] {
    if (planar) {
      platform::BiosSetMode(0x12);
      magazine::ShowPicture16(9, name);
    } else {
      platform::BiosSetMode(0x13);
      magazine::ShowPicture256(name);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run("SHOT.PCX", data, size, false);
  Run("!SHOT.PCX", data, size, true);
  return 0;
}
