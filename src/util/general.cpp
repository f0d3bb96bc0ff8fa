/*
 * Reshapes file names, decimal numbers and short texts. The functions keep no state between calls,
 * so they need no order. Backup names are built on StripExtension, which looks for a dot only in
 * the last component, and capitals are made of "a" to "z" alone, leaving other bytes as they are.
 */
#include "util/general.h"

#include <algorithm>
#include <charconv>

#include "util/text.h"

namespace vnt {
namespace {

// Where the file name proper begins: after the last directory or drive separator.
// "/" counts as well as "\", because host paths may reach us as they stand.
size_t FileNameStart(std::string_view name) {
  const size_t at = name.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

std::string ShortName(std::string_view name) {
  std::string w = Cut(name, 50);
  std::replace(w.begin(), w.end(), '/', '\\');
  // A backslash sorts after 'A', so a rooted path passes this test, while "..\FILE.CFG" and
  // "1\RUN.CFG" fail it and come back with their directory.
  const bool fullPath = !w.empty() && static_cast<unsigned char>(w[0]) >= 'A' &&
                        (w.size() <= 2 || w[1] == ':' || w[0] == '\\');
  if (!fullPath) return Cut(name, 50);
  const size_t at = w.find_last_of("\\:");
  const std::string_view rest = std::string_view(w).substr(at == std::string::npos ? 0 : at + 1);
  // The first dot splits the name, so LONGFILENAME.TEXT becomes LONGFILE.TEX and A.B.C stays
  // whole.
  const size_t dot = rest.find('.');
  const std::string_view base = rest.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  return Cut(base, 8) + Cut(ext, 4);
}

std::string StripExtension(std::string_view name) {
  const size_t start = FileNameStart(name);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string BackupName(std::string_view name) {
  return Cut(StripExtension(name) + ".BAK", 128);
}

uint16_t DigitsValue(std::string_view text) {
  uint64_t value = 0;
  for (char c : Cut(text, 128)) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so value cannot overflow its 64 bits however long the text is.
    if (value > 2147483647u) return 0;
  }
  // 70000 comes back as 70000 - 65536 = 4464.
  return static_cast<uint16_t>(value & 0xFFFFu);
}

std::string IntText(int32_t n) { return std::to_string(n); }

void AppendInt(std::string& text, int32_t n) {
  // Room for the longest value, the 11 characters of -2147483648.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, end);
}

std::string TwoDigitText(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string FoldDosName(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return key;
}

std::string PadTo(std::string_view text, int16_t n) {
  const int width = std::min<int>(n, 80);
  if (width <= 0) return {};
  std::string result = Cut(text, 80);
  // Both cuts and pads: "abc" becomes "ab" for 2 and "abc  " for 5.
  result.resize(static_cast<size_t>(width), ' ');
  return result;
}

}  // namespace vnt
