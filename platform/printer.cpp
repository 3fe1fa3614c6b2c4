// The printer port behind LPT1 and PRN: a job runs from the device's first
// opening to its last closing and goes to the sink the host connected.
#include "platform/printer.h"

#include "platform/dos.h"
#include "platform/machine.h"

// Cairo's toy font cache and fontconfig's configuration live until the
// process ends and show up as leaks in sanitizer builds; they are not ours.
#if defined(__SANITIZE_ADDRESS__)
#define ORS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORS_LEAK_CHECKED 1
#endif
#endif
#ifdef ORS_LEAK_CHECKED
// What the system's own libraries keep until exit: the font configuration
// (PDF prints) and the desktop bus (the window's input methods).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

namespace platform {

namespace {
constexpr int kFault = err::DeviceWriteFault;
}  // namespace

int OpenPrinter(Machine& m) {
  PrinterDevice& p = m.printer;
  if (!p.sink) {
    p.told = false;
    if (!p.connect) {
      TellPrintFailure(m, "no printer is connected");
      return kFault;
    }
    p.sink = p.connect();
    if (!p.sink) {
      TellPrintFailure(m, "no such printer: " + m.settings.printer);
      return kFault;
    }
    if (int rc = p.sink->Begin()) {
      TellPrintFailure(m, p.sink->why);
      p.sink.reset();
      return rc;
    }
    ++p.jobs;
    p.openFiles = 0;
  }
  ++p.openFiles;
  return 0;
}

int WritePrinter(Machine& m, std::string_view bytes) {
  PrinterDevice& p = m.printer;
  if (!p.sink) return kFault;
  if (int rc = p.sink->Write(bytes)) {
    // No reason: a signal cut the write short, and the job is discarded next.
    if (!p.sink->why.empty()) TellPrintFailure(m, p.sink->why);
    return rc;
  }
  p.everything.append(bytes);
  return 0;
}

int ClosePrinter(Machine& m) {
  PrinterDevice& p = m.printer;
  if (!p.sink) return 0;
  if (--p.openFiles > 0) return 0;
  return EndPrintJob(m);
}

int EndPrintJob(Machine& m) {
  PrinterDevice& p = m.printer;
  if (!p.sink) return 0;
  auto sink = std::move(p.sink);
  p.openFiles = 0;
  if (m.QuitRequested()) {
    sink->Discard();
    m.Tell("Print job discarded: the program was asked to end");
    return kFault;
  }
  std::string path;
  int rc = sink->End(path);
  if (rc != 0)
    TellPrintFailure(m, sink->why.empty() ? "the printer did not take the job" : sink->why);
  else if (!path.empty()) {
    m.Tell("Printed to " + path);
    if (p.finished) p.finished(path);
  }
  return rc;
}

void TellPrintFailure(Machine& m, const std::string& why) {
  if (m.printer.told) return;
  m.printer.told = true;
  m.Tell("Print job failed: " + why);
}

}  // namespace platform
