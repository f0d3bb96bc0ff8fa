#pragma once
// The console: the platform's console layer (text window, current attribute, cursor,
// writing at the cursor, keyboard, sound and delay) over screen memory, and the
// program's own screen services (boxes, direct writes, cursor shape, screen save).

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/clock.h"
#include "platform/console_output.h"

namespace vnt {

class Display;  // platform/terminal.h: shows screen memory, gives keys

/// Everything SaveScreen keeps.
struct ScreenImage {
  ScreenBuffer cells;
  uint16_t videoMode = 3;
  uint8_t attribute = 7;
  uint16_t windowTopLeft = 0;      // column-1 low byte, row-1 high byte
  uint16_t windowBottomRight = 0;
  uint8_t cursorColumn = 1;        // relative to the window
  uint8_t cursorRow = 1;
};

class Console : public ConsoleOutput {
 public:
  Console(Display& display, Clock& clock);

  ScreenBuffer& Screen() { return screen_; }
  Display& Out() { return display_; }
  Clock& Time() { return clock_; }

  // Console layer.
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void ClearScreen();          ///< the active text window, in the current attribute
  void ClearToEndOfLine();
  void SetWindow(int x1, int y1, int x2, int y2);  ///< absolute, 1-based, inclusive
  int WindowLeft() const { return winX1_; }
  int WindowTop() const { return winY1_; }
  int WindowRight() const { return winX2_; }
  int WindowBottom() const { return winY2_; }
  void SetTextColor(int fg);   ///< 0-15, plus 16 for blink
  void SetTextBackground(int bg);
  void SetTextAttr(uint8_t attr) { attr_ = attr; }
  uint8_t TextAttr() const { return attr_; }
  bool KeyWaiting();
  int ReadKey();
  void Delay(int32_t ms);
  /// A plain line for the headless transcript (progress log, messages); nothing on a terminal.
  void Transcript(std::string_view text);

  // Screen services.
  void MoveCursor(int x, int y);  ///< relative to the window
  int CursorX() const;
  int CursorY() const;
  void WriteConsole(std::string_view text) { Write(text); }
  void DrawBox(int x1, int y1, int x2, int y2, int style);
  void FillBox(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch);
  void FastWrite(int col, int row, std::string_view text, int fg, int bg);
  void SaveScreen(ScreenImage& image) const;
  void RestoreScreen(const ScreenImage& image);
  void HideCursor();
  void ShowCursor();
  bool CursorVisible() const { return cursorVisible_; }
  void Beep(int ms);
  /// Sends the screen to the display now (before a wait, at exit).
  void Present();

 private:
  Display& display_;
  Clock& clock_;
  ScreenBuffer screen_;
  int winX1_ = 1, winY1_ = 1, winX2_ = kScreenColumns, winY2_ = kScreenRows;
  int curX_ = 1, curY_ = 1;  // absolute
  uint8_t attr_ = 7;
  uint16_t videoMode_ = 3;
  bool cursorVisible_ = true;
  std::string pendingLine_;  // headless transcript of text at the cursor
};

/// A copy cut to 80 characters with "a" to "z" in capitals.
std::string UpperCase(std::string_view text);
/// Seconds since midnight, hundredths included.
double TimeOfDaySeconds(Clock& clock);

}  // namespace vnt
