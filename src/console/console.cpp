#include "console/console.h"

#include <algorithm>

namespace vnt {
namespace {

constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kReturn = 13;
constexpr int kScreenCells = kScreenColumns * kScreenRows;

// The eight characters of each box style: corners, edges and sides in the order
// top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
constexpr const char* kBoxStyles[11] = {
    "        ",
    "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9",
    "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC",
    "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE",
    "\xCC\xCD\xBB\xBA\xBA\xC8\xCD\xBC",
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
    "\xDB\xDF\xDB\xDB\xDB\xDB\xDC\xDB",
    "\xDE\xDF\xDD\xDE\xDD\xDE\xDC\xDD",
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0",
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1",
    "\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2",
};

uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(bg * 16 + fg); }

// A bit for each of the rows y1 to y2 that are on the screen.
uint32_t RowsMask(int y1, int y2) {
  const int from = std::max(y1, 1), to = std::min(y2, kScreenRows);
  return from > to ? 0 : ((2u << to) - 1) & ~((1u << from) - 1);
}

// Printable ASCII is the same in the screen's code page and in UTF-8; most transcript
// lines are nothing else and are handed on without a converted copy.
bool PlainAscii(std::string_view text) {
  // One test for both ends: below 0x20 wraps round to above 0x5E.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c - 0x20) <= 0x5E; });
}

void SendLine(Display& display, std::string_view text) {
  if (PlainAscii(text)) {
    display.PlainLine(text);
  } else {
    display.PlainLine(Cp437ToUtf8(text));
  }
}

}  // namespace

std::string_view BoxStyle(int style) {
  if (style < 0 || style > 10) style = 0;
  return kBoxStyles[style];
}

Console::Console(Display& display, Clock& clock) : display_(display), clock_(clock) {}

// ---- Console layer -------------------------------------------------------------

void Console::Write(std::string_view text) { Put(text, true); }

void Console::WriteLine(std::string_view text) {
  Put(text, true);
  Put("\r\n", true);
}

ScreenBuffer& Console::Screen() {
  Settle();
  Touch(1, kScreenRows);
  return screen_;
}

void Console::Touch(int y1, int y2) {
  // What waits to be drawn on these rows is drawn before what comes now.
  if ((deferredRows_ & RowsMask(y1, y2)) != 0) DrawDeferredOn(y1, y2);
}

void Console::Defer(DeferredWrite& write, int row) {
  if (row < 1 || row > kScreenRows) {
    write.DrawNow(*this);
    return;
  }
  for (const Deferred& d : deferred_) {
    if (d.write == &write) return;
  }
  deferred_.push_back({&write, row});
  deferredRows_ |= 1u << row;
}

void Console::Forget(DeferredWrite& write) {
  std::erase_if(deferred_, [&](const Deferred& d) { return d.write == &write; });
  RecountDeferredRows();
}

void Console::RecountDeferredRows() {
  deferredRows_ = 0;
  for (const Deferred& d : deferred_) deferredRows_ |= 1u << d.row;
}

void Console::DrawDeferredOn(int y1, int y2) {
  // A write drawn may write further; each is taken off the list before it is drawn.
  for (;;) {
    auto it = std::find_if(deferred_.begin(), deferred_.end(),
                           [&](const Deferred& d) { return d.row >= y1 && d.row <= y2; });
    if (it == deferred_.end()) return;
    DeferredWrite* write = it->write;
    deferred_.erase(it);
    RecountDeferredRows();
    write->DrawNow(*this);
  }
}

void Console::Settle() {
  if (deferredRows_ != 0) DrawDeferred();
  LogRing& r = ring_;
  if (!r.active) return;
  r.active = false;
  const int width = r.x2 - r.x1 + 1;
  const int height = r.y2 - r.y1 + 1;
  for (int k = 0; k < height; ++k) {
    const int index = (r.top + k) % height;
    const LogRow& row = r.rows[static_cast<size_t>(index)];
    Cell* to = &screen_.At(r.x1, r.y1 + k);
    if (row.drawn) {
      std::copy_n(&r.cells[static_cast<size_t>(index * width)], width, to);
      continue;
    }
    std::fill_n(to, width, Cell{' ', row.blankAttr});
    PutCells(to + row.col, std::string_view(row.text, static_cast<size_t>(row.length)), row.attr);
  }
}

