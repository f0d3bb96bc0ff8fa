/*
 * Pins down day numbers, the date and time texts, and the keeping of today's number between calls.
 * The day-number cases compare fixed texts with fixed counts, odd and dateless fields included.
 * The tests of TodayDayNumber step one object through a sequence of clock readings, so their steps
 * depend on the order they stand in. SetClock serves there to count full readings; the last test
 * asks the system clock itself.
 */
#include "util/dates.h"

#include <gtest/gtest.h>
#include <time.h>

#include "support/fake_clock.h"

namespace vnt {
namespace {

// "01-05-92" is counted as month 10 of a year begun in March 1991: 91 * 1461 / 4 = 33237, plus 306
// for the months, 5 for the day and 58, gives 33606. Two-digit years below 78 belong to 2000 and
// later, so "12-31-77" lies far above "01-01-78".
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
      {"01-05-92", 7, 0},       {"01-05-9x", 1, 36528},  {"0105-92x", 1, 33606},
      {"11.30.99", 1, 36492},   {"12-31-26", 1, 46385},
  };
  // "OFF-LINE" gives the count of month 0, day 0, year 2000, which equals 30 November 1999.
  // "1-2-3" runs out of digits and repeats its last character: month 12, day 33, year 2033. The
  // count is 16 bits wide, so the day after 65535 is 0.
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

// Only the hours from 1 to 9 p.m. get a leading blank; midnight is hour 0, and noon stays 12 with
// "p.m.".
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

// A clock whose readings the test sets: the full one, the cheap one and the day's end.
class SetClock : public Clock {
 public:
  // Counted, so that a test can tell a kept day from a fresh reading.
  ClockReading Now() override {
    ++reads;
    return reading;
  }
  void Sleep(int32_t) override {}
  bool CoarseSeconds(int64_t& seconds) override {
    seconds = cheap;
    return true;
  }
  int64_t DayEnds(const ClockReading&) override { return dayEnds; }

  ClockReading reading{2026, 12, 23, 3, 23, 59, 0, 0};
  int64_t cheap = 1000;
  int64_t dayEnds = 2000;
  int reads = 0;
};

TEST(TodayDayNumber, ReadsTheClockAgainOnlyPastTheDaysEndOrWhenItGoesBack) {
  SetClock clock;
  TodayDayNumber today;
  const uint16_t dec23 = DayNumber("12-23-26", 1);
  EXPECT_EQ(today.Get(clock), dec23);
  clock.reading.day = 24;  // not looked at while the cheap reading stays within the day
  clock.cheap = 1999;
  EXPECT_EQ(today.Get(clock), dec23);
  EXPECT_EQ(clock.reads, 1);

  // The day's end is not part of the day: 1999 was still answered from the kept number, 2000 is
  // not.
  clock.cheap = 2000;
  clock.dayEnds = 3000;
  EXPECT_EQ(today.Get(clock), dec23 + 1);
  EXPECT_EQ(clock.reads, 2);

  clock.cheap = 1500;  // the clock set back: read again
  clock.reading.day = 22;
  EXPECT_EQ(today.Get(clock), dec23 - 1);
  EXPECT_EQ(clock.reads, 3);

  clock.dayEnds = -1;  // a day with no known end is not trusted
  // 3000 is the end kept so far, so the first call reads the clock; it then keeps -1 as the end,
  // so the second reads too: 3 + 2 = 5.
  clock.cheap = 3000;
  today.Get(clock);
  today.Get(clock);
  EXPECT_EQ(clock.reads, 5);
}

TEST(TodayDayNumber, AClockWithoutACheapReadingIsReadEveryTime) {
  test::FakeClock clock(2026, 12, 23, 23, 59, 59, 90);
  TodayDayNumber today;
  EXPECT_EQ(today.Get(clock), DayNumber("12-23-26", 1));
  clock.Advance(100);
  EXPECT_EQ(today.Get(clock), DayNumber("12-24-26", 1));
}

TEST(TodayDayNumber, TheSystemClocksDayEndsAtTheNextLocalMidnight) {
  SystemClock clock;
  int64_t now = 0;
  ASSERT_TRUE(clock.CoarseSeconds(now));
  const ClockReading reading = clock.Now();
  const int64_t end = clock.DayEnds(reading);
  EXPECT_GT(end, now - 2);
  // A local day lasts 25 hours when the clock is set back an hour.
  EXPECT_LE(end - now, 25 * 3600);
  const time_t at = static_cast<time_t>(end);
  tm local{};
  localtime_r(&at, &local);
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  // Tells the coming midnight from the one that began the day.
  EXPECT_NE(local.tm_mday, reading.day);
}

}  // namespace
}  // namespace vnt
