#include "run/listing_lines.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

constexpr uint64_t kSpaces = 0x2020202020202020ull;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The first byte at or after from that `flags` marks: flags gives a word of eight bytes
// a bit in each byte it marks, and none in a byte below the lowest marked one; stop
// tells the same of one byte, for the bytes left after the last whole word.
template <typename Flags, typename Stop>
size_t FirstMarked(std::string_view line, size_t from, Flags flags, Stop stop) {
  while (from + 8 <= line.size()) {
    uint64_t word;
    std::memcpy(&word, line.data() + from, 8);
    const uint64_t marked = flags(word);
    if (marked == 0) {
      from += 8;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      return from + static_cast<size_t>(std::countr_zero(marked) / 8);
    }
    break;
  }
  while (from < line.size() && !stop(line[from])) ++from;
  return from;
}

}  // namespace

// Description lines are indented by some thirty spaces, and fields are apart by several:
// eight bytes are looked at a time, and on a little-endian machine the byte sought is
// told from the word's lowest flagged byte.
size_t SkipSpaces(std::string_view line, size_t from) {
  // A byte other than zero for each byte that is not a space.
  return FirstMarked(
      line, from, [](uint64_t word) { return word ^ kSpaces; }, [](char c) { return c != ' '; });
}

size_t FindSpace(std::string_view line, size_t from) {
  // The high bit of each byte that is a space (a zero byte once the spaces are taken
  // out), and none below the lowest of them.
  return FirstMarked(
      line, from,
      [](uint64_t word) {
        const uint64_t others = word ^ kSpaces;
        return (others - kOnes) & ~others & kHighBits;
      },
      [](char c) { return c == ' '; });
}

// An entry line's name, size and date end by its 32nd byte: one mask of its spaces
// there finds all three, a bit for each byte.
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
