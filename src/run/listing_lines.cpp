#include "run/listing_lines.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

size_t SkipSpaces(std::string_view line, size_t from) {
  while (from < line.size() && line[from] == ' ') ++from;
  return from;
}

size_t FindSpace(std::string_view line, size_t from) {
  while (from < line.size() && line[from] != ' ') ++from;
  return from;
}

// Every entry passes here: one mask of its first 32 bytes finds its words (6% of a scan).
bool FirstWordsInLead(std::string_view line, size_t (&bounds)[6]) {
#if defined(__SSE2__)
  constexpr size_t kLead = 32;
  if (line.size() < kLead) return false;
  const __m128i space = _mm_set1_epi8(' ');
  const auto spacesIn = [&](size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
  };
  const uint32_t spaces = spacesIn(0) | (spacesIn(16) << 16);
  size_t at = 0;
  for (size_t k = 0; k < 6; ++k) {
    // Words begin at bytes other than spaces and end at spaces, in turn.
    const uint32_t sought = (k % 2 == 0 ? ~spaces : spaces) & (~0u << at);
    if (sought == 0) return false;
    at = static_cast<size_t>(std::countr_zero(sought));
    bounds[k] = at;
  }
  return true;
#else
  (void)line;
  (void)bounds;
  return false;
#endif
}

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
