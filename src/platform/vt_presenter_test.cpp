/*
 * Checks the presenter by round trip: the bytes it renders go into a terminal interpreter, and the
 * resulting grid is compared cell by cell with the source frame. Frame tests carry one presenter
 * state through a series of frames, so every rendered string must be fed once and in order, or the
 * state stops describing the interpreter. Random frames use fixed seeds to reach many byte and
 * attribute pairs, while hand-made frames pin down byte counts, sizes, cursor cases and plainer
 * styles. Line output keeps no state, so it is checked by where it lands below existing text or by
 * its exact bytes.
 */
#include "platform/vt_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/screen_rows.h"
#include "support/vt_screen.h"

namespace vnt {
namespace {

using test::VtScreen;

// Replays a frame through the presenter into the interpreter.
struct Terminal {
  // The state starts out invalid, so the first Show draws the full screen and later ones send
  // differences.
  explicit Terminal(TerminalSize s = {}) : size(s), vt(s.columns, s.rows) {}
  // Returns the byte count so that a test can bound the cost of an update. Rendering already
  // advances the state, which is why the same bytes must reach the interpreter here.
  size_t Show(const ScreenBuffer& frame, const CursorState& cursor) {
    const std::string bytes = RenderFrame(state, frame, cursor, size);
    vt.Feed(bytes);
    return bytes.size();
  }
  TerminalSize size;
  PresenterState state;
  VtScreen vt;
};

// The cursor passed in is the one expected on the terminal, which differs from the requested one
// when that falls outside the drawn part. A failed ASSERT leaves only this function, so a caller
// that loops has to check for it.
void ExpectShows(const Terminal& t, const ScreenBuffer& frame, const CursorState& cursor,
                 const std::string& label) {
  ASSERT_TRUE(t.vt.errors().empty()) << label << ": " << t.vt.errors().front();
  // A full frame writes the bottom right cell; a wrap there that scrolled would shift every row.
  EXPECT_EQ(t.vt.scrolls(), 0) << label;
  // A terminal too small in either direction gives its last row to the notice: 80x24 shows 23 rows
  // of the frame and 120x10 shows 9, while 100x30 shows all 25.
  const int rows = std::min(
      kScreenRows,
      t.size.rows < kScreenRows || t.size.columns < kScreenColumns ? t.size.rows - 1 : t.size.rows);
  const int columns = std::min(kScreenColumns, t.size.columns);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= columns; ++col) {
      Cell want = frame.At(col, row);
      if (want.ch == 0) want.ch = ' ';  // byte 0 shows as a blank
      const Cell got = t.vt.At(col, row);
      ASSERT_EQ(got, want) << label << ": column " << col << " row " << row << " char "
                           << int(got.ch) << "/" << int(want.ch) << " attr " << int(got.attr) << "/"
                           << int(want.attr);
    }
  }
  EXPECT_EQ(t.vt.cursorVisible(), cursor.visible) << label;
  // A hidden cursor stays wherever the last written cell left it, so its position is compared only
  // when visible.
  if (cursor.visible) {
    EXPECT_EQ(t.vt.cursorColumn(), cursor.column) << label;
    EXPECT_EQ(t.vt.cursorRow(), cursor.row) << label;
  }
}

ScreenBuffer RandomFrame(std::mt19937& random) {
  ScreenBuffer frame;
  for (Cell& cell : frame.cells) {
    // Braces evaluate their elements left to right, so the character is drawn before the attribute
    // and a seed gives the same frame everywhere.
    cell = Cell{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256)};
  }
  return frame;
}

// A few cells, a row or a run across rows changed, as a run mostly changes the screen.
void Mutate(ScreenBuffer& frame, std::mt19937& random) {
  const int kind = static_cast<int>(random() % 3);
  const int start = static_cast<int>(random() % frame.cells.size());
  // A run starts at any cell, so 80 cells usually straddle two rows. The third kind can have
  // length 0, which leaves the frame unchanged, and the loop below clips runs at the end of the
  // screen.
  const int length = kind == 0 ? 1 : kind == 1 ? 80 : static_cast<int>(random() % 300);
  const uint8_t attr = static_cast<uint8_t>(random() % 256);
  for (int k = 0; k < length && start + k < static_cast<int>(frame.cells.size()); ++k) {
    frame.cells[start + k] = Cell{static_cast<uint8_t>(random() % 256), attr};
  }
}

