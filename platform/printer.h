// The printer port behind LPT1 and PRN. A job runs from the device's
// opening to its closing and goes to one sink; which sinks there are is the
// host's business (platform/host/print_sinks.h connects them).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Each returns 0, or the run-time error the DOS write reports.
  virtual int Begin() = 0;
  virtual int Write(std::string_view bytes) = 0;  // code page 437 bytes as DOS sent them
  // Finishes the job; returns 0 or an error; sets path of what was made (may be empty).
  virtual int End(std::string& finishedPath) = 0;
  // Drops the job unfinished: nothing is left under a job's name.
  virtual void Discard() {}
  // Why the last call failed, for the terminal line.
  std::string why;
};

struct PrinterDevice {
  // Makes the sink of a new job; null when the setting names no printer.
  // Unset, nothing is connected and every job fails.
  std::function<std::unique_ptr<PrinterSink>()> connect;
  std::unique_ptr<PrinterSink> sink;  // the job in progress, if any
  std::string everything;             // all bytes printed in this run (for tests)
  int jobs = 0;
  int openFiles = 0;  // DOS files open on the device; the job ends with the last
  bool told = false;  // this job's failure is already on the terminal
  // Told the file of every finished job (the browser offers it as a download).
  std::function<void(const std::string& path)> finished;
};

class Machine;

// The DOS side of the port: a file opened on the device starts a job (or
// joins the one running), its bytes go to the sink, the last close ends
// it. Each returns 0 or the DOS error.
int OpenPrinter(Machine& m);
int WritePrinter(Machine& m, std::string_view bytes);
int ClosePrinter(Machine& m);

// Ends the job in progress: finished and its file named on the terminal,
// or, while the program is being asked to end (window closed, SIGTERM),
// discarded with a line saying so. Returns 0 or the DOS error.
int EndPrintJob(Machine& m);
// Puts one line on the terminal saying why the job failed (once per job).
void TellPrintFailure(Machine& m, const std::string& why);

}  // namespace platform
