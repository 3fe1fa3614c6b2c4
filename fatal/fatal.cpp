// The termination handler: a run-time error ends in a boxed report on the
// text screen; any other end passes through without a trace.
#include "fatal/fatal.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/machine.h"

namespace fatal {

namespace {

// Chooses both the mark before the message and the advice in the report.
enum class Kind { Software, FileAccess, Hardware };

struct Entry {
  int code;
  Kind kind;
  const char* text;
};

// In the order the handler tests them.
constexpr Entry kMessages[] = {
    {1, Kind::Software, "Invalid function number."},
    {2, Kind::FileAccess, "File not found."},
    {3, Kind::FileAccess, "Path not found."},
    {4, Kind::FileAccess, "Too many open files - increase FILES in CONFIG.SYS"},
    {5, Kind::Hardware, "File access denied."},
    {6, Kind::Software, "Invalid file handle."},
    {12, Kind::Software, "Invalid file access code."},
    {15, Kind::Software, "Invalid drive number."},
    {16, Kind::Hardware, "Cannot remove current directory."},
    {17, Kind::FileAccess, "Cannot rename across drives."},
    {18, Kind::FileAccess, "No more files."},
    {100, Kind::Hardware, "Disk read error."},
    {101, Kind::Hardware, "Disk write error."},
    {102, Kind::Software, "File not assigned."},
    {103, Kind::Software, "File not open."},
    {104, Kind::Software, "File not open for input."},
    {105, Kind::Software, "File not open for output."},
    {106, Kind::Software, "Invalid numeric format."},
    {150, Kind::Hardware, "Disk is write-protected."},
    {151, Kind::Hardware, "Bad drive request struct length."},
    {152, Kind::Hardware, "Drive not ready."},
    {154, Kind::Hardware, "CRC error in data."},
    {156, Kind::Hardware, "Disk seek error."},
    {157, Kind::Hardware, "Unknown media type."},
    {158, Kind::Hardware, "Sector Not Found."},
    {159, Kind::Hardware, "Printer out of paper."},
    {160, Kind::Hardware, "Device write fault."},
    {161, Kind::Hardware, "Device read fault."},
    {162, Kind::Hardware, "Hardware failure."},
    {200, Kind::Software, "Division by zero."},
    {201, Kind::Software, "Range check error."},
    {202, Kind::Software, "Stack overflow error."},
    {203, Kind::Software, "Heap overflow error. Please increase DOS memory."},
    {204, Kind::Software, "Invalid pointer operation."},
    {205, Kind::Software, "Floating point overflow."},
    {206, Kind::Software, "Floating point underflow."},
    {207, Kind::Software, "Invalid floating point operation."},
    {208, Kind::Software, "Overlay manager not installed."},
    {209, Kind::Hardware, "Overlay file read error."},
    {210, Kind::Software, "Object not initialized."},
    {211, Kind::Software, "Call to abstract method."},
    {212, Kind::Software, "Stream registration error."},
    {213, Kind::Software, "Collection index out of range."},
    {214, Kind::Software, "Collection overflow error."},
    {215, Kind::Software, "Arithmetic overflow error."},
    {216, Kind::Hardware, "General Protection fault."},
};

constexpr char kSquare = '\xFE';
// Width of the text column. With a space on either side it fills the 57 columns between the
// borders, the same 57 passed to Bar for the rules; all of these must change together.
constexpr int kField = 55;

char Mark(Kind kind) {
  switch (kind) {
    case Kind::Software: return '*';
    case Kind::FileAccess: return '#';
    case Kind::Hardware: return kSquare;
  }
  // Reached only by a value outside the enumeration, as the switch covers each enumerator.
  return '*';
}

// Returns null for a code without an entry, which is how 0 and other unlisted codes pass without a
// report. The pointer refers to the constant table and stays valid.
const Entry* Find(int code) {
  for (const Entry& e : kMessages)
    if (e.code == code) return &e;
  return nullptr;
}

// Code page 437 single-line box characters.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9', kVertical = '\xB3',
               kHorizontal = '\xC4', kTeeRight = '\xC3', kTeeLeft = '\xB4';

// n must not be negative: the cast would turn it into an enormous length.
std::string Bar(int n) { return std::string(static_cast<size_t>(n), kHorizontal); }

std::string TextLine(std::string_view text) {
  // Cut to 55 characters, then padded with spaces, so the right border stays in line: 1 + 1 + 55 +
  // 1 + 1 makes 59 columns for any text.
  std::string field(text.substr(0, kField));
  field.resize(kField, ' ');
  return std::string(1, kVertical) + ' ' + field + ' ' + kVertical;
}

void ShowReport(const Entry& e) {
  using platform::con::WriteLine;
  const std::string separator = std::string(1, kTeeRight) + Bar(57) + kTeeLeft;
  // The mode is set before anything is written, since the program may have ended while a graphics
  // screen was up.
  platform::con::TextMode25();
  platform::con::ClearScreen();
  // The pieces add up to the same 59 columns as the other rows: 1 + 3 + 2 + 1 + 30 for the title
  // with its spaces + 1 + 20 + 1. A different title needs a different last bar.
  WriteLine(std::string(1, kTopLeft) + "[" + kSquare + "]" + Bar(2) + kTeeLeft + " Abnormal Program Termination " +
            kTeeRight + Bar(20) + kTopRight);
  // The mark and its space use two of the 55 columns, so a table text longer than 53 characters
  // would lose its end here.
  WriteLine(TextLine(MessageFor(e.code)));
  WriteLine(separator);
  WriteLine(TextLine("Your ORVANE-series graphical application has terminated"));
  WriteLine(TextLine("abnormally due to the above condition."));
  WriteLine(TextLine(""));
  switch (e.kind) {
    case Kind::Software:
      WriteLine(TextLine("This appears to be due to a software problem.  Please"));
      WriteLine(TextLine("restart your computer and try again."));
      break;
    case Kind::FileAccess:
      WriteLine(TextLine("This appears to be due to a file access problem.  Make"));
      WriteLine(TextLine("sure that at least 1Mb of space is available on disk,"));
      WriteLine(TextLine("and if this problem persists, re-install the software."));
      break;
    case Kind::Hardware:
      WriteLine(TextLine("This appears to be due to a hardware problem.  Please"));
      WriteLine(TextLine("attempt to identify the cause before restarting."));
      break;
  }
  WriteLine(separator);
  WriteLine(TextLine("If you are unable to trace the problem, please contact"));
  WriteLine(TextLine("your technical support department or ORS for advice."));
  WriteLine(std::string(1, kBottomLeft) + Bar(57) + kBottomRight);
  WriteLine();
  WriteLine("Press RETURN or ENTER to continue...");
  // Waits for a line of input, so the report stays on the screen until the user has answered.
  platform::con::ReadLine();
}

// The code alone decides and the flag is ignored. An exit with 0 shows nothing, and neither does a
// run-time error whose code is not in the table. A program that ends on purpose with a listed
// code, such as 1, gets the full report, so ordinary exit statuses must stay clear of the table.
void Handler(int exitCode, bool /*runtimeError*/) {
  // An explicit end with a listed code is reported like a run-time error.
  if (const Entry* e = Find(exitCode)) ShowReport(*e);
}

}  // namespace

std::string MessageFor(int code) {
  const Entry* e = Find(code);
  if (!e) return {};
  // Starting from a string makes each + append; adding the two characters directly would sum them
  // as integers. Code 200 gives "* Division by zero." and code 2 gives "# File not found."
  return std::string(1, Mark(e->kind)) + ' ' + e->text;
}

void InstallHandler() {
  // Replaces any handler installed before; the music needs nothing from
  // us: it stops through its own shutdown hook, which the run executes
  // before this handler on every end, the fatal one included.
  platform::SetExitHandler(Handler);
}

}  // namespace fatal
