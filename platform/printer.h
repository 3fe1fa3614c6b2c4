// The printer behind LPT1 and PRN. A job runs from the device's opening to
// its closing and goes to one sink (host setting --printer).
#pragma once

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
};

// pdf, text, lp, file:PATH, none
std::unique_ptr<PrinterSink> MakePrinterSink(std::string_view setting, const std::string& printDir,
                                             const std::string& programName);

struct PrinterDevice {
  std::unique_ptr<PrinterSink> sink;  // the job in progress, if any
  std::string everything;             // all bytes printed in this run (for tests)
  int jobs = 0;
};

// Code page 437 byte to Unicode code point, and a string to UTF-8.
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view text);
// Unicode to code page 437; 0 when there is no such character.
uint8_t UnicodeToCp437(char32_t codePoint);

}  // namespace platform
