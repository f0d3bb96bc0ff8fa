/*
 * Checks framed, stacked windows by reading back the cells they leave on the console's screen. The
 * fixture fills that screen with one known cell, so whatever a call draws stands out against it.
 * Tests open, close or draw through Windows, then compare the cells and also the console's text
 * window, attribute and cursor, which OpenWindow changes and CloseWindow puts back. Animation is
 * judged by the sleeps counted on a fake clock. The attribute arithmetic is tested apart, from a
 * table.
 */
#include "console/windows.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/recording_display.h"
#include "support/screen_rows.h"

namespace vnt {
namespace {

using test::RowText;

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dots in 0x1B differ from the blanks, frame and shadow the tests draw, in character and in
    // attribute.
    console.Screen() = test::FilledScreen('.', 0x1B);
    console.SetTextAttr(0x0F);
    console.MoveCursor(5, 7);
    windows.InitWindows();
  }
  // Column comes first here, as in ScreenBuffer::At, while OpenWindow and DrawFrame take the row
  // (top) before the column (left).
  const Cell& At(int col, int row) { return console.Screen().At(col, row); }

  // Declaration order matters: console is built from display and clock, and windows keeps a
  // reference to console, so each must exist before the next.
  test::RecordingDisplay display;
  test::FakeClock clock;
  Console console{display, clock};
  Windows windows{console};
};

TEST_F(WindowsTest, OpenWindowDrawsFrameInteriorAndShadowExactly) {
  // Top 3 and height 13 end the frame at row 15; left 10 and width 60 end it at column 69. The
  // shadow adds columns 70 and 71 and row 16.
  windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, true);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      Cell want{'.', 0x1B};
      const bool frameArea = row >= 3 && row <= 15 && col >= 10 && col <= 69;
      const bool interior = row >= 4 && row <= 14 && col >= 11 && col <= 68;
      const bool rightShadow = (col == 70 || col == 71) && row >= 4 && row <= 15;
      const bool lowShadow = row == 16 && col >= 12 && col <= 71;
      // The interior is tested first because frameArea covers it too.
      if (interior) {
        want = Cell{' ', 10};
      } else if (frameArea) {
        want = Cell{0xDB, 14};
      } else if (rightShadow || lowShadow) {
        want = Cell{0xB0, 7};
      }
      EXPECT_EQ(At(col, row), want) << "column " << col << " row " << row;
    }
  }
  EXPECT_EQ(console.WindowLeft(), 11);
  EXPECT_EQ(console.WindowTop(), 4);
  EXPECT_EQ(console.WindowRight(), 68);
  EXPECT_EQ(console.WindowBottom(), 14);
  EXPECT_EQ(console.TextAttr(), 10);
  EXPECT_EQ(console.CursorX(), 1);
  EXPECT_EQ(console.CursorY(), 1);
  // The window was opened with explode set, so the display not being interactive is what keeps
  // Paint from delaying.
  EXPECT_EQ(clock.sleepCalls, 0) << "no animation when nobody watches";
}

TEST_F(WindowsTest, ClosingStackedWindowsRestoresCellsAndStateInTurn) {
  const ScreenBuffer before = console.Screen();
  windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, true);
  console.Write("progress");
  const ScreenBuffer withFirst = console.Screen();
  // A place other than the home cell, so the check after closing can tell a restored cursor from
  // one that SetWindow homed.
  console.MoveCursor(4, 6);
  windows.OpenWindow(10, 20, 6, 40, 0x4F, 0x1E, 5, 7, 0, false);
  // The frame ends at column 80 and row 25, so the saved rectangle is clipped to 70 to 80 by 20 to
  // 25, and the close must copy back just those cells.
  windows.OpenWindow(20, 70, 6, 11, 0x2F, 0x1E, 5, 7, 6, false);  // shadow off the screen
  console.Write("deep");
  EXPECT_EQ(console.WindowLeft(), 71);
  EXPECT_EQ(console.WindowTop(), 21);

  windows.CloseWindow();
  windows.CloseWindow();
  EXPECT_EQ(console.Screen(), withFirst);
  EXPECT_EQ(console.WindowLeft(), 11);
  EXPECT_EQ(console.TextAttr(), 10);
  EXPECT_EQ(console.CursorX(), 4);
  EXPECT_EQ(console.CursorY(), 6);

  windows.CloseWindow();
  EXPECT_EQ(console.Screen(), before);
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.WindowBottom(), 25);
  EXPECT_EQ(console.TextAttr(), 0x0F);
  EXPECT_EQ(console.CursorX(), 5);
  EXPECT_EQ(console.CursorY(), 7);
  windows.CloseWindow();  // the bottom level stays
  EXPECT_EQ(console.Screen(), before);
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.CursorX(), 5);
}

