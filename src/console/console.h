#pragma once
// The console: the platform's console layer (text window, current attribute, cursor,
// writing at the cursor, keyboard, sound and delay) over screen memory, and the
// program's own screen services (boxes, direct writes, cursor shape, screen save).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console_output.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace vnt {

/// Everything SaveScreen keeps.
struct ScreenImage {
  ScreenBuffer cells;
  uint16_t videoMode = 3;
  uint8_t attribute = 7;
  uint16_t windowTopLeft = 0;  // column-1 low byte, row-1 high byte
  uint16_t windowBottomRight = 0;
  uint8_t cursorColumn = 1;  // relative to the window
  uint8_t cursorRow = 1;
};

class Console;

/// A write to screen memory that waits until its row is next written or the screen is
/// looked at: texts shown for every entry are drawn only when they can be seen (a scan
/// takes half as long again when each is drawn as it comes).
class DeferredWrite {
 public:
  virtual void DrawNow(Console& console) = 0;

 protected:
  ~DeferredWrite() = default;
};

class Console : public ConsoleOutput {
 public:
  Console(Display& display, Clock& clock);

  /// Screen memory, whole: the log's rows are put in it first, and every row counts
  /// as changed.
  ScreenBuffer& Screen();
  Display& Out() { return display_; }
  Clock& Time() { return clock_; }

  // Console layer.
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void ClearScreen();  ///< the active text window, in the current attribute
  void ClearToEndOfLine();
  void SetWindow(int x1, int y1, int x2, int y2);  ///< absolute, 1-based, inclusive
  /// The whole screen becomes the text window; the cursor stays where it stands.
  void WidenWindowToScreen();
  int WindowLeft() const { return winX1_; }
  int WindowTop() const { return winY1_; }
  int WindowRight() const { return winX2_; }
  int WindowBottom() const { return winY2_; }
  void SetTextColor(int fg);  ///< 0-15, plus 16 for blink
  void SetTextBackground(int bg);
  void SetTextAttr(uint8_t attr) { attr_ = attr; }
  uint8_t TextAttr() const { return attr_; }
  /// Presents the screen (rate-limited), then asks the display.
  bool KeyWaiting();
  /// The next key (27 for ESC); the screen is presented after it.
  int ReadKey();
  /// Presents the screen, then sleeps on the clock.
  void Delay(int32_t ms);
  /// A plain line for the headless transcript (progress log, messages); nothing on a terminal.
  void Transcript(std::string_view text);
  /// Sends a line written at the cursor but not yet ended to the transcript.
  void FlushTranscript();
  /// Hands the transcript's finished lines to stdout now (a line not yet ended waits).
  void HandOnTranscript() { display_.HandOnLines(); }

  // Start-up steps, in the order the program runs them (environment values as given,
  // empty when unset).
  /// The console window becomes the whole screen: 80 columns by the rows the display
  /// reports, or by 25 rows when PCB holds "/BIO" or OVCRT is set.
  void StartConsoleWindow(std::string_view pcbEnv, std::string_view ovcrtEnv,
                          int displayRows = kScreenRows);

  // Screen services.
  void MoveCursor(int x, int y);  ///< relative to the window
  int CursorX() const;
  int CursorY() const;
  void WriteConsole(std::string_view text) { Write(text); }
  void DrawBox(int x1, int y1, int x2, int y2, int style);
  void FillBox(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch);
  void FastWrite(int col, int row, std::string_view text, int fg, int bg);
  /// FastWrite of text on the last row of the rectangle (absolute, inclusive), then its
  /// rows move up one and the last is blanked in blankAttr: a log that scrolls once for
  /// every entry of a board. The rows are kept as a ring and reach screen memory only
  /// when the screen is next looked at or shown.
  void LogAndScroll(int x1, int y1, int x2, int y2, int col, std::string_view text, int fg, int bg,
                    uint8_t blankAttr);
  /// Draws `write` on `row` before anything else writes there, and before the screen
  /// is looked at; nothing when it already waits.
  void Defer(DeferredWrite& write, int row);
  /// `write` no longer waits (it is going away).
  void Forget(DeferredWrite& write);
  /// Draws every deferred write now.
  void DrawDeferred() { DrawDeferredOn(1, kScreenRows); }
  void SaveScreen(ScreenImage& image);
  void RestoreScreen(const ScreenImage& image);
  void HideCursor();
  void ShowCursor();
  bool CursorVisible() const { return cursorVisible_; }
  /// Rings the bell once; tones cannot be played.
  void Beep(int ms);
  /// Sends the screen to the display now (before a wait, at exit).
  void Present();

 private:
  void Put(std::string_view text, bool transcript);
  void LineFeed();
  void ScrollUp();
  void TranscriptChar(char ch);
  // Characters without a control meaning, as TranscriptChar takes them one by one.
  void TranscriptText(std::string_view text);
  CursorState Cursor() const;

  // The log's rows as a ring, from its row `top` round. A row is either drawn (its
  // cells hold it) or a blank row with one message on it, kept as text until the
  // screen is next looked at: the log scrolls for every entry, and moving its cells
  // each time would double a scan.
  struct LogRow {
    bool drawn = true;
    uint8_t blankAttr = 7;
    uint8_t attr = 7;
    uint8_t col = 0;  // from the rectangle's left edge
    uint8_t length = 0;
    char text[kScreenColumns] = {};
  };
  struct LogRing {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    int top = 0;
    bool active = false;
    std::vector<Cell> cells;  // the drawn rows' cells
    std::vector<LogRow> rows;
  };
  /// The log's rows into screen memory; the ring is dropped.
  void Settle();
  void Touch(int y1, int y2);
  void DrawDeferredOn(int y1, int y2);
  void RecountDeferredRows();
  void ScrollRect(int x1, int y1, int x2, int y2, uint8_t blankAttr);

  Display& display_;
  Clock& clock_;
  ScreenBuffer screen_;
  LogRing ring_;
  struct Deferred {
    DeferredWrite* write;
    int row;
  };
  std::vector<Deferred> deferred_;
  uint32_t deferredRows_ = 0;  // a bit for each row with a write waiting
  int winX1_ = 1, winY1_ = 1, winX2_ = kScreenColumns, winY2_ = kScreenRows;
  int curX_ = 1, curY_ = 1;  // absolute
  uint8_t attr_ = 7;
  uint16_t videoMode_ = 3;
  bool cursorVisible_ = true;
  std::string pendingLine_;  // headless transcript of text at the cursor
  size_t pendingColumn_ = 0;
};

/// The 8 characters of box style 0 to 10 (top-left, top, top-right, left, right,
/// bottom-left, bottom, bottom-right); another number gives style 0.
std::string_view BoxStyle(int style);
/// A copy cut to 80 characters with "a" to "z" in capitals.
std::string UpperCase(std::string_view text);
/// Seconds since midnight, hundredths included.
double TimeOfDaySeconds(Clock& clock);

}  // namespace vnt
