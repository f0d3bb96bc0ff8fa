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

}  // namespace vnt