// The window with its shadow saves rows 3 to 16, so a close must leave row 20 alone.
TEST_F(WindowsTest, CloseKeepsWhatWasWrittenOutsideTheWindow) {
  windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
  console.FastWrite(4, 20, "Expired Files Found  : 1", 14, 0);
  windows.CloseWindow();
  EXPECT_EQ(RowText(console.Screen(), 20, 4, 27), "Expired Files Found  : 1");
}

TEST_F(WindowsTest, ExplodesOnlyWhereSomeoneWatches) {
  test::RecordingDisplay watched(true);
  Console con(watched, clock);
  Windows win(con);
  win.InitWindows();
  win.OpenWindow(3, 10, 10, 60, 11, 14, 5, 7, 6, true);
  // Paint draws three smaller frames with a 12 ms delay after each, 36 ms in all.
  EXPECT_GT(clock.sleepCalls, 1);
  EXPECT_LT(clock.totalSleptMs, 200);
  // The first step is 2 high and 15 wide from row 7, column 32, so its top edge crosses this cell;
  // the final paint must blank it.
  EXPECT_EQ(con.Screen().At(40, 7), (Cell{' ', 11})) << "the last frame is the window";
  const int sleeps = clock.sleepCalls;
  win.DrawFrame(18, 3, 5, 37, 14, 9, 2, 3, 0, false);
  EXPECT_EQ(clock.sleepCalls, sleeps);
}

// The closing window opens for every listing of a board: windows that open in quick
// succession appear at once, so that the run never waits for its own animation.
TEST_F(WindowsTest, ExplodesAgainOnlyAfterAPause) {
  test::RecordingDisplay watched(true);
  Console con(watched, clock);
  Windows win(con);
  win.InitWindows();
  win.OpenWindow(12, 13, 11, 54, 14, 10, 5, 7, 0, true);
  win.CloseWindow();
  const int afterFirst = clock.sleepCalls;
  // lastExplode_ still holds the time of the first window, less than a second ago, and closing
  // does not reset it.
  win.OpenWindow(12, 13, 11, 54, 14, 10, 5, 7, 0, true);
  win.CloseWindow();
  EXPECT_EQ(clock.sleepCalls, afterFirst) << "a second window right after the first";
  clock.Advance(1000);
  win.OpenWindow(12, 13, 11, 54, 14, 10, 5, 7, 0, true);
  EXPECT_GT(clock.sleepCalls, afterFirst) << "a window a second later grows again";
}

TEST_F(WindowsTest, DrawFrameStyle2DrawsWithoutPushing) {
  // Spans rows 18 to 22 and columns 3 to 39; the rows are read from column 2 to 40 to take in an
  // untouched neighbour on either side.
  windows.DrawFrame(18, 3, 5, 37, 14, 9, 2, 3, 0, false);
  EXPECT_EQ(RowText(console.Screen(), 18, 2, 40),
            "."
            "\xC9" +
                std::string(35, '\xCD') +
                "\xBB"
                ".");
  EXPECT_EQ(RowText(console.Screen(), 19, 2, 40),
            "."
            "\xBA" +
                std::string(35, ' ') +
                "\xBA"
                ".");
  EXPECT_EQ(RowText(console.Screen(), 22, 2, 40),
            "."
            "\xC8" +
                std::string(35, '\xCD') +
                "\xBC"
                ".");
  EXPECT_EQ(RowText(console.Screen(), 23, 2, 40), "." + std::string(37, '.') + ".") << "no shadow";
  EXPECT_EQ(At(3, 18).attr, 9);
  EXPECT_EQ(At(4, 19).attr, 14);
  EXPECT_EQ(console.WindowLeft(), 1);
  EXPECT_EQ(console.WindowBottom(), 25);
}

// A frame that runs off the screen is drawn where it is on it, and nowhere else.
TEST_F(WindowsTest, AFrameOffTheScreenIsCutAtItsEdges) {
  // Would reach row 26 and column 83, so the bottom edge and right side are lost.
  windows.DrawFrame(23, 76, 4, 8, 14, 9, 2, 3, 0, false);
  EXPECT_EQ(RowText(console.Screen(), 23, 75, 80), ".\xC9\xCD\xCD\xCD\xCD");
  EXPECT_EQ(RowText(console.Screen(), 24, 75, 80), ".\xBA    ");
  EXPECT_EQ(RowText(console.Screen(), 25, 75, 80), ".\xBA    ");
  EXPECT_EQ(RowText(console.Screen(), 22, 75, 80), "......");
  EXPECT_EQ(At(80, 25).attr, 14);
  // Spans rows -1 to 2 and columns -2 to 2, so only the lower right part shows: one interior
  // column, the right side and the bottom edge.
  windows.DrawFrame(-1, -2, 4, 5, 14, 9, 2, 3, 0, false);
  EXPECT_EQ(RowText(console.Screen(), 1, 1, 3), " \xBA.");
  EXPECT_EQ(RowText(console.Screen(), 2, 1, 3), "\xCD\xBC.");
}

