// The printer behind LPT1 and PRN. A job runs from the device's opening to
// its closing and goes to one sink (host setting --printer).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// pdf, text, lp, file:PATH, none
std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view setting, const std::string& printDir,
                                             const std::string& programName);

struct PrinterDevice {
  std::unique_ptr<PrinterSink> sink;  // the job in progress, if any
  std::string everything;             // all bytes printed in this run (for tests)
  int jobs = 0;
  int openFiles = 0;  // DOS files open on the device; the job ends with the last
  bool told = false;  // this job's failure is already on the terminal
  // Told the file of every finished job (the browser offers it as a download).
  std::function<void(const std::string& path)> finished;
};

class Machine;

// Ends the job in progress: finished and its file named on the terminal,
// or, while the program is being asked to end (window closed, SIGTERM),
// discarded with a line saying so. Returns 0 or the DOS error.
int EndPrintJob(Machine& m);
// Puts one line on the terminal saying why the job failed (once per job).
void TellPrintFailure(Machine& m, const std::string& why);

// What is wrong with a printer setting before anything is printed (a file:
// path in a folder that does not exist, no lp on PATH); empty when nothing.
std::string CheckPrinterSetting(std::string_view setting);

// The default print folder: the XDG documents folder, under the program's
// name; of the process's environment, or of the one given.
std::string DefaultPrintDir(const std::string& programName);
std::string DefaultPrintDir(const std::string& programName, const std::map<std::string, std::string>& environment);

}  // namespace platform
