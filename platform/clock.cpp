// Pauses, the clock and the date, and the console line read.
#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/machine.h"

namespace platform::con {

namespace {

constexpr uint64_t kUsPerDay = 86400ull * 1000000ull;
// A long pause is handed to the backend in steps so that it can present
// and react (a quit request, the next frame) while the program waits.
constexpr int kPauseStepMs = 10;
// The run-time reads a console line through a 128-byte DOS buffer.
constexpr size_t kConsoleLineMax = 127;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Microseconds since midnight of the start day.
uint64_t SinceStartMidnight(const Clock& c) {
  int64_t start = std::clamp<int64_t>(c.startSecondOfDay, 0, 86399);
  return static_cast<uint64_t>(start) * 1000000ull + c.nowUs;
}

}  // namespace

void Delay(int milliseconds) {
  Machine& m = M();
  if (milliseconds <= 0) {
    m.Sync(Wait::Pause);
    return;
  }
  int left = milliseconds;
  while (left > 0) {
    int step = std::min(left, kPauseStepMs);
    m.Advance(static_cast<uint64_t>(step) * 1000);
    left -= step;
    m.Sync(Wait::Pause);
  }
}

TimeOfDay GetTime() {
  uint64_t us = SinceStartMidnight(M().clock) % kUsPerDay;
  TimeOfDay t;
  uint64_t seconds = us / 1000000;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.hundredths = static_cast<int>(us % 1000000 / 10000);
  return t;
}

Date GetDate() {
  const Clock& c = M().clock;
  int64_t elapsedDays = static_cast<int64_t>(SinceStartMidnight(c) / kUsPerDay);
  Date d;
  CivilFromDays(DaysFromCivil(c.startYear, c.startMonth, c.startDay) + elapsedDays, d.year, d.month, d.day);
  d.dayOfWeek = static_cast<int>(((c.startDow % 7 + 7) % 7 + elapsedDays) % 7);
  return d;
}

uint64_t Millis() { return M().clock.nowUs / 1000; }

std::string ReadLine() {
  std::string line;
  for (;;) {
    uint8_t c = ReadKey();
    if (c == 0) {
      ReadKey();  // an extended key means nothing here
      continue;
    }
    if (c == keys::Enter) {
      WriteLine();
      return line;
    }
    if (c == keys::Backspace) {
      if (line.empty()) continue;
      line.pop_back();
      int col = WhereX(), row = WhereY();
      if (col > 1) {
        GotoXY(col - 1, row);
        Write(" ");
        GotoXY(col - 1, row);
      } else if (row > 1) {
        GotoXY(80, row - 1);
        PutDirect(80, row - 1, " ");
      }
      continue;
    }
    if (c < 32 || line.size() >= kConsoleLineMax) continue;
    line += static_cast<char>(c);
    Write(std::string_view(&line.back(), 1));
  }
}

}  // namespace platform::con
