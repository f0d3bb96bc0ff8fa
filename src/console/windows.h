#pragma once
// Framed, shadowed, stacked text windows over the console.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace vnt {

/// (bg and 7) * 16 + (fg and 15), plus 128 when fg has the blink bit 16.
uint8_t MakeAttr(int fg, int bg);

class Windows {
 public:
  explicit Windows(Console& console);

  /// The whole screen, attribute and cursor become the bottom level.
  void InitWindows();
  void OpenWindow(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
                  int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode);
  void CloseWindow();
  void WindowTitle(int position, uint8_t attr, std::string_view text);
  void WriteCentred(int row, int fromCol, int toCol, std::string_view text, uint8_t attr);
  void WriteCentredInWindow(int rowOffset, std::string_view text);
  void DrawFrame(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
                 int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode);
  void ScrollWindowUp();
  void SetAreaAttr(int row, int col, int rows, int cols, uint8_t attr);
  size_t Depth() const;

 private:
  Console& console_;
  struct Level;
  std::vector<Level> stack_;
};

}  // namespace vnt
