#pragma once
// Framed, shadowed, stacked text windows over the console.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vnt {

/// (bg and 7) * 16 + (fg and 15), plus 128 when fg has the blink bit 16.
uint8_t MakeAttr(int fg, int bg);

/// Where a window stands and how it looks, as OpenWindow and DrawFrame take it.
struct WindowSpec {
  int top, left, height, width;
  uint8_t textAttr, frameAttr;
  int frameStyle;
  uint8_t shadowAttr;
  int shadowKind;
  bool explode;
};

class Windows {
 public:
  explicit Windows(Console& console);
  ~Windows();

  /// The whole screen, attribute and cursor become the bottom level.
  void InitWindows();
  /// Saves what it covers, draws frame, interior and shadow, and makes the interior
  /// the text window with textAttr and the cursor at its first cell.
  void OpenWindow(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
                  int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode);
  void OpenWindow(const WindowSpec& w) {
    OpenWindow(w.top, w.left, w.height, w.width, w.textAttr, w.frameAttr, w.frameStyle,
               w.shadowAttr, w.shadowKind, w.explode);
  }
  /// Puts back the covered cells, the text window, attribute and cursor.
  void CloseWindow();
  /// Text on the top window's upper frame line; position 2 centres it.
  void WindowTitle(int position, uint8_t attr, std::string_view text);
  /// Text centred between two columns of a row; console state unchanged.
  void WriteCentred(int row, int fromCol, int toCol, std::string_view text, uint8_t attr);
  /// WriteCentred on row top + rowOffset of the top window, in its textAttr.
  void WriteCentredInWindow(int rowOffset, std::string_view text);
  /// Frame, blank interior and shadow only; nothing saved or pushed.
  void DrawFrame(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
                 int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode);
  void DrawFrame(const WindowSpec& w) {
    DrawFrame(w.top, w.left, w.height, w.width, w.textAttr, w.frameAttr, w.frameStyle,
              w.shadowAttr, w.shadowKind, w.explode);
  }
  /// The top window's interior moves up one line; the last line is blanked.
  void ScrollWindowUp();
  /// FastWrite of text at (col, row), then ScrollWindowUp: one line of a scrolling log.
  void LogLine(int col, int row, std::string_view text, int fg, int bg);
  /// The attribute of every cell of the rectangle; characters stay.
  void SetAreaAttr(int row, int col, int rows, int cols, uint8_t attr);

 private:
  struct Level;
  Level& Top();
  void Paint(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
             int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode);

  Console& console_;
  std::vector<Level> stack_;
  std::vector<Cell> spareCells_;  // what the last window closed saved, for the next one
  double lastExplode_ = -1e9;  // seconds since midnight of the last explode animation
};

}  // namespace vnt
