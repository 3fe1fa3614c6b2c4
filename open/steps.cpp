/*
 * Runs a reading on a short-lived machine that shares just the caller's data location, and builds
 * the mouse events that reach an entry. Errors caught during the run come back as false. The
 * events are appended to the caller's vector, so the order of calls is the order of the events.
 */
#include "open/steps.h"

#include <algorithm>
#include <new>

#include "platform/machine.h"

namespace opening {

namespace {

class QuietBackend final : public platform::Backend {
 public:
  void Sync(platform::Machine&, platform::Wait) override {}
};

}  // namespace

bool ReadOnMachine(const platform::HostSettings& settings, const std::function<void()>& read) {
  platform::HostSettings s;
  s.printer = "none";
  s.speed = "max";
  s.data = settings.data;
  // Declared before the machine that is given its address, so it is destroyed after it.
  QuietBackend backend;
  platform::Machine m(std::move(s), &backend);
  m.programName = "open";
  bool ok = true;
  platform::RunProgram(m, [&] {
    try {
      read();
    } catch (const platform::ProgramEnd&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  });
  return ok;
}

void Click(std::vector<HostStep>& steps, int x, int y) {
  steps.push_back({Kind::Move, x, y});
  steps.push_back({Kind::Press, x, y});
  steps.push_back({Kind::Release, x, y});
}

void Wheel(std::vector<HostStep>& steps, int notches) {
  // 250 notches become turns of 100, 100 and 50; zero or fewer add nothing.
  for (; notches > 0; notches -= 100) steps.push_back({Kind::Wheel, 0, 0, std::min(notches, 100)});
}

std::string CheckPointer(const platform::HostSettings& settings) {
  return settings.noMouse ? "reaching an entry takes the mouse driver (without --no-mouse)" : "";
}

}  // namespace opening