CursorState RandomCursor(std::mt19937& random) {
  return CursorState{static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1,
                     random() % 4 != 0};
}

TEST(Presenter, RandomFramesAndTheirDiffsComeOutExactly) {
  for (unsigned seed : {1u, 2u, 3u, 42u, 2026u}) {
    std::mt19937 random(seed);
    Terminal t;
    ScreenBuffer frame = RandomFrame(random);
    for (int step = 0; step < 40; ++step) {
      const CursorState cursor = RandomCursor(random);
      t.Show(frame, cursor);
      ExpectShows(t, frame, cursor,
                  "seed " + std::to_string(seed) + " step " + std::to_string(step));
      // Without this the loop would go on applying differences to a screen that is already wrong.
      if (HasFatalFailure()) return;
      // Steps 9, 19 and 29 swap in a wholly new frame, which still goes out as a difference
      // because the state remains valid.
      if (step % 10 == 9) {
        frame = RandomFrame(random);
      } else {
        Mutate(frame, random);
      }
    }
  }
}

TEST(Presenter, SendsOnlyWhatChanged) {
  Terminal t;
  ScreenBuffer frame = test::FilledScreen(0xB1, 0x1B);
  const CursorState cursor{1, 25, true};
  t.Show(frame, cursor);
  // No cell differs, and the cursor is already visible at its place, so neither a move nor a show
  // sequence is sent.
  EXPECT_EQ(t.Show(frame, cursor), 0u) << "an unchanged frame sends nothing";

  frame.At(40, 12) = Cell{'x', 0x1B};
  const size_t oneCell = t.Show(frame, cursor);
  EXPECT_GT(oneCell, 0u);
  // The colour is already set, so the update takes 28 bytes: 6 to hide the cursor, 8 to move to
  // row 12 column 40, 1 for the character, 7 to move back and 6 to show the cursor.
  EXPECT_LT(oneCell, 30u);
  ExpectShows(t, frame, cursor, "one cell");

  for (int col = 12; col <= 40; ++col) frame.At(col, 14) = Cell{'m', 0x0B};
  const size_t run = t.Show(frame, cursor);
  // The 29 characters need 32 bytes around them: hide 6, move 8, background change 5, move back 7,
  // show 6. That makes 61, under the limit of 69; repeating the move for each cell would far
  // exceed it.
  EXPECT_LT(run, 29u + 40u) << "one move and one colour for a run of cells";
  ExpectShows(t, frame, cursor, "a run");
}

TEST(Presenter, ColoursBlinkAndCursorCases) {
  // The order matters, as each colour is reached from the one before. Going from 0x8C to 0x36 must
  // send 33;46;25, where 25 turns the blink off again.
  const struct {
    const char* label;
    uint8_t attr;
  } cases[] = {{"white on blue", 0x1F},  {"blinking light red on black", 0x8C},
               {"brown on cyan", 0x36},  {"dark grey on light grey", 0x78},
               {"black on black", 0x00}, {"blinking white on white", 0xFF}};
  Terminal t;
  ScreenBuffer frame = test::FilledScreen(' ', 0x07);
  for (const auto& c : cases) {
    for (int col = 1; col <= 80; ++col) frame.At(col, 3) = Cell{0xDB, c.attr};
    const CursorState hidden{5, 3, false};
    t.Show(frame, hidden);
    ExpectShows(t, frame, hidden, c.label);
    // The frame is the same as in the previous Show, so this one moves and reveals the cursor
    // without redrawing a cell.
    const CursorState shown{80, 25, true};
    t.Show(frame, shown);
    ExpectShows(t, frame, shown, c.label);
  }
  // The shape is sent only with a full redraw, so it has to survive all the later differences.
  EXPECT_EQ(t.vt.cursorShape(), 3) << "the underline cursor";
}

