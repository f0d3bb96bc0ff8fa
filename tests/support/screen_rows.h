#pragma once
// Reading screen memory back in tests: a row's characters or its attributes.

#include <string>

#include "platform/screen.h"

namespace vnt::test {

/// Characters (code page 437) of columns from to to of a row.
inline std::string RowText(const ScreenBuffer& screen, int row, int from = 1,
                           int to = kScreenColumns) {
  std::string text;
  for (int col = from; col <= to; ++col) text += static_cast<char>(screen.At(col, row).ch);
  return text;
}

/// The screen filled with one character and attribute, so that untouched cells show.
inline ScreenBuffer FilledScreen(uint8_t ch, uint8_t attr) {
  ScreenBuffer screen;
  for (Cell& cell : screen.cells) cell = Cell{ch, attr};
  return screen;
}

}  // namespace vnt::test
