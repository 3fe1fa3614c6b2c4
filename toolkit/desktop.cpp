// Start-up of the desktop: the video check, GUI.INI, the palette, the
// pointer mode; the way back to DOS; the small helpers used everywhere.
#include <array>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "toolkit/internal.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace gr = platform::graph;
namespace con = platform::con;
namespace dos = platform::dos;

namespace {

// The longest line read from GUI.INI and the longest command line kept.
constexpr size_t kTextMax = 255;

// Refusals end with exit code 0 for the exit handler (it shows nothing for
// it) but a host status of 1, so a failed start is not taken for success.
[[noreturn]] void Refuse() { platform::Halt(0, 1); }

struct Refusal {
  gr::Adapter adapter;
  const char* line;
};
// An adapter listed here is refused before graphics is started; one that is not listed goes on to
// StartGraphics, which can still fail.
constexpr Refusal kRefusals[] = {
    {gr::Adapter::CGA, "        Maximum Resolution on this PC: CGA 640x200 2 Colour."},
    {gr::Adapter::MCGA, "        Maximum Resolution on this PC: MCGA 640x480 2 Colour."},
    {gr::Adapter::EGA, "        Maximum Resolution on this PC: EGA 640x350 16 Colour."},
    {gr::Adapter::EGA64, "        Maximum Resolution on this PC: EGA 640x350 4 Colour."},
    {gr::Adapter::EGAMono, "        Maximum Resolution on this PC: EGA 640x350 2 Colour."},
    {gr::Adapter::Hercules, "        Maximum Resolution on this PC: Hercules 720x348 2 Colour."},
    {gr::Adapter::ATT400, "        Maximum Resolution on this PC: AT&T/Toshiba 640x400 2 Colour."},
    {gr::Adapter::PC3270, "        Maximum Resolution on this PC: PC3270 720x350 2 Colour."},
};

constexpr const char* kGraphicsError[] = {
    "Error occurred entering VGA mode",
    "",
    "Please Check the following:",
    "",
    "1: Do you have VGA? Check the socket where the video cable",
    "   is connected.  If it's got less then 15 pins, it's",
    "   probably NOT VGA.  Most SUPER VGA cards are VGA compatible.",
    "2: Check you have enough free memory to run? Check you have",
    "   400k or more free.",
    "3: Try typing MODE CO80 before running the program.",
    "4: If after trying the above you are unable to run the software",
    "   please contact author.",
};

[[noreturn]] void SettingsError() {
  // Settings are read with graphics already running, so the text screen has to be brought back
  // before the message can be written.
  if (gr::GraphicsResult() == 0) gr::CloseGraphics();
  con::TextMode25();
  con::WriteLine("Please restart Desktop to correct GUI.INI");
  Refuse();
}

// Reads GUI.INI when there is one and loads DAC register 7 from it.
void ReadDesktopSettings() {
  // A missing file is no error: StartDesktop then sets a default grey for register 7.
  if (!FileExists("GUI.INI")) return;
  Text lines[kDesktopSettingsLines];
  dos::TextFile file;
  file.Assign("GUI.INI");
  file.Reset();  // cannot open or read: a run-time error, as for any data file
  // A short file leaves the remaining lines empty, and CheckDesktopSettings refuses an empty line
  // wherever it needs a value.
  for (auto& line : lines)
    if (!file.Eof()) line = TrimRight(file.ReadLine(kTextMax));
  DesktopSettings settings = CheckDesktopSettings(lines);
  if (!settings.ok) SettingsError();
  {
    // Run-time checking is off for the close alone, so a failure there is picked up by IoResult
    // below and ends in the GUI.INI message instead of a run-time error.
    dos::IoCheckOff unchecked;
    file.Close();
  }
  if (dos::IoResult() != 0) SettingsError();
  SetColourRGB(7, settings.red, settings.green, settings.blue);
}

// The video check, graphics mode and what goes with it; returns only with
// the 640x480x16 screen set.
void EnterGraphics() {
  con::TextMode8x8();
  gr::Detection found = gr::DetectAdapter();
  for (const Refusal& r : kRefusals) {
    if (r.adapter != found.adapter) continue;
    con::TextMode8x8();
    con::WriteLine("Sorry - this program requires VGA 640x480 16 Colour Graphics.");
    con::WriteLine(r.line);
    Refuse();
  }
  if (gr::StartGraphics(found.adapter, found.mode) != 0 || gr::GraphicsResult() != 0) {
    con::TextMode8x8();
    for (const char* line : kGraphicsError) con::WriteLine(line);
    Refuse();
  }
  // Read after graphics has started, because a VGA mode set loads its own default colours and
  // would undo register 7.
  ReadDesktopSettings();
  gr::SetPaletteEntry(4, 12);
  gr::SetPaletteEntry(6, 6);

  InitPointer();
  HidePointer();
  State& s = S();
  s.IconImage.assign(520, 0);
  detail::Own().SpaceLatch = false;
  s.HelpPressed = false;
  s.ClockOn = true;
  s.KeyboardHeld = false;
}

}  // namespace

