// The date and number parsers: day numbers of date texts in every layout, the digit
// picker under them, and the two readers of numbers. Each is checked against the
// calendar or against the plain reading of its digits.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "util/dates.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt::fuzz {
namespace {

// Days since 1 January 1970 of a date of the Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so a leap day falls at its end and January and February belong
  // to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 first to round down to
  // their 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days. For 1 January 1970, era 4 gives 584388 and doe is 135080; their sum is
  // 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table unchecked. February has 29 days in 2000 but
// 28 in 1900.
int DaysInMonth(int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The offsets count within the digits picked from the text, not within the text itself. A negative
// dayAt marks a layout without a day, while 0 is a real position, used by codes 5 and 6.
struct Layout {
  int code;
  int monthAt, dayAt, yearAt, yearDigits;  // dayAt 0: the first of the month
};
constexpr Layout kLayouts[] = {
    {1, 0, 2, 4, 2}, {2, 0, 2, 4, 4}, {3, 0, -1, 2, 2},
    {4, 0, -1, 2, 4}, {5, 2, 0, 4, 2}, {6, 2, 0, 4, 4},
};

int Number(std::string_view digits) { return digits.empty() ? 0 : std::stoi(std::string(digits)); }

void CheckDayNumbers(std::string_view text) {
  for (const int code : {0, 7, 255, -1}) {
    Check(DayNumber(text, code) == 0, "an unknown layout gives day 0", text);
  }
  // Only the digits count, the first 255 characters of the text at most.
  std::string digits;
  for (const char c : text.substr(0, 255)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  for (const Layout& layout : kLayouts) {
    const uint16_t day = DayNumber(text, layout.code);
    // The year comes last in every layout, so its end is the number of digits required: 6 for code
    // 1, 8 for code 2.
    const size_t needed = static_cast<size_t>(layout.yearAt + layout.yearDigits);
    if (digits.size() < needed) continue;
    const std::string_view own(digits.data(), needed);
    Check(DayNumber(own, layout.code) == day, "other characters than digits are skipped", text);

    const int month = Number(own.substr(layout.monthAt, 2));
    const int dayOfMonth = layout.dayAt < 0 ? 1 : Number(own.substr(layout.dayAt, 2));
    int64_t year = Number(own.substr(layout.yearAt, layout.yearDigits));
    // Years 0 to 77 become 2000 to 2077, 78 to 999 get 1900 added, and from 1000 on they stand.
    // This applies to four-digit fields too, so 0099 is 1999.
    year += year < 78 ? 2000 : year < 1000 ? 1900 : 0;
    // The month is tested first because DaysInMonth relies on it. Impossible dates carry no
    // expectation about the result.
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > DaysInMonth(year, month)) {
      continue;
    }
    const int64_t want = DaysFromCivil(year, month, dayOfMonth) - DaysFromCivil(1900, 1, 1);
    // Day numbers are 16 bits wide, so dates before 1900 or beyond day 65535 are left unjudged.
    if (want < 0 || want > 65535) continue;
    Check(day == want, "a real date gives its days since 1 January 1900", text);
  }
}

void CheckNthDigit(std::string_view text) {
  for (int n = 1; n <= 10; ++n) {
    const char got = NthDigit(text, n);
    if (text.empty()) {
      Check(got == '\0', "an empty text gives character 0");
      continue;
    }
    size_t at = 0;
    // The count rises only on a digit, and at reaches the size when there are too few. In "a1b2",
    // n = 2 stops at the 2, and n = 3 runs off the end and expects the last character.
    for (int digits = 0; at < text.size(); ++at) {
      if (text[at] >= '0' && text[at] <= '9' && ++digits == n) break;
    }
    Check(got == (at < text.size() ? text[at] : text.back()),
          "the n-th digit, or the last character when there are fewer", text);
  }
}

void CheckTextToInt(std::string_view text, int32_t value) {
  // Going through unsigned types keeps just the low bits: 65537 becomes 1 and 40000 becomes
  // -25536.
  const auto low16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
  const std::string decimal = std::to_string(value);
  Check(TextToInt(decimal) == low16, "a decimal number gives its low 16 bits", decimal);
  Check(TextToInt("  " + decimal) == low16, "leading blanks are skipped", decimal);
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<uint32_t>(value));
  Check(TextToInt(hex) == low16, "a hexadecimal number gives its low 16 bits", hex);

  const bool foreign =
      text.find_first_not_of(" +-$0123456789abcdefABCDEF") != std::string_view::npos;
  // Only certain non-numbers are judged: a character outside the set, or a blank at the end. A
  // text like "1+" passes by unchecked.
  if (foreign || (!text.empty() && text.back() == ' ')) {
    Check(TextToInt(text) == 0, "a text that is not a number gives 0", text);
  }
}

void CheckDigitsValue(std::string_view text) {
  std::string digits;
  for (const char c : text.substr(0, 128)) {
    // Leading zeros are dropped so that they don't use up the ten digits allowed below.
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  uint16_t want = 0;
  // The length limit also keeps std::stoull from throwing on a long run of digits. For 70000 the
  // result is 70000 - 65536 = 4464.
  if (!digits.empty() && digits.size() <= 10) {
    const uint64_t value = std::stoull(digits);
    want = value > 2147483647u ? 0 : static_cast<uint16_t>(value & 0xFFFF);
  }
  Check(DigitsValue(text) == want, "the digits in order, low 16 bits, 0 above 2147483647",
        text);
}

}  // namespace
}  // namespace vnt::fuzz

// The whole input is the text; its first four bytes also give a number to write and
// read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  uint32_t bits = 0;
  // The first byte ends up highest, and a shorter input shifts less: "A" alone gives 65.
  for (size_t i = 0; i < size && i < 4; ++i) bits = bits << 8 | data[i];
  // A failed Check aborts the process directly, so Guarded sees only what the parsers throw.
  const Ending ending = Guarded([&] {
    CheckDayNumbers(text);
    CheckNthDigit(text);
    CheckTextToInt(text, static_cast<int32_t>(bits));
    CheckDigitsValue(text);
  });
  Check(ending.kind == Ending::kReturned, "the parsers never stop the run", Described(ending, text));
  return 0;
}
