#pragma once
// Copies of a few bytes in moves of a known size: names and fields are copied for every
// entry, and a copy of any length takes a tenth of a scan more.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vnt {

/// Copies text to `to`. Text of 4 to 16 bytes goes as two moves of a known size that
/// overlap where it is shorter than both; shorter text byte by byte; longer by memcpy.
inline void CopyShort(char* to, std::string_view text) {
  const size_t n = text.size();
  const char* from = text.data();
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (size_t k = 0; k < n; ++k) to[k] = from[k];
  } else {
    std::memcpy(to, from, n);
  }
}

}  // namespace vnt
