/*
 * Reads the host's real-time clock and converts local calendar fields to seconds by the C
 * library's time zone rules. CoarseSeconds and DayEnds share one scale, so comparing them shows
 * when a day is over. No state is kept between calls.
 */
#include "platform/clock.h"

#include <time.h>

namespace vnt {

ClockReading SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.dayOfWeek = local.tm_wday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec;
  // 987654321 nanoseconds give 98: cut off, never rounded up to 100.
  r.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return r;
}

bool SystemClock::CoarseSeconds(int64_t& seconds) {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &ts) != 0) return false;
  seconds = ts.tv_sec;
  return true;
}

int64_t SystemClock::DayEnds(const ClockReading& reading) {
  // The next day's first second, found by the local rules (summer time included).
  tm next{};
  next.tm_year = reading.year - 1900;
  next.tm_mon = reading.month - 1;
  // Day 32 is fine here: mktime carries 31 December over to 1 January.
  next.tm_mday = reading.day + 1;
  next.tm_isdst = -1;
  const time_t start = mktime(&next);
  return start == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(start);
}

int LocalUtcOffset(const ClockReading& reading) {
  tm local{};
  local.tm_year = reading.year - 1900;
  local.tm_mon = reading.month - 1;
  local.tm_mday = reading.day;
  local.tm_hour = reading.hour;
  local.tm_min = reading.minute;
  local.tm_sec = reading.second;
  local.tm_isdst = -1;
  if (mktime(&local) == static_cast<time_t>(-1)) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

void SystemClock::Sleep(int32_t ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the remainder in ts, so only the rest is slept.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace vnt
