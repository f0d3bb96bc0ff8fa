#pragma once
// Turns screen memory into the bytes a VT/ANSI terminal needs to show it: only the
// cells that changed since the last frame, code page 437 as UTF-8, PC colours as SGR.

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace vnt {

/// Columns and rows of the terminal.
struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  bool operator==(const TerminalSize&) const = default;
};

/// The style that a NO_COLOR value (nullptr: unset) and a locale's character set ask for.
TerminalStyle StyleFor(const char* noColor, std::string_view codeset);

/// The ASCII character that stands in for a code page 437 byte: the byte itself for
/// printable ASCII, a look-alike for a line, corner or block, "?" for the rest.
char AsciiFor(uint8_t byte);

/// What the terminal shows after the bytes sent so far.
struct PresenterState {
  bool valid = false;  ///< false: the terminal's contents are unknown, draw everything
  ScreenBuffer frame;
  TerminalSize size;
  int column = 0, row = 0;  ///< the terminal's cursor; 0 when unknown
  int attr = -1;            ///< the terminal's rendition as a PC attribute; -1 when unknown
  int cursorVisible = -1;   ///< -1 when unknown
};

/// The bytes that take a terminal of the given size from `last` to `next` with the
/// cursor as given; `last` becomes what the terminal then shows. A terminal smaller
/// than the screen shows its top-left part and a notice on its last row.
std::string RenderFrame(PresenterState& last, const ScreenBuffer& next, const CursorState& cursor,
                        TerminalSize size, TerminalStyle style = {});

/// The first `rows` rows of the frame as lines written at the terminal's cursor, each in
/// its colours and ended by CR LF, blanks on black at its end left out: output that
/// follows what the terminal already shows.
std::string RenderLines(const ScreenBuffer& frame, int rows, TerminalStyle style = {});

/// SGR parameters of a PC attribute, from a known rendition `from` (-1: unknown).
std::string SgrFor(int from, uint8_t to);

}  // namespace vnt
