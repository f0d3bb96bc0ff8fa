/*
 * Small text operations that count positions from 1 and return 0 for "not found". ExtractWords
 * builds on WordStart; the others stand alone. Only the character 32 separates words or is
 * trimmed, so a tab is part of a word. Overlay, PadRight and Centre add nothing beyond 255
 * characters, but a text that is already longer is not cut.
 */
#include "util/text.h"

#include <algorithm>

namespace vnt {
namespace {

constexpr size_t kMaxText = 255;

bool IsBlank(char c) { return c == ' '; }

// Value of a hexadecimal digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A start in the middle of a word counts the rest of it as the first word: from 4 in "  AB  CD",
// word 1 begins at 4, on the "B".
int WordStart(int start, int n, std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (start < 1) start = 1;
  if (text.empty() || n <= 0 || start > length) return 0;
  int counted = 0;
  bool inWord = false;
  for (int pos = start; pos <= length; ++pos) {
    if (IsBlank(text[pos - 1])) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      if (++counted == n) return pos;
    }
  }
  return 0;
}

std::string ExtractWords(int first, int count, std::string_view text) {
  const int p = WordStart(1, first, text);
  if (p == 0) return {};
  // Counting starts at p, itself the first wanted word, so word count + 1 is the first one not
  // wanted. For words 2 and 3 of "a  b  c", p is 4 and q is 0, and the result runs to the end.
  const int q = WordStart(p, count + 1, text);
  // The result ends at the last non-blank before q, or before the text's end.
  int end = q != 0 ? q - 1 : static_cast<int>(text.size());
  while (end >= p && IsBlank(text[end - 1])) --end;
  // With a count of 0, q equals p and nothing is left.
  if (end < p) return {};
  return std::string(text.substr(p - 1, end - p + 1));
}

int16_t TextToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // The sign stands before the "$", so "-$10" is -16.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Nothing after the blanks, sign or "$". The result is the same 0 as for a real zero, so callers
  // can't tell them apart.
  if (i == text.size()) return 0;

  // Decimal values must fit a signed 32-bit number; hexadecimal ones fill its 32 bits.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const bool decimal = text[i] >= '0' && text[i] <= '9';
    const int digit = hex ? HexValue(text[i]) : (decimal ? text[i] - '0' : -1);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value stays within 32 bits before the next multiplication and
    // can't overflow its 64.
    if (value > limit) return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  // Keeps the low 16 bits: 70000 is 0x11170 and gives 0x1170, which is 4464; 32768 gives -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(bits & 0xFFFFu));
}

void Overlay(std::string& target, std::string_view text, int column) {
  if (text.empty()) return;
  if (column < 1) column = 1;
  if (static_cast<size_t>(column) > kMaxText) return;  // every character would fall beyond 255
  if (target.size() < static_cast<size_t>(column - 1)) target.resize(column - 1, ' ');
  // At column 251 there is room for 255 - 250 = 5 characters; the rest of text is dropped.
  const size_t room = kMaxText - (column - 1);
  const std::string_view placed = text.substr(0, std::min(text.size(), room));
  const size_t end = column - 1 + placed.size();
  if (target.size() < end) target.resize(end, ' ');
  target.replace(column - 1, placed.size(), placed);
}

int FindText(std::string_view pattern, std::string_view text) {
  // An empty text holds nothing, not even an empty pattern, which in any other text is found at 1.
  if (text.empty()) return 0;
  const size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string PadRight(std::string_view text, int width) {
  std::string result(text);
  // Clamped before the cast, as a negative width would become a huge size.
  const size_t wanted = static_cast<size_t>(std::clamp(width, 0, static_cast<int>(kMaxText)));
  if (result.size() < wanted) result.resize(wanted, ' ');
  return result;
}

std::string Centre(std::string_view text, int width) {
  const int wanted = std::clamp(width, 0, static_cast<int>(kMaxText));
  const int length = static_cast<int>(text.size());
  if (length >= wanted) return std::string(text);
  // Rounds down: "ab" in 7 gets 2 blanks before it and 3 after.
  const int left = (wanted - length) / 2;
  std::string result(left, ' ');
  result += text;
  result.resize(wanted, ' ');
  return result;
}

void TrimBlanks(std::string& text) {
  // npos means empty or all blanks. Past this check a non-blank exists, so the search for the
  // first one below can't fail.
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(' '));
}

std::string Cut(std::string_view text, size_t width) {
  return std::string(text.substr(0, std::min(text.size(), width)));
}

}  // namespace vnt
