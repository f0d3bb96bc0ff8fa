#include "util/dates.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace vnt {
namespace {

TEST(DayNumber, DatesOfEveryLayoutAndTextsWithoutDigits) {
  const struct {
    const char* text;
    int layout;
    uint16_t want;
  } cases[] = {
      {"01-05-92", 1, 33606},   {"010592", 1, 33606},    {"01/05/92", 1, 33606},
      {"01-01-00", 1, 36524},   {"02-29-00", 1, 36583},  {"03-01-00", 1, 36584},
      {"12-31-77", 1, 65013},   {"01-01-78", 1, 28489},  {"OFF-LINE", 1, 36492},
      {"DELETED ", 1, 36492},   {"11-30-99", 1, 36492},  {"1-2-3", 1, 48944},
      {"01-05-1992", 2, 33606}, {"01-92", 3, 33602},     {"01/1992", 4, 33602},
      {"05.01.92", 5, 33606},   {"05.01.1992", 6, 33606}, {"01-01-1900", 2, 0},
      {"02-28-1900", 2, 58},    {"03-01-1900", 2, 59},   {"06-06-2079", 2, 65535},
      {"06-07-2079", 2, 0},     {"13-01-92", 1, 33968},  {"", 1, 36492},
      {"01-05-92", 7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DayNumber(c.text, c.layout), c.want) << "'" << c.text << "' layout " << c.layout;
}

TEST(DayNumber, NthDigitFallsBackOnTheLastCharacter) {
  EXPECT_EQ(NthDigit("", 1), '\0');
  EXPECT_EQ(NthDigit("a1b2c", 2), '2');
  EXPECT_EQ(NthDigit("a1b2c", 3), 'c');
  EXPECT_EQ(NthDigit("OFF-LINE", 1), 'E');
  EXPECT_EQ(NthDigit("1-2-3", 4), '3');
}

TEST(DateTexts, TimeOfDayAndDate) {
  const struct {
    int hour, minute, second;
    const char* want;
  } times[] = {
      {0, 30, 5, "0:30:05 a.m."},  {13, 7, 0, " 1:07:00 p.m."}, {12, 0, 0, "12:00:00 p.m."},
      {9, 5, 59, "9:05:59 a.m."},  {23, 59, 9, "11:59:09 p.m."}, {21, 10, 10, " 9:10:10 p.m."},
  };
  for (const auto& c : times) {
    test::FakeClock clock(1992, 1, 5, c.hour, c.minute, c.second);
    EXPECT_EQ(TimeText(clock), c.want) << c.hour << ":" << c.minute << ":" << c.second;
  }

  test::FakeClock sunday(1992, 1, 5);
  EXPECT_EQ(DateText(sunday), "Sunday January 5, 1992");
  test::FakeClock later(2026, 12, 22);
  EXPECT_EQ(DateText(later), "Tuesday December 22, 2026");
}

}  // namespace
}  // namespace vnt
