#include "platform/vt_presenter.h"

#include <algorithm>
#include <cctype>

namespace vnt {
namespace {

// PC colour order (blue before red) to ANSI colour order (red before blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kNoticeAttr = 0x70;  // black on light grey
constexpr int kPlainAttr = 0x07;       // what a terminal without colours shows: its own rendition

std::string ForegroundCode(int fg) {
  return std::to_string((fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
}
std::string BackgroundCode(int bg) { return std::to_string(40 + kAnsiColour[bg & 7]); }

// The notice a terminal smaller than the screen gets on its last row.
std::string NoticeText(TerminalSize size) {
  std::string text = " Terminal is " + std::to_string(size.columns) + "x" +
                     std::to_string(size.rows) + ": 80x25 is needed to see the whole screen";
  text.resize(static_cast<size_t>(std::max(size.columns, 0)), ' ');
  return text;
}

// A cell that shows nothing on a line written at the cursor.
bool BlankOnBlack(Cell cell) { return (cell.ch == ' ' || cell.ch == 0) && (cell.attr & 0x70) == 0; }

// A cell drawn in the colours it has: a character in its foreground colour equal to its
// background's cannot be seen, so without colours it is a blank.
bool HiddenByItsColours(uint8_t attr) { return (attr & 0x0F) == ((attr >> 4) & 0x07); }

void AppendGlyph(std::string& out, Cell cell, TerminalStyle style) {
  if (!style.colour && HiddenByItsColours(cell.attr)) {
    out += ' ';
  } else if (style.utf8) {
    AppendUtf8(out, Cp437ToUnicode(cell.ch));
  } else {
    out += AsciiFor(cell.ch);
  }
}

// The SGR sequence that takes the terminal from rendition `from` (-1: unknown) to the
// one for `to`; without colours there is only the terminal's own rendition.
std::string SgrSequence(int from, uint8_t to, TerminalStyle style) {
  if (!style.colour) return from == kPlainAttr ? "" : "\x1b[0m";
  return "\x1b[" + SgrFor(from, to) + "m";
}

class Emitter {
 public:
  Emitter(PresenterState& state, std::string& out, TerminalStyle style)
      : s_(state), out_(out), style_(style) {}

  void MoveTo(int column, int row) {
    if (s_.column == column && s_.row == row) return;
    out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    s_.column = column;
    s_.row = row;
  }

  void SetAttr(uint8_t attr) {
    const int shown = style_.colour ? attr : kPlainAttr;
    if (s_.attr == shown) return;
    out_ += SgrSequence(s_.attr, attr, style_);
    s_.attr = shown;
  }

  void HideCursor() {
    if (s_.cursorVisible == 0) return;
    out_ += "\x1b[?25l";
    s_.cursorVisible = 0;
  }

  void ShowCursor() {
    if (s_.cursorVisible == 1) return;
    out_ += "\x1b[?25h";
    s_.cursorVisible = 1;
  }

  // One cell at (column, row); after the terminal's last column the cursor's place
  // depends on the terminal's wrap rules, so it is taken as unknown.
  void Put(int column, int row, Cell cell) {
    HideCursor();
    MoveTo(column, row);
    SetAttr(cell.attr);
    AppendGlyph(out_, cell, style_);
    if (column >= s_.size.columns) {
      s_.column = s_.row = 0;
    } else {
      ++s_.column;
    }
  }

 private:
  PresenterState& s_;
  std::string& out_;
  TerminalStyle style_;
};

}  // namespace

TerminalStyle StyleFor(const char* noColor, std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return TerminalStyle{.colour = noColor == nullptr || *noColor == '\0', .utf8 = name == "UTF8"};
}

char AsciiFor(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  switch (byte) {
    case 0x00:
    case 0xFF:  // no-break space
      return ' ';
    case 0xB0:
      return '.';
    case 0xB1:
      return ':';
    case 0xB2:
    case 0xDB:
      return '#';
    case 0xB3:
    case 0xBA:
    case 0xDD:
    case 0xDE:
      return '|';
    case 0xC4:
    case 0xDF:
      return '-';
    case 0xCD:
      return '=';
    case 0xDC:
      return '_';
    default:
      return byte >= 0xB4 && byte <= 0xDA ? '+' : '?';  // corners, tees and crossings
  }
}

std::string SgrFor(int from, uint8_t to) {
  const int fg = to & 0x0F, bg = (to >> 4) & 7;
  const bool blink = (to & 0x80) != 0;
  if (from < 0) {
    return "0;" + ForegroundCode(fg) + ";" + BackgroundCode(bg) + (blink ? ";5" : "");
  }
  std::string params;
  auto add = [&params](const std::string& p) { params += (params.empty() ? "" : ";") + p; };
  if ((from & 0x0F) != fg) add(ForegroundCode(fg));
  if (((from >> 4) & 7) != bg) add(BackgroundCode(bg));
  if (((from & 0x80) != 0) != blink) add(blink ? "5" : "25");
  return params;
}

std::string RenderFrame(PresenterState& last, const ScreenBuffer& next, const CursorState& cursor,
                        TerminalSize size, TerminalStyle style) {
  std::string out;
  const bool full = !last.valid || !(last.size == size);
  if (full) {
    // Unknown contents: start from a cleared terminal with the underline cursor shape.
    out += "\x1b[0m\x1b[2J\x1b[3 q";
    last = PresenterState{};
    last.size = size;
  }
  Emitter emit(last, out, style);
  const bool cut = size.columns < kScreenColumns || size.rows < kScreenRows;
  const int rows = std::min(kScreenRows, cut ? size.rows - 1 : size.rows);
  const int columns = std::min(kScreenColumns, size.columns);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= columns; ++col) {
      const Cell cell = next.At(col, row);
      if (full || !(last.frame.At(col, row) == cell)) emit.Put(col, row, cell);
    }
  }
  if (full && cut && size.rows >= 1) {
    const std::string notice = NoticeText(size);
    for (int col = 1; col <= static_cast<int>(notice.size()); ++col) {
      emit.Put(col, size.rows, Cell{static_cast<uint8_t>(notice[col - 1]), kNoticeAttr});
    }
  }
  last.frame = next;
  last.valid = true;

  const bool shown = cursor.visible && cursor.column >= 1 && cursor.column <= columns &&
                     cursor.row >= 1 && cursor.row <= rows;
  if (shown) {
    emit.MoveTo(cursor.column, cursor.row);
    emit.ShowCursor();
  } else {
    emit.HideCursor();
  }
  return out;
}

std::string RenderLines(const ScreenBuffer& frame, int rows, TerminalStyle style) {
  std::string out;
  for (int row = 1; row <= std::min(rows, kScreenRows); ++row) {
    int last = kScreenColumns;
    while (last >= 1 && BlankOnBlack(frame.At(last, row))) --last;
    int attr = -1;
    for (int col = 1; col <= last; ++col) {
      const Cell cell = frame.At(col, row);
      if (style.colour && cell.attr != attr) out += SgrSequence(attr, cell.attr, style);
      if (style.colour) attr = cell.attr;
      AppendGlyph(out, cell, style);
    }
    out += attr < 0 ? "\r\n" : "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace vnt