// Columns count from 1. Blanks, a sign and a $ for hexadecimal may come before the digits, but
// anything after them makes the number fail: "abc=$1F" read from column 5 gives 31, "abc=31x"
// fails. On failure value is 0.
bool SettingsNumber(std::string_view line, int from, long& value) {
  value = 0;
  size_t i = from > 1 ? static_cast<size_t>(from - 1) : 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  int base = 10;
  if (i < line.size() && line[i] == '$') {
    base = 16;
    ++i;
  }
  // Nothing left after the blanks, sign or $: not a number.
  if (i >= line.size()) return false;
  long long n = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0 || digit >= base) return false;
    n = n * base + digit;
    // Tested at each digit, so n cannot overflow however long the line is. The one extra value let
    // through is needed for -2147483648; without the minus sign it is refused after the loop.
    if (n > 0x7FFFFFFFLL + 1) return false;  // beyond a 32-bit integer
  }
  if (negative) n = -n;
  if (n > 0x7FFFFFFFLL) return false;
  value = static_cast<long>(n);
  return true;
}

// ok stays false until the last test has passed. An early return may leave some of the colours
// filled in, so a caller must look at ok before using them.
DesktopSettings CheckDesktopSettings(const Text (&lines)[kDesktopSettingsLines]) {
  DesktopSettings out;
  auto line = [&](int number) -> const Text& { return lines[number - 1]; };
  // A position past the end of the line reads as a blank, so short lines need no test of their
  // own.
  auto charAt = [&](int number, int position) -> char {
    const Text& l = line(number);
    return position >= 1 && static_cast<size_t>(position) <= l.size() ? l[position - 1] : ' ';
  };
  if (line(1) != "[The Orvane Desktop]" || line(2) != "Version: 2.00") return out;

  struct Component {
    int line, from;
    uint8_t DesktopSettings::*field;
  };
  static constexpr Component kComponents[] = {
      {5, 5, &DesktopSettings::red}, {6, 7, &DesktopSettings::green}, {7, 6, &DesktopSettings::blue}};
  for (const Component& c : kComponents) {
    long v;
    if (!SettingsNumber(line(c.line), c.from, v)) return out;
    // Only the low byte counts, both for the colour and for the refused value: 305 is taken as 49,
    // and 323 is refused just like 67.
    auto low = static_cast<uint8_t>(v & 0xFF);
    if (low == 67) return out;
    out.*c.field = low;
  }

  struct Checked {
    int line, from;
    long forbidden;
  };
  static constexpr Checked kChecked[] = {{10, 12, 17}, {11, 11, 17}, {14, 9, -1}};
  for (const Checked& c : kChecked) {
    long v;
    if (!SettingsNumber(line(c.line), c.from, v) || v == c.forbidden) return out;
  }

  char display = charAt(18, 7);
  if (display < '1' || display > '4') return out;
  out.ok = true;
  return out;
}

void StartDesktop() {
  // Has to come first: the command line and the settings made below live in the state it resets.
  ResetState();
  State& s = S();
  con::WriteLine("ORS GUI with Bevelite extensions v1.01");

  Text command;
  // The separating blanks are added for absent parameters too, so the text may end in blanks.
  for (int i = 1; i <= 5; ++i) {
    if (i > 1) command += ' ';
    command += dos::ParamStr(i);
  }
  if (command.size() > kTextMax) command.resize(kTextMax);
  s.CommandLine = UpperCase(command);

  EnterGraphics();

  // EnterGraphics has loaded register 7 from the file if there is one; this default must not
  // replace it.
  if (!FileExists("GUI.INI")) {
    gr::SetPaletteEntry(7, 7);
    SetColourRGB(7, 49, 49, 49);
  }
  if (s.MousePresent) {
    HidePointer();
    s.DriverPointer = true;
  }
  // The command line is in capitals by now, so /m works as well, and the text is found anywhere in
  // it. This comes after the MousePresent test because it takes back the DriverPointer set there.
  if (s.CommandLine.find("/M") != Text::npos) {
    HidePointer();
    if (s.MousePresent) s.DriverPointer = false;
  }
}

// Graphics is closed before the text mode is set, and the host status is 0 here, where Refuse
// gives 1.
void ShutdownDesktop() {
  HidePointer();
  gr::CloseGraphics();
  con::TextMode25();
  con::ClearScreen();
  platform::Halt(0, 0);
}

void SetColourRGB(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::BiosSetDacRegister(index, red, green, blue);
}

// This tries to open the file, so one that is there but cannot be opened counts as missing. An
// empty name is never tried.
bool FileExists(std::string_view name) {
  bool found = !name.empty() && dos::CanOpen(name);
  platform::M().dos.fileMode = 2;  // later binary opens are read/write again
  return found;
}

// At least one character is kept, so "   " becomes " " and not an empty text. Blanks go before
// zero bytes: a blank that stands in front of a trailing zero byte stays.
Text TrimRight(std::string_view text) {
  Text t(text);
  while (t.size() > 1 && t.back() == ' ') t.pop_back();
  while (t.size() > 1 && t.back() == '\0') t.pop_back();
  return t;
}

// Only a to z change; accented letters and other bytes pass through as they are.
Text UpperCase(std::string_view text) {
  Text t(text);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

}  // namespace toolkit
