#include "run/listing_lines.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vnt {

namespace {

// One flag per byte, so that the test costs one lookup per line.
constexpr std::array<bool, 256> MakeEntryStartTable() {
  std::array<bool, 256> table{};
  for (char ch : EntryStartChars) table[static_cast<unsigned char>(ch)] = true;
  return table;
}

constexpr std::array<bool, 256> kEntryStart = MakeEntryStartTable();

// Where the first byte that is not a space stands at or after from (the size when none
// does). Description lines are indented by some thirty spaces: eight are looked at a time.
size_t SkipSpaces(std::string_view line, size_t from) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  while (from + 8 <= line.size()) {
    uint64_t word;
    std::memcpy(&word, line.data() + from, 8);
    if (word != kSpaces) break;
    from += 8;
  }
  while (from < line.size() && line[from] == ' ') ++from;
  return from;
}

}  // namespace

bool IsEntryLine(std::string_view line) {
  return !line.empty() && kEntryStart[static_cast<unsigned char>(line.front())];
}

bool IsContinuationLine(std::string_view line) {
  const size_t bar = SkipSpaces(line, 0);
  if (bar == line.size() || line[bar] != '|') return false;
  return bar + 1 == line.size() || line[bar + 1] == ' ';
}

bool ContinuationHasText(std::string_view line) {
  return SkipSpaces(line, SkipSpaces(line, 0) + 1) < line.size();
}

}  // namespace vnt
