#include "run/listing_lines.h"

#include <array>

namespace vnt {

namespace {

// One flag per byte, so that the test costs one lookup per line.
constexpr std::array<bool, 256> MakeEntryStartTable() {
  std::array<bool, 256> table{};
  for (char ch : EntryStartChars) table[static_cast<unsigned char>(ch)] = true;
  return table;
}

constexpr std::array<bool, 256> kEntryStart = MakeEntryStartTable();

}  // namespace

bool IsEntryLine(std::string_view line) {
  return !line.empty() && kEntryStart[static_cast<unsigned char>(line.front())];
}

bool IsContinuationLine(std::string_view line) {
  const size_t bar = line.find_first_not_of(' ');
  if (bar == std::string_view::npos || line[bar] != '|') return false;
  return bar + 1 == line.size() || line[bar + 1] == ' ';
}

}  // namespace vnt