TEST(Presenter, TerminalSizes) {
  std::mt19937 random(7);
  const ScreenBuffer frame = RandomFrame(random);
  for (const TerminalSize size : {TerminalSize{80, 25}, TerminalSize{100, 30}, TerminalSize{60, 20},
                                  TerminalSize{80, 24}, TerminalSize{120, 10}}) {
    Terminal t(size);
    const CursorState cursor{70, 22, true};
    t.Show(frame, cursor);
    const std::string label = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    const bool small = size.columns < 80 || size.rows < 25;
    // The row test is strict because the last row holds the notice. At 80x24 the cursor in row 22
    // is still shown; at 60x20 and 120x10 it must be hidden.
    ExpectShows(t, frame,
                small ? CursorState{70, 22, cursor.column <= size.columns && cursor.row < size.rows}
                      : cursor,
                label);
    if (small) {
      // None of the small sizes is itself 80x25, so a match can only come from the fixed part of
      // the notice.
      EXPECT_NE(t.vt.RowUtf8(size.rows).find("80x25"), std::string::npos) << label;
    }
    for (int row = 1; row <= size.rows; ++row) {
      for (int col = 1; col <= size.columns; ++col) {
        if (row > 25 || col > 80) {
          ASSERT_EQ(t.vt.At(col, row).ch, ' ') << label << " outside the screen";
        }
      }
    }
  }
}

// Lines written at the cursor come below the shell's lines, scrolling as usual, each
// cell in its colours; blanks on black at a line's end are left out.
TEST(Presenter, LinesFollowWhatTheTerminalShows) {
  ScreenBuffer frame = test::FilledScreen(' ', 0x07);
  const std::string help = "/? /HELP\xB3 This screen.";
  for (size_t k = 0; k < help.size(); ++k) {
    frame.At(1 + static_cast<int>(k), 1) = Cell{static_cast<uint8_t>(help[k]), 0x0A};
  }
  // This cell stops the trimming of row 1 at column 30, so the plain blanks after the text are
  // written as well.
  frame.At(30, 1) = Cell{' ', 0x1F};  // a blank on blue shows
  frame.At(5, 3) = Cell{'!', 0x8C};
  const std::string bytes = RenderLines(frame, 3);
  for (const int shellLines : {1, 24}) {
    SCOPED_TRACE("shell lines before: " + std::to_string(shellLines));
    VtScreen vt;
    for (int k = 0; k < shellLines; ++k) vt.Feed("$ prompt\r\n");
    vt.Feed(bytes);
    ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
    // Three lines plus the line the cursor ends on must fit. After 24 shell lines that is 24 + 3 +
    // 1 - 25 = 3 rows scrolled, so the frame starts at row 22; after 1 shell line nothing scrolls
    // and it starts at row 2.
    const int scrolled = std::max(0, shellLines + 3 + 1 - kScreenRows);
    const int first = shellLines + 1 - scrolled;  // where the frame's row 1 stands
    EXPECT_EQ(vt.RowUtf8(first - 1).substr(0, 8), "$ prompt");
    for (int row = 1; row <= 3; ++row) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        const Cell want = frame.At(col, row);
        const Cell got = vt.At(col, first + row - 1);
        ASSERT_EQ(got.ch, want.ch) << "column " << col << " row " << row;
        // Past column 30 this frame has only plain blanks that are never sent, so just their
        // character is compared.
        if (col <= 30 || want.attr != 0x07) {
          ASSERT_EQ(got.attr, want.attr) << "column " << col << " row " << row;
        }
      }
    }
    EXPECT_EQ(vt.cursorRow(), first + 3);
    EXPECT_EQ(vt.cursorColumn(), 1);
  }
}

TEST(Presenter, ASizeChangeRedrawsEverything) {
  std::mt19937 random(11);
  ScreenBuffer frame = RandomFrame(random);
  Terminal t({60, 20});
  const CursorState cursor{1, 1, true};
  t.Show(frame, cursor);
  // The presenter state is deliberately kept and still valid, so the new size alone has to trigger
  // the redraw. Otherwise only the mutated cells would reach the blank screen.
  t.size = TerminalSize{80, 25};
  t.vt = VtScreen(80, 25);  // the terminal grew and lost its contents
  Mutate(frame, random);
  t.Show(frame, cursor);
  ExpectShows(t, frame, cursor, "after growing");
}

}  // namespace
}  // namespace vnt

