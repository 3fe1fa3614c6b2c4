// The host's printer sinks behind the emulated printer port (host setting
// --printer): pdf and text make one file per job in the print folder, lp
// hands the job to the host spooler, file:PATH appends the bytes to a file
// or device, none fails every job.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace platform {

class Machine;

// The sink of one job for a setting: pdf, text, lp, file:PATH, none; null
// for anything else.
std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view setting, const std::string& printDir,
                                             const std::string& programName);

// Connects the machine's printer port to the sink its settings name.
void ConnectHostPrinter(Machine& m);

// What is wrong with a printer setting before anything is printed (a file:
// path in a folder that does not exist, no lp on PATH); empty when nothing.
std::string CheckPrinterSetting(std::string_view setting);

// The default print folder: the XDG documents folder, under the program's
// name; of the process's environment, or of the one given.
std::string DefaultPrintDir(const std::string& programName);
std::string DefaultPrintDir(const std::string& programName, const std::map<std::string, std::string>& environment);

}  // namespace platform
