// Text screen services, pauses and the clock, as the run-time offered them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::con {

// 80x25 colour text mode (BIOS mode 3): cleared, cursor at column 1, row 1.
void TextMode25();
// 80 columns with the 8x8 font: 50 rows on VGA, 43 on EGA; cleared.
void TextMode8x8();
void ClearScreen();
// Columns and rows count from 1.
void GotoXY(int column, int row);
int WhereX();
int WhereY();
// Written at the cursor in light grey on black; a line ends with a line end
// (the screen scrolls up at the bottom). Bytes are code page 437.
void Write(std::string_view text);
void WriteLine(std::string_view text = {});
// Straight into text memory at (column, row), cursor untouched.
void PutDirect(int column, int row, std::string_view text, uint8_t attribute = 0x07);
// Waits until Enter, echoing typed characters; returns what was typed.
std::string ReadLine();

// Pauses in emulated time.
void Delay(int milliseconds);

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct Date {
  int year = 1995, month = 1, day = 1, dayOfWeek = 0;  // 0 = Sunday
};
TimeOfDay GetTime();
Date GetDate();
// Emulated milliseconds since the machine started.
uint64_t Millis();

}  // namespace platform::con
