#include "console/windows.h"

#include <algorithm>

namespace vnt {
namespace {

constexpr uint8_t kShadowChar = 0xB0;  // "░"
constexpr int kShadowKind = 6;
constexpr int kExplodeSteps = 4;
constexpr int32_t kExplodeStepMs = 12;
constexpr double kSecondsBetweenExplodes = 1.0;

struct Rect {
  int x1, y1, x2, y2;  // inclusive; empty when x1 > x2 or y1 > y2
};

Rect Clip(Rect r) {
  return Rect{std::max(r.x1, 1), std::max(r.y1, 1), std::min(r.x2, kScreenColumns),
              std::min(r.y2, kScreenRows)};
}

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// Text on one row from col on, in attr; what falls off the screen is dropped.
void PutText(ScreenBuffer& screen, int row, int col, std::string_view text, uint8_t attr) {
  for (size_t k = 0; k < text.size(); ++k) {
    const int c = col + static_cast<int>(k);
    if (OnScreen(c, row)) screen.At(c, row) = Cell{static_cast<uint8_t>(text[k]), attr};
  }
}

// Frame of the given style in frameAttr with its interior blanked in textAttr.
void PaintFrame(ScreenBuffer& screen, int top, int left, int height, int width, uint8_t textAttr,
                uint8_t frameAttr, int frameStyle) {
  const std::string_view chars = BoxStyle(frameStyle);
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  const auto cell = [](char ch, uint8_t attr) { return Cell{static_cast<uint8_t>(ch), attr}; };
  // Each row as its left corner or side, what lies between, and its right one; the
  // top row wins over the bottom one, the left side over the right one.
  const int inFrom = std::max(left + 1, 1), inTo = std::min(right - 1, kScreenColumns);
  for (int row = std::max(top, 1); row <= std::min(bottom, kScreenRows); ++row) {
    const bool edge = row == top || row == bottom;
    const size_t at = row == top ? 0 : 5;
    const Cell between = edge ? cell(chars[at + 1], frameAttr) : cell(' ', textAttr);
    if (inFrom <= inTo) std::fill(&screen.At(inFrom, row), &screen.At(inTo, row) + 1, between);
    if (OnScreen(right, row)) screen.At(right, row) = cell(edge ? chars[at + 2] : chars[4], frameAttr);
    if (OnScreen(left, row)) screen.At(left, row) = cell(edge ? chars[at] : chars[3], frameAttr);
  }
}

// Two columns right of the frame (rows top+1 to top+height-1) and one row below it
// (columns left+2 to left+width+1).
void PaintShadow(ScreenBuffer& screen, int top, int left, int height, int width,
                 uint8_t shadowAttr) {
  const Cell shade{kShadowChar, shadowAttr};
  for (int row = top + 1; row <= top + height - 1; ++row) {
    for (int col = left + width; col <= left + width + 1; ++col) {
      if (OnScreen(col, row)) screen.At(col, row) = shade;
    }
  }
  for (int col = left + 2; col <= left + width + 1; ++col) {
    if (OnScreen(col, top + height)) screen.At(col, top + height) = shade;
  }
}

}  // namespace

uint8_t MakeAttr(int fg, int bg) {
  int attr = (bg & 7) * 16 + (fg & 15);
  if ((fg & 16) != 0) attr += 128;
  return static_cast<uint8_t>(attr);
}

struct Windows::Level {
  Level(int t, int l, int h, int w, uint8_t attr, Rect in)
      : top(t), left(l), height(h), width(w), textAttr(attr), interior(in) {}
  int top, left, height, width;
  uint8_t textAttr;
  Rect interior;
  // What the window covered, and the console state in force before it opened.
  Rect saved{1, 1, 0, 0};
  std::vector<Cell> cells;
  Rect priorWindow{1, 1, kScreenColumns, kScreenRows};
  uint8_t priorAttr = 7;
  int priorCursorX = 1, priorCursorY = 1;
};

Windows::Windows(Console& console) : console_(console) {}
Windows::~Windows() = default;

void Windows::InitWindows() {
  stack_.clear();
  Level bottom{1,
               1,
               kScreenRows,
               kScreenColumns,
               console_.TextAttr(),
               Rect{1, 1, kScreenColumns, kScreenRows}};
  bottom.priorWindow = Rect{console_.WindowLeft(), console_.WindowTop(), console_.WindowRight(),
                            console_.WindowBottom()};
  bottom.priorAttr = console_.TextAttr();
  bottom.priorCursorX = console_.CursorX();
  bottom.priorCursorY = console_.CursorY();
  stack_.push_back(std::move(bottom));
}

Windows::Level& Windows::Top() {
  if (stack_.empty()) InitWindows();
  return stack_.back();
}

void Windows::Paint(int top, int left, int height, int width, uint8_t textAttr, uint8_t frameAttr,
                    int frameStyle, uint8_t shadowAttr, int shadowKind, bool explode) {
  ScreenBuffer& screen = console_.Screen();
  // The window grows from its centre, only where someone watches, and not again soon
  // after the last time: the closing window opens for every listing of a board, and the
  // run must never wait for the screen.
  const double now = explode && console_.Out().Interactive() ? TimeOfDaySeconds(console_.Time()) : 0;
  if (explode && console_.Out().Interactive() &&
      (now < lastExplode_ || now - lastExplode_ >= kSecondsBetweenExplodes)) {
    lastExplode_ = now;
    for (int step = 1; step < kExplodeSteps; ++step) {
      const int h = std::max(2, height * step / kExplodeSteps);
      const int w = std::max(2, width * step / kExplodeSteps);
      PaintFrame(screen, top + (height - h) / 2, left + (width - w) / 2, h, w, textAttr, frameAttr,
                 frameStyle);
      console_.Delay(kExplodeStepMs);
    }
  }
  PaintFrame(screen, top, left, height, width, textAttr, frameAttr, frameStyle);
  if (shadowKind == kShadowKind) PaintShadow(screen, top, left, height, width, shadowAttr);
}

void Windows::OpenWindow(int top, int left, int height, int width, uint8_t textAttr,
                         uint8_t frameAttr, int frameStyle, uint8_t shadowAttr, int shadowKind,
                         bool explode) {
  Top();  // the bottom level exists before the first window
  Level level{top,   left,     height,
              width, textAttr, Rect{left + 1, top + 1, left + width - 2, top + height - 2}};
  const bool shadow = shadowKind == kShadowKind;
  level.saved = Clip(
      Rect{left, top, left + width - 1 + (shadow ? 2 : 0), top + height - 1 + (shadow ? 1 : 0)});
  const ScreenBuffer& screen = console_.Screen();
  const int savedWidth = std::max(level.saved.x2 - level.saved.x1 + 1, 0);
  // The closing window opens for every listing: the store of the last window closed
  // serves again.
  level.cells = std::move(spareCells_);
  level.cells.resize(static_cast<size_t>(savedWidth * std::max(level.saved.y2 - level.saved.y1 + 1, 0)));
  Cell* to = level.cells.data();
  for (int row = level.saved.y1; savedWidth > 0 && row <= level.saved.y2; ++row) {
    to = std::copy_n(&screen.At(level.saved.x1, row), savedWidth, to);
  }
  level.priorWindow = Rect{console_.WindowLeft(), console_.WindowTop(), console_.WindowRight(),
                           console_.WindowBottom()};
  level.priorAttr = console_.TextAttr();
  level.priorCursorX = console_.CursorX();
  level.priorCursorY = console_.CursorY();

  Paint(top, left, height, width, textAttr, frameAttr, frameStyle, shadowAttr, shadowKind, explode);
  const Rect in = level.interior;
  stack_.push_back(std::move(level));
  console_.SetWindow(in.x1, in.y1, in.x2, in.y2);  // homes the cursor
  console_.SetTextAttr(textAttr);
}

void Windows::CloseWindow() {
  if (stack_.size() < 2) return;  // the bottom level never closes
  Level level = std::move(stack_.back());
  stack_.pop_back();
  ScreenBuffer& screen = console_.Screen();
  const int savedWidth = std::max(level.saved.x2 - level.saved.x1 + 1, 0);
  const Cell* from = level.cells.data();
  for (int row = level.saved.y1; savedWidth > 0 && row <= level.saved.y2; ++row) {
    std::copy_n(from, savedWidth, &screen.At(level.saved.x1, row));
    from += savedWidth;
  }
  spareCells_ = std::move(level.cells);
  const Rect w = level.priorWindow;
  console_.SetWindow(w.x1, w.y1, w.x2, w.y2);
  console_.SetTextAttr(level.priorAttr);
  console_.MoveCursor(level.priorCursorX, level.priorCursorY);
}

void Windows::WindowTitle(int position, uint8_t attr, std::string_view text) {
  const Level& top = Top();
  const int length = static_cast<int>(text.size());
  int col;
  switch (position) {
    case 1:  // left
      col = top.left + 1;
      break;
    case 3:  // right
      col = top.left + top.width - 1 - length;
      break;
    default:  // centred
      col = top.left + top.width / 2 - length / 2;
  }
  PutText(console_.Screen(), top.top, col, text, attr);
}

void Windows::WriteCentred(int row, int fromCol, int toCol, std::string_view text, uint8_t attr) {
  const int col = fromCol + (toCol - fromCol) / 2 - static_cast<int>(text.size()) / 2;
  PutText(console_.Screen(), row, col, text, attr);
}

void Windows::WriteCentredInWindow(int rowOffset, std::string_view text) {
  const Level& top = Top();
  WriteCentred(top.top + rowOffset, top.left, top.left + top.width, text, top.textAttr);
}

void Windows::DrawFrame(int top, int left, int height, int width, uint8_t textAttr,
                        uint8_t frameAttr, int frameStyle, uint8_t shadowAttr, int shadowKind,
                        bool explode) {
  Paint(top, left, height, width, textAttr, frameAttr, frameStyle, shadowAttr, shadowKind, explode);
}

void Windows::ScrollWindowUp() {
  const Level& top = Top();
  const Rect in = Clip(top.interior);
  ScreenBuffer& screen = console_.Screen();
  if (in.x1 > in.x2 || in.y1 > in.y2) return;
  // Rows are contiguous in screen memory: one block move per row.
  const int width = in.x2 - in.x1 + 1;
  for (int row = in.y1; row < in.y2; ++row) {
    std::copy_n(&screen.At(in.x1, row + 1), width, &screen.At(in.x1, row));
  }
  std::fill_n(&screen.At(in.x1, in.y2), width, Cell{' ', top.textAttr});
}

void Windows::LogLine(int col, int row, std::string_view text, int fg, int bg) {
  const Level& top = Top();
  const Rect in = Clip(top.interior);
  if (row != in.y2) {
    console_.FastWrite(col, row, text, fg, bg);
    ScrollWindowUp();
    return;
  }
  console_.LogAndScroll(in.x1, in.y1, in.x2, in.y2, col, text, fg, bg, top.textAttr);
}

void Windows::SetAreaAttr(int row, int col, int rows, int cols, uint8_t attr) {
  const Rect area = Clip(Rect{col, row, col + cols - 1, row + rows - 1});
  ScreenBuffer& screen = console_.Screen();
  for (int r = area.y1; r <= area.y2; ++r) {
    for (int c = area.x1; c <= area.x2; ++c) screen.At(c, r).attr = attr;
  }
}

}  // namespace vnt