void Console::ScrollRect(int x1, int y1, int x2, int y2, uint8_t blankAttr) {
  // Rows are contiguous in screen memory: one block move per row.
  const int width = x2 - x1 + 1;
  for (int row = y1; row < y2; ++row) {
    std::copy_n(&screen_.At(x1, row + 1), width, &screen_.At(x1, row));
  }
  std::fill_n(&screen_.At(x1, y2), width, Cell{' ', blankAttr});
  Touch(y1, y2);
}

void Console::LogAndScroll(int x1, int y1, int x2, int y2, int col, std::string_view text, int fg,
                           int bg, uint8_t blankAttr) {
  const bool onScreen = x1 >= 1 && y1 >= 1 && x2 <= kScreenColumns && y2 <= kScreenRows;
  const bool inside = col >= x1 && col + static_cast<int>(text.size()) - 1 <= x2;
  if (!onScreen || x1 > x2 || y1 > y2 || !inside) {
    // Text that runs past the rectangle stays where it falls, as in screen memory.
    FastWrite(col, y2, text, fg, bg);
    if (onScreen && x1 <= x2 && y1 <= y2) {
      Settle();
      ScrollRect(x1, y1, x2, y2, blankAttr);
    }
    return;
  }
  // Before the rows move: what waits to be drawn on them is drawn first.
  if (deferredRows_ != 0 && (deferredRows_ & RowsMask(y1, y2)) != 0) DrawDeferredOn(y1, y2);
  LogRing& r = ring_;
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  if (!r.active || r.x1 != x1 || r.y1 != y1 || r.x2 != x2 || r.y2 != y2) {
    Settle();
    Touch(y1, y2);
    r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
    r.top = 0;
    r.active = true;
    r.cells.resize(static_cast<size_t>(width * height));
    r.rows.assign(static_cast<size_t>(height), LogRow{});
    for (int k = 0; k < height; ++k) {
      std::copy_n(&screen_.At(x1, y1 + k), width, &r.cells[static_cast<size_t>(k * width)]);
    }
  }
  const int bottomIndex = r.top == 0 ? height - 1 : r.top - 1;  // the row before the top
  LogRow& bottom = r.rows[static_cast<size_t>(bottomIndex)];
  const uint8_t attr = Attr(fg, bg);
  if (bottom.drawn) {
    // The first message after the screen was looked at lands on the row as it stood.
    PutCells(&r.cells[static_cast<size_t>(bottomIndex * width + col - x1)], text, attr);
  } else {
    // A blank row holds no message yet: the text fits within the rectangle.
    bottom.attr = attr;
    bottom.col = static_cast<uint8_t>(col - x1);
    bottom.length = static_cast<uint8_t>(text.size());
    std::copy_n(text.data(), text.size(), bottom.text);
  }
  // The top row goes; it comes back blank as the new last row.
  LogRow& blank = r.rows[static_cast<size_t>(r.top)];
  blank.drawn = false;
  blank.blankAttr = blankAttr;
  blank.length = 0;
  r.top = r.top + 1 == height ? 0 : r.top + 1;
}

namespace {

bool IsPlain(char ch) { return ch != kBell && ch != kBackspace && ch != kLineFeed && ch != kReturn; }

}  // namespace

void Console::Put(std::string_view text, bool transcript) {
  Settle();
  Touch(winY1_, winY2_);
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    // Plain characters up to the window's right edge go in as one run.
    if (const int room = winX2_ - curX_ + 1; IsPlain(ch) && room > 0) {
      size_t end = i + 1;
      while (end < text.size() && end - i < static_cast<size_t>(room) && IsPlain(text[end])) ++end;
      const std::string_view run = text.substr(i, end - i);
      if (transcript) TranscriptText(run);
      PutCells(&screen_.At(curX_, curY_), run, attr_);
      curX_ += static_cast<int>(run.size());
      if (curX_ > winX2_) {
        curX_ = winX1_;
        LineFeed();
      }
      i = end - 1;
      continue;
    }
    if (transcript) TranscriptChar(ch);
    switch (ch) {
      case kBell:
        Present();
        display_.Bell();
        break;
      case kBackspace:
        if (curX_ > winX1_) --curX_;
        break;
      case kLineFeed:
        LineFeed();
        break;
      case kReturn:
        curX_ = winX1_;
        break;
      default:
        screen_.At(curX_, curY_) = Cell{static_cast<uint8_t>(ch), attr_};
        if (++curX_ > winX2_) {
          curX_ = winX1_;
          LineFeed();
        }
    }
  }
}

