#pragma once
// The one clock of a run: local date and time, and sleeping.

#include <cstdint>

namespace vnt {

/// A reading of the local clock, as DOS gives it.
struct ClockReading {
  int year = 1980;     // four digits
  int month = 1;       // 1 to 12
  int day = 1;         // 1 to 31
  int dayOfWeek = 2;   // 0 is Sunday
  int hour = 0;        // 0 to 23
  int minute = 0;
  int second = 0;
  int hundredths = 0;  // 0 to 99
};

/// Local time and waiting; tests give a fake that advances only when slept on.
class Clock {
 public:
  virtual ~Clock() = default;
  /// The local date and time now.
  virtual ClockReading Now() = 0;
  /// Sleeps about ms milliseconds (a fake clock moves its time on instead).
  virtual void Sleep(int32_t ms) = 0;
  /// A cheap reading of the time in whole seconds (a coarse clock, a tick behind at
  /// most), for asking often whether a moment has passed; false where there is none.
  virtual bool CoarseSeconds(int64_t& seconds) {
    seconds = 0;
    return false;
  }
  /// The second on that scale at which the local day of `reading` ends; -1 if unknown.
  virtual int64_t DayEnds(const ClockReading&) { return -1; }
};

/// How far local time at the reading is ahead of UTC, in seconds (negative west of
/// Greenwich), by the host's rules for that date (summer time included).
int LocalUtcOffset(const ClockReading& reading);

/// The host's clock: localtime and nanosleep.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
  void Sleep(int32_t ms) override;
  bool CoarseSeconds(int64_t& seconds) override;
  int64_t DayEnds(const ClockReading& reading) override;
};

}  // namespace vnt
