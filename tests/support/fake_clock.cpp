/*
 * Keeps a simulated local time as a day number plus milliseconds into that day, which stands still
 * between calls to Set, Sleep and Advance. Sleep passes its wait to Advance, so waiting code runs
 * on at once while the time it reads from Now moves. Now turns the pair back into calendar fields.
 */
#include "support/fake_clock.h"

namespace vnt::test {
namespace {

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count with the year before, so a leap day comes last and one formula
  // gives the month starts: 2024-02-29 becomes y 2023, month index 11.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second,
                     int hundredths) {
  Set(year, month, day, hour, minute, second, hundredths);
}

void FakeClock::Set(int year, int month, int day, int hour, int minute, int second,
                    int hundredths) {
  daysSinceEpoch_ = DaysFromCivil(year, month, day);
  msOfDay_ = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10;
}

ClockReading FakeClock::Now() {
  ClockReading r;
  CivilFromDays(daysSinceEpoch_, r.year, r.month, r.day);
  // Sunday is 0. Adding 7 keeps the sum positive before 1970: day -1 gives (-1 + 7 + 4) % 7 = 3, a
  // Wednesday.
  r.dayOfWeek = static_cast<int>(((daysSinceEpoch_ % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  int64_t ms = msOfDay_;
  r.hour = static_cast<int>(ms / 3600000);
  r.minute = static_cast<int>(ms / 60000 % 60);
  r.second = static_cast<int>(ms / 1000 % 60);
  r.hundredths = static_cast<int>(ms / 10 % 100);
  return r;
}

void FakeClock::Sleep(int32_t ms) {
  ++sleepCalls;
  if (ms < 0) ms = 0;
  totalSleptMs += ms;
  Advance(ms);
}

void FakeClock::Advance(int64_t ms) {
  msOfDay_ += ms;
  // Whole days are carried over: 86399000 + 2000 ms becomes one day and 1000 ms.
  daysSinceEpoch_ += msOfDay_ / 86400000;
  msOfDay_ %= 86400000;
}

}  // namespace vnt::test
