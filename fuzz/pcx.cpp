// Feeds arbitrary bytes to both picture decoders as a file in a scratch
// data directory; they must end normally or with a run-time error, and
// never touch memory outside the video segment.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "magazine/pictures.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/video.h"

namespace {

const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("pcx-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void Run(const std::string& name, const uint8_t* data, size_t size, bool planar) {
  const auto path = ScratchDir() / name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  platform::HostSettings settings;
  settings.dir = ScratchDir().string();
  settings.driveC = ScratchDir().string();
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
