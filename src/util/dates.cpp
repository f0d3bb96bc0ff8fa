#include "util/dates.h"

#include <algorithm>

#include "util/general.h"
#include "util/text.h"

namespace vnt {

const std::array<std::string_view, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
const std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Eight characters: three pairs of digits, each pair apart from the next by a non-digit.
bool IsPlainDateField(std::string_view text) {
  return text.size() == 8 && IsDigit(text[0]) && IsDigit(text[1]) && !IsDigit(text[2]) &&
         IsDigit(text[3]) && IsDigit(text[4]) && !IsDigit(text[5]) && IsDigit(text[6]) &&
         IsDigit(text[7]);
}

int32_t TwoDigits(std::string_view text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The first digits of a date text, read once: every field is taken from them as
// NthDigit would take it, without a text made for each field.
class DateDigits {
 public:
  explicit DateDigits(std::string_view text) : text_(text) {
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        digits_[found_++] = c;
        if (found_ == kMost) break;
      }
    }
  }
  // The number that the digits at positions first to first + count - 1 make.
  int32_t Field(int first, int count) const {
    char joined[kMost];
    bool digits = true;
    int32_t value = 0;
    for (int k = 0; k < count; ++k) {
      const int n = first + k;
      joined[k] = text_.empty() ? '\0' : n <= found_ ? digits_[n - 1] : text_.back();
      digits = digits && joined[k] >= '0' && joined[k] <= '9';
      value = value * 10 + (joined[k] - '0');
    }
    // Digits alone, the usual case, are their number; anything else is read as a
    // number text is.
    return digits ? value : TextToInt(std::string_view(joined, static_cast<size_t>(count)));
  }

 private:
  static constexpr int kMost = 8;  // the last digit any layout reads
  std::string_view text_;
  char digits_[kMost] = {};
  int found_ = 0;
};

}  // namespace

std::string TimeText(Clock& clock) {
  const ClockReading r = clock.Now();
  const std::string ms = ":" + TwoDigitText(r.minute) + ":" + TwoDigitText(r.second);
  if (r.hour > 12) {
    const int h = r.hour - 12;
    return (h < 10 ? " " : "") + IntText(h) + ms + " p.m.";
  }
  return IntText(r.hour) + ms + (r.hour == 12 ? " p.m." : " a.m.");
}

std::string DateText(Clock& clock) {
  const ClockReading r = clock.Now();
  std::string text(DayNames[static_cast<size_t>(r.dayOfWeek) % DayNames.size()]);
  text += ' ';
  text += MonthNames[r.month >= 1 && r.month <= 12 ? r.month : 0];
  return text + " " + IntText(r.day) + ", " + IntText(r.year);
}

char NthDigit(std::string_view text, int n) {
  if (text.empty()) return '\0';
  int counted = 0;
  for (char c : text)
    if (c >= '0' && c <= '9' && ++counted == n) return c;
  return text.back();
}

namespace {

// The fields of any other date text, digit by digit; kept apart from the usual case.
[[gnu::noinline]] void ReadDateFields(std::string_view text, int monthAt, int dayAt, int yearAt,
                                      int yearDigits, int32_t& month, int32_t& day,
                                      int32_t& year) {
  const DateDigits digits(text);
  month = digits.Field(monthAt, 2);
  day = dayAt == 0 ? 1 : digits.Field(dayAt, 2);
  year = digits.Field(yearAt, yearDigits);
}

}  // namespace

uint16_t DayNumber(std::string_view text, int layout) {
  text = text.substr(0, std::min<size_t>(text.size(), 255));
  int monthAt, dayAt, yearAt, yearDigits;  // dayAt 0: no day digits
  switch (layout) {
    case 1: monthAt = 1, dayAt = 3, yearAt = 5, yearDigits = 2; break;
    case 2: monthAt = 1, dayAt = 3, yearAt = 5, yearDigits = 4; break;
    case 3: monthAt = 1, dayAt = 0, yearAt = 3, yearDigits = 2; break;
    case 4: monthAt = 1, dayAt = 0, yearAt = 3, yearDigits = 4; break;
    case 5: monthAt = 3, dayAt = 1, yearAt = 5, yearDigits = 2; break;
    case 6: monthAt = 3, dayAt = 1, yearAt = 5, yearDigits = 4; break;
    default: return 0;
  }
  int32_t month, day, year;
  if (layout == 1 && IsPlainDateField(text)) {
    // The field as boards write it, "MM-DD-YY": the same digits, read where they stand.
    month = TwoDigits(text, 0);
    day = TwoDigits(text, 3);
    year = TwoDigits(text, 6);
  } else {
    ReadDateFields(text, monthAt, dayAt, yearAt, yearDigits, month, day, year);
  }
  if (year < 78) {
    year += 2000;
  } else if (year < 1000) {
    year += 1900;
  }

  if (year == 1900 && month <= 2)
    return static_cast<uint16_t>(month == 1 ? day - 1 : day + 30);

  // Count from March, so that the leap day falls at the end of the counted year.
  const int32_t m = month > 2 ? month - 3 : month + 9;
  const int32_t y = month > 2 ? year : year - 1;
  const uint32_t years = static_cast<uint16_t>(y - 1900);
  const uint32_t sum = years * 1461u / 4u + static_cast<uint32_t>((m * 153 + 2) / 5) +
                       static_cast<uint32_t>(day) + 58u;
  return static_cast<uint16_t>(sum & 0xFFFFu);
}

std::string DateFieldText(const ClockReading& now) {
  // The year without its first two characters (1992 gives 92).
  std::string text;
  text += TwoDigitText(now.month);
  text += '-';
  text += TwoDigitText(now.day);
  text += '-';
  if (now.year >= 1000 && now.year <= 9999) {
    text += TwoDigitText(now.year);
  } else {
    const std::string year = IntText(now.year);
    if (year.size() > 2) text += year.substr(2);
  }
  return text;
}

uint16_t TodayDayNumber::Get(Clock& clock) {
  int64_t now = 0;
  const bool cheap = clock.CoarseSeconds(now);
  if (cheap && until_ >= 0 && now >= from_ && now < until_) return day_;
  const ClockReading reading = clock.Now();
  day_ = DayNumber(DateFieldText(reading), 1);
  from_ = now;
  until_ = cheap ? clock.DayEnds(reading) : -1;
  return day_;
}

}  // namespace vnt
