#pragma once
// A small VT interpreter for tests: it replays what the presenter sent and keeps
// the resulting cells (as code page 437 and PC attributes), cursor and modes.
// Anything it does not know is recorded as an error, so that tests notice it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace vnt::test {

class VtScreen {
 public:
  VtScreen(int columns = kScreenColumns, int rows = kScreenRows);

  /// Interprets bytes; may be fed in pieces.
  void Feed(std::string_view bytes);

  const Cell& At(int column, int row) const { return cells_[(row - 1) * columns_ + column - 1]; }
  /// The top-left 80x25 cells.
  ScreenBuffer Screen() const;
  /// UTF-8 text of a row.
  std::string RowUtf8(int row) const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  bool alternateScreen() const { return alternate_; }
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void Print(char32_t c);
  void Control(char ch);  // BEL, CR and LF
  void LineFeed();
  void Csi(std::string_view params, char final);
  void Sgr(std::string_view params);

  int columns_, rows_;
  std::vector<Cell> cells_;
  std::vector<Cell> mainCells_;  // kept while the alternate screen is shown
  int column_ = 1, row_ = 1;
  bool wrapPending_ = false;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  bool alternate_ = false;
  int bells_ = 0;
  int scrolls_ = 0;
  std::vector<std::string> errors_;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace vnt::test