void Console::LineFeed() {
  if (curY_ < winY2_) {
    ++curY_;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  for (int row = winY1_; row < winY2_; ++row) {
    for (int col = winX1_; col <= winX2_; ++col) screen_.At(col, row) = screen_.At(col, row + 1);
  }
  for (int col = winX1_; col <= winX2_; ++col) screen_.At(col, winY2_) = Cell{' ', attr_};
}

// The transcript keeps the line as the screen shows it: CR goes back to its start,
// BS one character back, later text overwrites; LF hands the line on.
void Console::TranscriptChar(char ch) {
  switch (ch) {
    case kBell:
      return;
    case kReturn:
      pendingColumn_ = 0;
      return;
    case kBackspace:
      if (pendingColumn_ > 0) --pendingColumn_;
      return;
    case kLineFeed:
      SendLine(display_, pendingLine_);
      pendingLine_.clear();
      pendingColumn_ = 0;
      return;
    default:
      if (pendingColumn_ < pendingLine_.size()) {
        pendingLine_[pendingColumn_] = ch;
      } else {
        pendingLine_ += ch;
      }
      ++pendingColumn_;
  }
}

void Console::TranscriptText(std::string_view text) {
  if (pendingColumn_ == pendingLine_.size()) {
    pendingLine_ += text;
    pendingColumn_ += text.size();
    return;
  }
  for (const char ch : text) TranscriptChar(ch);
}

void Console::FlushTranscript() {
  if (pendingLine_.empty()) return;
  SendLine(display_, pendingLine_);
  pendingLine_.clear();
  pendingColumn_ = 0;
}

void Console::Transcript(std::string_view text) {
  FlushTranscript();
  SendLine(display_, text);
}

void Console::ClearScreen() {
  FlushTranscript();
  Settle();
  Touch(winY1_, winY2_);
  for (int row = winY1_; row <= winY2_; ++row) {
    for (int col = winX1_; col <= winX2_; ++col) screen_.At(col, row) = Cell{' ', attr_};
  }
  curX_ = winX1_;
  curY_ = winY1_;
}

void Console::ClearToEndOfLine() {
  Settle();
  Touch(curY_, curY_);
  for (int col = curX_; col <= winX2_; ++col) screen_.At(col, curY_) = Cell{' ', attr_};
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  // Like the platform's Window: corners off the screen or out of order change nothing.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  FlushTranscript();
  winX1_ = x1, winY1_ = y1, winX2_ = x2, winY2_ = y2;
  curX_ = x1;
  curY_ = y1;
}

void Console::WidenWindowToScreen() {
  winX1_ = 1, winY1_ = 1, winX2_ = kScreenColumns, winY2_ = kScreenRows;
}

void Console::SetTextColor(int fg) {
  uint8_t colour = static_cast<uint8_t>(fg & 0x0F);
  if ((fg & 0xF0) != 0) colour |= 0x80;
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | colour);
}

void Console::SetTextBackground(int bg) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((bg & 7) << 4));
}

CursorState Console::Cursor() const { return CursorState{curX_, curY_, cursorVisible_}; }

void Console::Present() {
  Settle();
  display_.Present(screen_, Cursor(), true);
}

bool Console::KeyWaiting() {
  // Asked before every entry: one look tells whether a frame or the keys need more.
  const Display::Due due = display_.WhatIsDue();
  if (due.frame) {
    Settle();
    display_.Present(screen_, Cursor(), false);
  }
  return due.keys && display_.KeyWaiting();
}

int Console::ReadKey() {
  const int key = display_.ReadKey();
  Present();
  return key;
}

void Console::Delay(int32_t ms) {
  Present();
  clock_.Sleep(ms);
}

void Console::StartConsoleWindow(std::string_view pcbEnv, std::string_view ovcrtEnv,
                                 int displayRows) {
  const bool biosOutput = pcbEnv.find("/BIO") != std::string_view::npos || !ovcrtEnv.empty();
  int rows = kScreenRows;
  if (!biosOutput && displayRows > 0) rows = std::min(displayRows, kScreenRows);
  SetWindow(1, 1, kScreenColumns, rows);
}

// ---- Screen services -------------------------------------------------------------

void Console::MoveCursor(int x, int y) {
  const int col = winX1_ + x - 1;
  const int row = winY1_ + y - 1;
  if (x < 1 || y < 1 || col > winX2_ || row > winY2_) return;
  FlushTranscript();
  curX_ = col;
  curY_ = row;
}