namespace vnt {
namespace {

// What a terminal of each style shows of a frame: without colours every cell in the
// terminal's own rendition, one hidden by its colours blank; in ASCII each glyph's
// stand-in. The layout is the same cell for cell, diffs included.
TEST(Presenter, PlainerStylesKeepTheLayout) {
  const struct {
    const char* label;
    TerminalStyle style;
  } cases[] = {
      {"no colour", {.colour = false, .utf8 = true}},
      {"ASCII", {.colour = true, .utf8 = false}},
      {"neither", {.colour = false, .utf8 = false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The same seed for each style puts them all through identical frames and changes.
    std::mt19937 random(5);
    PresenterState state;
    VtScreen vt;
    ScreenBuffer frame = RandomFrame(random);
    for (int step = 0; step < 20; ++step) {
      // Show always renders in the default style, so this test calls the presenter directly. The
      // default size is the full screen, hence no notice.
      const std::string bytes = RenderFrame(state, frame, CursorState{1, 1, false}, {}, c.style);
      vt.Feed(bytes);
      ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
      if (!c.style.utf8) {
        ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                                [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
      }
      if (!c.style.colour) {
        // Only sequences ending in m set colours. Cursor moves end in H, and the scan stops at the
        // question mark or space in the others, so those pass unchecked.
        for (size_t at = bytes.find("\x1b["); at != std::string::npos;
             at = bytes.find("\x1b[", at + 1)) {
          const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
          if (end != std::string::npos && bytes[end] == 'm') {
            ASSERT_EQ(bytes.substr(at, end + 1 - at), "\x1b[0m");
          }
        }
      }
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns; ++col) {
          const Cell cell = frame.At(col, row);
          // The blink bit is masked out: 0x91 has foreground 1 on background 1 and is hidden,
          // while 0x79 has foreground 9 on 7 and is not.
          const bool hidden = !c.style.colour && (cell.attr & 0x0F) == ((cell.attr >> 4) & 7);
          uint8_t ch = c.style.utf8 ? cell.ch : static_cast<uint8_t>(AsciiFor(cell.ch));
          if (hidden || ch == 0) ch = ' ';
          const Cell want{ch, c.style.colour ? cell.attr : uint8_t{0x07}};
          ASSERT_EQ(vt.At(col, row), want) << "column " << col << " row " << row;
        }
      }
      Mutate(frame, random);
    }
  }
}

TEST(Presenter, AsciiStandInsAndTheStyleTheEnvironmentAsksFor) {
  // The literal is split before the A because A is a hex digit and would otherwise be read as part
  // of the preceding escape.
  const std::string glyphs = "\xC9\xCD\xBB\xBA\xB3\xC4\xDA\xC5\xDB\xDF\xDC\xB0\xB1\xB2\xED" "A~";
  std::string ascii;
  for (const char g : glyphs) ascii += AsciiFor(static_cast<uint8_t>(g));
  EXPECT_EQ(ascii, "+=+||-++#-_.:#?A~");

  // An empty value counts as unset and keeps colours, while any other text turns them off. The
  // character set matches regardless of case and dashes.
  const struct {
    const char* noColor;
    const char* codeset;
    bool colour, utf8;
  } cases[] = {
      {nullptr, "UTF-8", true, true},     {"", "utf8", true, true},
      {"1", "UTF-8", false, true},        {nullptr, "ANSI_X3.4-1968", true, false},
      {"yes", "ISO-8859-1", false, false},
  };
  for (const auto& c : cases) {
    const TerminalStyle style = StyleFor(c.noColor, c.codeset);
    // Streaming a null character pointer is undefined, so the unset case is given a word of its
    // own.
    EXPECT_EQ(style.colour, c.colour) << (c.noColor ? c.noColor : "unset") << " " << c.codeset;
    EXPECT_EQ(style.utf8, c.utf8) << c.codeset;
  }
}

// Lines written at the cursor (the help) in the plainer styles: no escape codes at all
// without colours, ASCII in place of the glyphs.
TEST(Presenter, LinesInThePlainerStyles) {
  ScreenBuffer frame = test::FilledScreen(' ', 0x07);
  const std::string help = "/? /HELP\xB3 This screen.";
  for (size_t k = 0; k < help.size(); ++k) {
    frame.At(1 + static_cast<int>(k), 1) = Cell{static_cast<uint8_t>(help[k]), 0x1A};
  }
  // The text is blue-backed in the frame, yet not even a closing reset may appear before the CR
  // LF.
  EXPECT_EQ(RenderLines(frame, 1, {.colour = false, .utf8 = false}), "/? /HELP| This screen.\r\n");
  EXPECT_EQ(RenderLines(frame, 1, {.colour = false, .utf8 = true}), "/? /HELP│ This screen.\r\n");
}

}  // namespace
}  // namespace vnt
