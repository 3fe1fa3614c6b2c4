// The magazine's sound settings file VM.INI: start-up reads the mixing rate
// from it and starts the music at that rate (mixed without a device, in
// step with the emulated clock); the script changes the quality once, which
// writes the file again, and quits. A crash is a finding.
#include "fuzz/driver.h"
#include "magazine/magazine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzdrv::Scratch scratch("vm-ini-fuzz");
  scratch.Reset();
  fuzzdrv::WriteFile(scratch.dir / "VM.INI", data, size);

  using namespace fuzzdrv;
  std::vector<Step> steps;
  // Hold still for a while so the player mixes at the rate read, start the
  // next module at it, then choose medium quality.
  for (int i = 0; i < 3; ++i) steps.push_back({Step::Move, 301 + i, 300});
  Append(steps, Click(367, 398));
  Append(steps, Click(344, 430));
  Script script(steps);
  platform::Machine m(scratch.Settings(), &script);
  platform::ConnectHostPrinter(m);
  platform::RunProgram(m, magazine::Main);
  return 0;
}
