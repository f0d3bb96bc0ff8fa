#pragma once
// A clock for tests: it stands still until it is slept on or moved by hand.

#include <cstdint>

#include "platform/clock.h"

namespace vnt::test {

class FakeClock : public Clock {
 public:
  /// Starts at the given local date and time (day of week computed).
  FakeClock(int year = 2026, int month = 12, int day = 22, int hour = 10, int minute = 0,
            int second = 0, int hundredths = 0);

  ClockReading Now() override;
  void Sleep(int32_t ms) override;

  /// Moves the time on by ms milliseconds (across midnight into the next day).
  void Advance(int64_t ms);
  void Set(int year, int month, int day, int hour, int minute, int second, int hundredths = 0);

  int64_t totalSleptMs = 0;  ///< all that Sleep was asked for
  int sleepCalls = 0;

 private:
  int64_t daysSinceEpoch_ = 0;  // days since 1970-01-01
  int64_t msOfDay_ = 0;
};

}  // namespace vnt::test