TEST_F(WindowsTest, CentredTexts) {
  windows.OpenWindow(3, 10, 10, 60, 11, 14, 5, 7, 6, false);
  const struct {
    const char* text;
    int col;  // where it starts
  } cases[] = {{"Vantrel", 37}, {"For PCBoard(tm)", 33}, {"", 40}, {"ab", 39}};
  // The middle is 10 + 60 / 2 = 40, less half the length rounded down: 7 characters start at 40 -
  // 3 = 37.
  for (const auto& c : cases) {
    console.Screen() = test::FilledScreen('.', 0);
    windows.WriteCentredInWindow(1, c.text);
    const std::string text = c.text;
    EXPECT_EQ(RowText(console.Screen(), 4, c.col - 1, c.col + static_cast<int>(text.size())),
              "." + text + ".")
        << c.text;
    // An empty text writes no cell, so column 40 keeps the fill's attribute.
    if (!text.empty()) {
      EXPECT_EQ(At(c.col, 4).attr, 11) << c.text;
    }
  }
  console.Screen() = test::FilledScreen('.', 0);
  windows.WindowTitle(2, 0x5B, "[ Title ]");  // 10 + 30 - 4
  EXPECT_EQ(RowText(console.Screen(), 3, 35, 45), ".[ Title ].");
  EXPECT_EQ(At(36, 3).attr, 0x5B);
  const std::string abort = "[\xED <ESC> Pressed...Program Aborted! \xED] ";
  windows.WriteCentred(24, 2, 78, abort, MakeAttr(28, 0));  // 2 + 38 - 19
  EXPECT_EQ(RowText(console.Screen(), 24, 20, 60), "." + abort + ".");
  EXPECT_EQ(At(21, 24).attr, 0x8C);
  // Starts at 1 + 39 - 50 = -10; the 11 characters before column 1 and the 9 after column 80 are
  // dropped.
  windows.WriteCentred(1, 1, 80, std::string(100, 'w'), 7);  // cut at the screen's edges
  EXPECT_EQ(RowText(console.Screen(), 1), std::string(80, 'w'));
  EXPECT_EQ(console.CursorX(), 1);
  EXPECT_EQ(console.TextAttr(), 11);
}

TEST_F(WindowsTest, ScrollWindowUpMovesTheInteriorOnly) {
  windows.OpenWindow(3, 10, 6, 20, 0x0A, 14, 5, 7, 6, false);  // interior rows 4 to 7
  for (int row = 4; row <= 7; ++row)
    console.FastWrite(11, row, "line" + std::to_string(row), 10, 0);
  // Covers four of the five characters of "line7", so the row reads "last7" and carries two
  // colours up with it.
  console.FastWrite(11, 7, "last", 0x0C, 0);
  windows.ScrollWindowUp();
  EXPECT_EQ(RowText(console.Screen(), 4, 10, 16), "\xDBline5 ");
  EXPECT_EQ(RowText(console.Screen(), 6, 10, 16), "\xDBlast7 ");
  EXPECT_EQ(At(11, 6).attr, 0x0C);
  EXPECT_EQ(RowText(console.Screen(), 7, 10, 29), "\xDB" + std::string(18, ' ') + "\xDB");
  // The blanked row takes the window's own attribute, not that of the text that stood there.
  EXPECT_EQ(At(11, 7).attr, 0x0A);
  EXPECT_EQ(RowText(console.Screen(), 3, 10, 29), std::string(20, '\xDB'));
  EXPECT_EQ(RowText(console.Screen(), 8, 10, 29), std::string(20, '\xDB'));
}

TEST_F(WindowsTest, SetAreaAttrChangesAttributesOnly) {
  windows.SetAreaAttr(4, 11, 1, 58, 0);
  // Asks for rows 24 to 26 and columns 78 to 82; rows 24 and 25 and columns 78 to 80 remain.
  windows.SetAreaAttr(24, 78, 3, 5, 0x4E);  // cut at the screen's edges
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(At(col, 4).attr, col >= 11 && col <= 68 ? 0 : 0x1B) << "column " << col;
  }
  EXPECT_EQ(At(80, 25).attr, 0x4E);
  EXPECT_EQ(At(77, 25).attr, 0x1B);
  EXPECT_EQ(RowText(console.Screen(), 4), std::string(80, '.'));
}

// Background 13 keeps its low three bits, 5, giving 0x5B with foreground 11; foreground 28 is 12
// plus the blink bit, giving 0x8C.
TEST(MakeAttr, Cases) {
  const struct {
    int fg, bg, attr;
  } cases[] = {{14, 4, 0x4E},  {28, 0, 0x8C}, {11, 13, 0x5B}, {7, 8, 0x07},
               {31, 15, 0xFF}, {16, 0, 0x80}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(int{MakeAttr(c.fg, c.bg)}, c.attr) << "fg " << c.fg << " bg " << c.bg;
  }
}

}  // namespace
}  // namespace vnt
