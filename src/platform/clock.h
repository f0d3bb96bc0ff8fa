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
};

/// The host's clock: localtime and nanosleep.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
  void Sleep(int32_t ms) override;
};

}  // namespace vnt