int Console::CursorX() const { return curX_ - winX1_ + 1; }
int Console::CursorY() const { return curY_ - winY1_ + 1; }

void Console::DrawBox(int x1, int y1, int x2, int y2, int style) {
  const std::string_view chars = BoxStyle(style);
  const int n = std::max(x2 - x1 - 2, 0);
  const std::string top = chars[0] + std::string(n, chars[1]) + chars[2];
  const std::string bottom = chars[5] + std::string(n, chars[6]) + chars[7];
  std::string left, right;
  for (int row = y1 + 1; row < y2; ++row) {
    left += {chars[3], kBackspace, kLineFeed};
    right += {chars[4], kBackspace, kLineFeed};
  }
  // A box is drawing, not text: it stays out of the transcript.
  MoveCursor(x1, y1);
  Put(top, false);
  MoveCursor(x1, y1 + 1);
  Put(left, false);
  MoveCursor(x2 - 1, y1 + 1);
  Put(right, false);
  MoveCursor(x1, y2);
  Put(bottom, false);
}

void Console::FillBox(int x1, int y1, int x2, int y2, int fg, int bg, uint8_t ch) {
  // Written into linear screen memory: a row wider than the screen runs on into the
  // next one, and nothing is written past its end.
  Settle();
  Touch(1, kScreenRows);
  const int width = x2 - x1 + 1;
  const uint8_t attr = Attr(fg, bg);
  const int chars = width > kScreenColumns ? 1 : width;
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = y1; row <= y2; ++row) {
      const int start = (row - 1) * kScreenColumns + (x1 - 1);
      const int count = pass == 0 ? width : chars;
      for (int k = 0; k < count; ++k) {
        const int index = start + k;
        if (index < 0 || index >= kScreenCells) continue;
        if (pass == 0) {
          screen_.cells[index].attr = attr;
        } else {
          screen_.cells[index].ch = ch;
        }
      }
    }
  }
}

void Console::FastWrite(int col, int row, std::string_view text, int fg, int bg) {
  const uint8_t attr = Attr(fg, bg);
  // The cells written, in linear screen memory: what falls off either end is dropped.
  const int start = (row - 1) * kScreenColumns + (col - 1);
  const int first = std::max(start, 0);
  const int end = std::min(start + static_cast<int>(text.size()), kScreenCells);
  if (first >= end) return;
  const int firstRow = first / kScreenColumns + 1;
  const int lastRow = (end - 1) / kScreenColumns + 1;
  if (ring_.active && firstRow <= ring_.y2 && lastRow >= ring_.y1) Settle();
  Touch(firstRow, lastRow);
  PutCells(&screen_.cells[static_cast<size_t>(first)],
           text.substr(static_cast<size_t>(first - start), static_cast<size_t>(end - first)), attr);
}

void Console::SaveScreen(ScreenImage& image) {
  Settle();
  image.cells = screen_;
  image.videoMode = videoMode_;
  image.attribute = attr_;
  image.windowTopLeft = static_cast<uint16_t>((winX1_ - 1) | ((winY1_ - 1) << 8));
  image.windowBottomRight = static_cast<uint16_t>((winX2_ - 1) | ((winY2_ - 1) << 8));
  image.cursorColumn = static_cast<uint8_t>(CursorX());
  image.cursorRow = static_cast<uint8_t>(CursorY());
}

void Console::RestoreScreen(const ScreenImage& image) {
  ring_.active = false;  // the whole screen is replaced
  Touch(1, kScreenRows);
  screen_ = image.cells;
  videoMode_ = image.videoMode;
  attr_ = image.attribute;
  SetWindow((image.windowTopLeft & 0xFF) + 1, (image.windowTopLeft >> 8) + 1,
            (image.windowBottomRight & 0xFF) + 1, (image.windowBottomRight >> 8) + 1);
  MoveCursor(image.cursorColumn, image.cursorRow);
}

void Console::HideCursor() { cursorVisible_ = false; }
void Console::ShowCursor() { cursorVisible_ = true; }

void Console::Beep(int) {
  Present();
  display_.Bell();
}

std::string UpperCase(std::string_view text) {
  std::string out(text.substr(0, 80));
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

double TimeOfDaySeconds(Clock& clock) {
  const ClockReading now = clock.Now();
  return now.hour * 3600.0 + now.minute * 60.0 + now.second + now.hundredths / 100.0;
}

}  // namespace vnt
