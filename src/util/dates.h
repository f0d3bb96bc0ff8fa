#pragma once
// Date and time texts, and day numbers counted from 1 January 1900.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vnt {

/// Indexed by the day of the week, 0 is Sunday.
extern const std::array<std::string_view, 7> DayNames;
/// Indexed 1 to 12; entry 0 is empty.
extern const std::array<std::string_view, 13> MonthNames;

/// The time of day as "1:07:00 p.m." text.
std::string TimeText(Clock& clock);
/// Today as "Sunday January 5, 1992".
std::string DateText(Clock& clock);
/// The n-th decimal digit of text, or its last character when it has fewer digits.
char NthDigit(std::string_view text, int n);
/// Day number of a date text in the given layout (1 to 6); 1 is mm-dd-yy.
uint16_t DayNumber(std::string_view text, int layout);

/// The day of a reading in the layout of a date field ("12-23-26"), so that today and
/// an entry's date are counted alike.
std::string DateFieldText(const ClockReading& reading);

/// Today's day number in the date fields' count, asked for every entry: the clock is
/// read again only when its cheap reading passes the end of the day it last gave (or
/// goes back); a clock without a cheap reading is read every time.
class TodayDayNumber {
 public:
  uint16_t Get(Clock& clock);

 private:
  uint16_t day_ = 0;
  int64_t from_ = 0;    // the cheap reading when day_ was taken
  int64_t until_ = -1;  // where that day ends; -1 when day_ is not to be trusted
};

}  // namespace vnt
