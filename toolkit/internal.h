// The toolkit's own bookkeeping: state no program reads or sets. It is
// reset together with the shared state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graph.h"

namespace toolkit::detail {

struct Internal {
  int16_t PreviousX = 320, PreviousY = 240;  // position at the start of the last poll
  int16_t DrawnX = 320, DrawnY = 240;        // where the own pointer's saved rectangle came from
  int ButtonWord = 0;                        // last raw button word of the driver
  bool SpaceLatch = false, EnterLatch = false;
  int ClockHour = -1;
  bool WaitShape = false;  // the wait shape is current, else the arrow
  platform::graph::Image ArrowImage, WaitImage, UnderPointer;
  std::string KeptKeys;  // see KeepKeys
  uint8_t KeptKey = 0;
  int WheelSteps = 0;  // arrow steps left of the notch in use (+ down, - up)
  // A focused text field takes every typed character (toolkit/textfield.h):
  // the polls keep them here for its next check.
  bool Typing = false;
  std::string Typed;
};
Internal& Own();

// Drops the wheel notches turned so far: a new panel or window starts with
// none, so notches turned on one screen never scroll the next.
void DiscardWheel();

}  // namespace toolkit::detail
