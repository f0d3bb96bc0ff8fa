#pragma once
// Screen memory: 25 rows of 80 cells, a character byte (code page 437) and an
// attribute byte (foreground bits 0-3, background bits 4-6, blink bit 7) each.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vnt {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

/// Writes text to consecutive cells from `to` on, every cell in attr.
inline void PutCells(Cell* to, std::string_view text, uint8_t attr) {
  for (size_t k = 0; k < text.size(); ++k) to[k] = Cell{static_cast<uint8_t>(text[k]), attr};
}

/// 2000 cells, row after row; 1-based column and row.
struct ScreenBuffer {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  Cell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& At(int column, int row) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  bool operator==(const ScreenBuffer&) const = default;
};

/// The Unicode character of a code page 437 byte.
char32_t Cp437ToUnicode(uint8_t byte);
/// Appends the UTF-8 bytes of a Unicode character.
void AppendUtf8(std::string& out, char32_t c);
/// UTF-8 text of code page 437 bytes.
std::string Cp437ToUtf8(std::string_view text);
/// Code page 437 bytes of UTF-8 text; characters without a byte become "?".
/// Lets the program's own texts be written in source as they read.
std::string Utf8ToCp437(std::string_view text);
/// The same, for text that must come back byte for byte (DOS text written out as
/// UTF-8): false, out undefined, where a character has no byte or the UTF-8 is broken.
bool Utf8ToCp437Exact(std::string_view text, std::string& out);

}  // namespace vnt
