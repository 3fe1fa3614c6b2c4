// The desktop settings file GUI.INI, read by the toolkit's start-up in the
// data directory; then a panel with a button is drawn in the colour it
// chose. A refusal or a run-time error is a normal end; a crash is a finding.
#include "fatal/fatal.h"
#include "fuzz/driver.h"
#include "toolkit/toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzdrv::Scratch scratch("gui-ini-fuzz");
  fuzzdrv::WriteFile(scratch.dir / "GUI.INI", data, size);

  fuzzdrv::Script script({});
  platform::Machine m(scratch.Settings(), &script);
  platform::ConnectHostPrinter(m);
  platform::RunProgram(m, [] {
    toolkit::ResetState();
    fatal::InstallHandler();
    toolkit::StartDesktop();
    toolkit::S().WithCloseBox = true;
    toolkit::DrawPanel(100, 100, 400, 300, "Settings");
    toolkit::DrawTextButton(150, 200, toolkit::Up, "Ok");
    toolkit::ShutdownDesktop();
  });
  return 0;
}
