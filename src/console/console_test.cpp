/*
 * Drives a console over a recording display and a fake clock, then compares screen memory cell by
 * cell, along with the cursor, window, transcript lines, present counts and slept time. The tests
 * fill the screen with a known character and attribute first where they must show which cells a
 * call left alone. Reading through Screen() also brings waiting log rows and deferred writes into
 * the cells, so a look at the screen is itself a step that changes the console's state. The log
 * test relies on this: it feeds the same steps to two consoles, one using the ring and one moving
 * rows by hand, and expects equal screens.
 */
#include "console/console.h"
#include "console/screen_field.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/recording_display.h"
#include "support/screen_rows.h"

namespace vnt {
namespace {

using test::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  void Fill(uint8_t ch, uint8_t attr) { console.Screen() = test::FilledScreen(ch, attr); }
  const Cell& At(int col, int row) { return console.Screen().At(col, row); }

  // The console keeps references to the display and the clock, so both are declared ahead of it:
  // members are built in declaration order and destroyed in reverse.
  test::RecordingDisplay display;
  test::FakeClock clock;
  Console console{display, clock};
};

// The right side is drawn one column left of x2, so a box asked for up to column 80 ends at 79.
// Column 80 and the inside keep the filler, and writing the corner at row 25 must not move the
// rows up.
TEST_F(ConsoleTest, DrawBoxStyle6LeavesColumn80AndDoesNotScroll) {
  Fill('x', 0x55);
  console.SetTextAttr(0x7F);
  console.DrawBox(1, 1, 80, 25, 6);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The filler doubles as the mark for an untouched cell: where 'x' is still wanted, the old
      // attribute 0x55 is wanted too.
      uint8_t want = 'x';
      if (col == 1 || col == 79)
        want = 0xDB;
      else if (col < 79 && row == 1)
        want = 0xDF;
      else if (col < 79 && row == 25)
        want = 0xDC;
      EXPECT_EQ(At(col, row).ch, want) << "column " << col << " row " << row;
      EXPECT_EQ(At(col, row).attr, want == 'x' ? 0x55 : 0x7F) << "column " << col << " row " << row;
    }
  }
  EXPECT_TRUE(display.lines.empty()) << "a box is not transcript text";
}

TEST_F(ConsoleTest, DrawBoxIsWindowRelative) {
  Fill('.', 7);
  console.SetWindow(11, 4, 68, 14);
  // Window column 11 plus 2 less 1 gives column 12; x2 becomes 16, and the right side stands one
  // before it, at 15. Rows 2 and 5 become 5 and 8 in the same way, without that step back.
  console.DrawBox(2, 2, 6, 5, 1);  // columns 12 to 15, rows 5 to 8
  EXPECT_EQ(RowText(console.Screen(), 5, 11, 17), ".\xDA\xC4\xC4\xBF..");
  EXPECT_EQ(RowText(console.Screen(), 6, 11, 17), ".\xB3..\xB3..");
  EXPECT_EQ(RowText(console.Screen(), 7, 11, 17), ".\xB3..\xB3..");
  EXPECT_EQ(RowText(console.Screen(), 8, 11, 17), ".\xC0\xC4\xC4\xD9..");
}

TEST_F(ConsoleTest, FillBoxWiderThanTheScreenRunsOnInScreenMemory) {
  Fill('.', 7);
  console.FillBox(1, 2, 81, 3, 11, 1, 0xB1);
  for (int row = 1; row <= 5; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Colour covers the whole width of 81 cells from column 1, so row 2 spills onto the start of
      // row 3, and row 3 spills onto column 1 of row 4. The attribute is 1 * 16 + 11 = 0x1B.
      const bool coloured = row == 2 || row == 3 || (row == 4 && col == 1);
      // At this width the fill character lands just once per row, in the first column, while the
      // colour runs on.
      const bool written = (row == 2 || row == 3) && col == 1;
      EXPECT_EQ(At(col, row).attr, coloured ? 0x1B : 7) << "column " << col << " row " << row;
      EXPECT_EQ(At(col, row).ch, written ? 0xB1 : '.') << "column " << col << " row " << row;
    }
  }
}

TEST_F(ConsoleTest, FillBoxCases) {
  // The 90-wide case gets one character, as with 81 above. The case from column 79 to 82 is narrow
  // enough to be filled, but only columns 79 and 80 exist after that start on the last row.
  const struct {
    int x1, y1, x2, y2;
    int cells;  // how many cells get the fill character
  } cases[] = {
      {1, 1, 78, 25, 78 * 25}, {2, 25, 78, 25, 77},
      {5, 5, 5, 5, 1},         {1, 5, 80, 4, 0},     // rows in the wrong order: nothing
      {1, 25, 90, 25, 1},      {79, 25, 82, 25, 2},  // stops at the end of screen memory
  };
  for (const auto& c : cases) {
    // Refilled for each case, so that '#' cells from the case before are not counted again.
    Fill('.', 7);
    console.FillBox(c.x1, c.y1, c.x2, c.y2, 15, 1, '#');
    int count = 0;
    for (const Cell& cell : console.Screen().cells) count += cell.ch == '#';
    EXPECT_EQ(count, c.cells) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(ConsoleTest, FastWriteRunsOnToTheNextRowAndStopsAtTheEnd) {
  Fill('.', 7);
  // Columns 78 to 80 take "ABC" and "DE" goes on at column 1 of row 6. The attribute is 8 * 16 +
  // 12 = 140.
  console.FastWrite(78, 5, "ABCDE", 12, 8);
  EXPECT_EQ(RowText(console.Screen(), 5, 76, 80), "..ABC");
  EXPECT_EQ(RowText(console.Screen(), 6, 1, 3), "DE.");
  EXPECT_EQ(At(78, 5).attr, 140) << "background 8 is the blink bit";
  // Only two cells are left in screen memory, so "YZ" is dropped and does not come round to row 1.
  // The cursor checks below show that direct writes leave the cursor alone.
  console.FastWrite(79, 25, "WXYZ", 14, 0);
  EXPECT_EQ(RowText(console.Screen(), 25, 78, 80), ".WX");
  EXPECT_EQ(RowText(console.Screen(), 1, 1, 2), "..");
  EXPECT_EQ(console.CursorX(), 1);
  EXPECT_EQ(console.CursorY(), 1);
}

TEST_F(ConsoleTest, WriteHandlesControlsWrapsAndScrollsInsideTheWindow) {
  Fill('.', 7);
  console.SetWindow(11, 4, 20, 6);  // 10 columns, 3 rows
  console.SetTextAttr(0x1E);
  console.ClearScreen();
  // CR goes back to column 1 and X replaces a. LF then moves down at column 2, where YZ is
  // written; two BS step back over it without erasing, and Q replaces Y.
  console.Write("abc\rX\nYZ\b\bQ");
  EXPECT_EQ(RowText(console.Screen(), 4, 10, 21), ".Xbc       .");
  EXPECT_EQ(RowText(console.Screen(), 5, 10, 21), ". QZ       .") << "LF keeps the column";
  console.MoveCursor(1, 3);
  console.Write("0123456789tail");  // fills the last row, wraps, scrolls
  EXPECT_EQ(RowText(console.Screen(), 4, 10, 21), ". QZ       .");
  EXPECT_EQ(RowText(console.Screen(), 5, 10, 21), ".0123456789.");
  EXPECT_EQ(RowText(console.Screen(), 6, 10, 21), ".tail      .");
  // Column 15 is the first cell after "tail", a blank brought in by the scroll, so this checks
  // that new rows take the current attribute.
  EXPECT_EQ(At(15, 6).attr, 0x1E);
  EXPECT_EQ(console.CursorX(), 5);
  EXPECT_EQ(console.CursorY(), 3);
  EXPECT_EQ(RowText(console.Screen(), 3, 10, 21), "............");
  EXPECT_EQ(RowText(console.Screen(), 7, 10, 21), "............");
  // The cursor is at column 5: four BS reach column 1 and the fifth does nothing, so Z replaces
  // the t.
  console.Write("\b\b\b\b\bZ");  // BS stops at the window's left edge
  EXPECT_EQ(RowText(console.Screen(), 6, 11, 14), "Zail");
}

TEST_F(ConsoleTest, ClearToEndOfLineAndCursorMovesStayInTheWindow) {
  Fill('.', 7);
  console.SetWindow(11, 4, 20, 6);
  // Column 4 of the window is screen column 14, so clearing blanks columns 14 to 20 and must leave
  // the dot at 21, outside the window.
  console.MoveCursor(4, 2);
  console.ClearToEndOfLine();
  EXPECT_EQ(RowText(console.Screen(), 5, 10, 21), "....       .");
  console.MoveCursor(11, 1);  // outside: ignored
  EXPECT_EQ(console.CursorX(), 4);
  EXPECT_EQ(console.CursorY(), 2);
  // The right edge of 90 rejects the whole call, so the old window stays even though the other
  // three numbers would fit.
  console.SetWindow(5, 5, 90, 6);  // off the screen: ignored
  EXPECT_EQ(console.WindowLeft(), 11);
}

TEST_F(ConsoleTest, TextColourAndBackground) {
  console.SetTextAttr(0x17);
  // 28 is 16 for blink plus colour 12: the blink bit 0x80 and the kept background 0x10 join 0x0C
  // to give 0x9C.
  console.SetTextColor(28);
  EXPECT_EQ(console.TextAttr(), 0x9C) << "blinking light red on blue";
  // Setting the background leaves the blink bit alone; a text colour below 16, as in the next
  // call, clears it.
  console.SetTextBackground(0);
  EXPECT_EQ(console.TextAttr(), 0x8C);
  console.SetTextColor(15);
  EXPECT_EQ(console.TextAttr(), 0x0F);
}

TEST_F(ConsoleTest, RestoreScreenPutsBackCellsWindowAttributeAndCursor) {
  console.SetWindow(11, 4, 68, 14);
  console.SetTextAttr(0x1E);
  console.MoveCursor(3, 2);
  console.Write("saved");
  ScreenImage image;
  console.SaveScreen(image);
  // Corners are packed zero-based with the column in the low byte: column 11 gives 10 and row 4
  // gives 3. The cursor is instead kept 1-based within the window, at 3 + 5 = 8 after "saved".
  EXPECT_EQ(image.windowTopLeft, 10 | (3 << 8));
  EXPECT_EQ(image.windowBottomRight, 67 | (13 << 8));
  EXPECT_EQ(image.cursorColumn, 8);
  EXPECT_EQ(image.cursorRow, 2);

  // Window, attribute, cells and cursor are all changed here, so the checks after the restore
  // cannot pass on leftovers.
  console.SetWindow(1, 1, 80, 25);
  console.SetTextAttr(7);
  console.ClearScreen();
  console.RestoreScreen(image);
  EXPECT_EQ(RowText(console.Screen(), 5, 13, 17), "saved");
  EXPECT_EQ(console.WindowLeft(), 11);
  EXPECT_EQ(console.WindowBottom(), 14);
  EXPECT_EQ(console.TextAttr(), 0x1E);
  EXPECT_EQ(console.CursorX(), 8);
  EXPECT_EQ(console.CursorY(), 2);
}

TEST_F(ConsoleTest, TranscriptGetsEachFinishedLineAsTheScreenShowsIt) {
  console.WriteLine("You MUST use at least one command line switch.");
  console.Write("\a\r\n");
  // CR lets later text overwrite the line from its start, as on screen. The second part is 29
  // characters long, so 26 of the 55 blanks remain before the old pair at the end.
  console.Write(std::string(55, ' ') + "\xB1\xB1\r\xB1\xB1  DOS ERROR: File not found\r\n");
  console.Write("half a line");
  // A message that comes while a line is still open ends that line first, so "half a line" and the
  // message stay separate entries.
  console.Transcript("[ \xED Program Completed Normally \xED ]");
  console.Write("rest");
  console.FlushTranscript();
  // The screen's code page past a line's first bytes too: a control, DEL and a box line.
  for (const char* special : {"\x01", "\x7F", "\xB3"}) {
    console.Transcript(std::string("Reporting File -> A.ZIP ") + special + " x");
  }
  console.Transcript("Reporting File -> A.ZIP  ~ at the end, all plain");
  // Nothing is open at this point, so the flush must not add an empty line to the list.
  console.FlushTranscript();
  const std::vector<std::string> want = {
      "You MUST use at least one command line switch.",
      "",
      "▒▒  DOS ERROR: File not found" + std::string(26, ' ') + "▒▒",
      "half a line",
      "[ φ Program Completed Normally φ ]",
      "rest",
      "Reporting File -> A.ZIP ☺ x",
      "Reporting File -> A.ZIP ⌂ x",
      "Reporting File -> A.ZIP │ x",
      "Reporting File -> A.ZIP  ~ at the end, all plain",
  };
  EXPECT_EQ(display.lines, want);
  EXPECT_EQ(display.bells, 1);
}

TEST_F(ConsoleTest, KeysDelaysAndBellPresentTheScreen) {
  display.keys = {'a', 27};
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(display.presents, 1);
  EXPECT_EQ(display.forcedPresents, 0) << "a key check may skip drawing";
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(display.forcedPresents, 1);
  EXPECT_EQ(console.ReadKey(), 27);

  console.FastWrite(1, 1, "now", 7, 0);
  console.HideCursor();
  console.Delay(1500);
  EXPECT_EQ(clock.totalSleptMs, 1500);
  // Two key reads and one delay make three; hiding the cursor and the direct write do not present
  // by themselves.
  EXPECT_EQ(display.forcedPresents, 3);
  EXPECT_EQ(RowText(display.lastFrame, 1, 1, 3), "now");
  EXPECT_FALSE(display.lastCursor.visible);

  console.Beep(15);
  EXPECT_EQ(display.bells, 1);
  EXPECT_EQ(clock.totalSleptMs, 1500);
}

TEST_F(ConsoleTest, StartUpFollowsPcbAndOvcrt) {
  const struct {
    const char* pcb;
    const char* ovcrt;
    int displayRows;
    int rows;
  } cases[] = {
      {"", "", 25, 25},
      {"", "", 0, 25},
      {"", "", 12, 12},
      {"/BIO", "", 12, 25},
      {"X /BIO:Y", "", 25, 25},
      {"/bio", "", 12, 12},  // only the upper-case text counts
      {"", "1", 12, 25},
  };
  for (const auto& c : cases) {
    test::RecordingDisplay d;
    // A fresh console for each case, since the start-up step changes the window that the next case
    // would begin with.
    Console con(d, clock);
    con.StartConsoleWindow(c.pcb, c.ovcrt, c.displayRows);
    const std::string label = std::string("PCB=") + c.pcb + " OVCRT=" + c.ovcrt;
    EXPECT_EQ(con.WindowBottom(), c.rows) << label;
    EXPECT_EQ(con.WindowRight(), 80) << label;
    con.Write("bios");  // either way the text lands in screen memory
    EXPECT_EQ(RowText(con.Screen(), 1, 1, 4), "bios") << label;
  }
}

TEST(ConsoleServices, UpperCaseCutsTo80AndChangesOnlyAtoZ) {
  std::string text = "abc\x81\x84xyz{}";
  text += std::string(90, 'q');
  // The text is 10 mixed bytes and 90 times q; the cut at 80 leaves 70 of them. Bytes above 127
  // and the braces just past z must stay as they are.
  const std::string upper = UpperCase(text);
  EXPECT_EQ(upper.size(), 80u);
  EXPECT_EQ(upper.substr(0, 10), "ABC\x81\x84XYZ{}");
  EXPECT_EQ(upper.substr(10), std::string(70, 'Q'));
  EXPECT_EQ(UpperCase(""), "");
}

TEST(ConsoleServices, TimeOfDaySeconds) {
  test::FakeClock clock(2026, 1, 1, 23, 59, 59, 50);
  // 23 * 3600 + 59 * 60 + 59 is 86399, and 50 hundredths add the half second.
  EXPECT_DOUBLE_EQ(TimeOfDaySeconds(clock), 86399.5);
  clock.Set(2026, 1, 1, 20, 0, 0, 0);
  EXPECT_DOUBLE_EQ(TimeOfDaySeconds(clock), 72000);
  clock.Set(2026, 1, 1, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(TimeOfDaySeconds(clock), 0);
}

// The log kept as a ring shows, wherever the screen is looked at, what writing each
// line into screen memory and moving the rows would have shown.
TEST(ConsoleLog, TheRingShowsWhatMovingTheRowsShows) {
  test::RecordingDisplay ringDisplay, plainDisplay;
  test::FakeClock clock;
  Console ring(ringDisplay, clock), plain(plainDisplay, clock);
  for (Console* c : {&ring, &plain}) c->Screen() = test::FilledScreen('.', 0x17);
  constexpr int kX1 = 11, kY1 = 4, kX2 = 68, kY2 = 14;
  int line = 0;
  // One log line: kept in the ring on one console, moved in screen memory on the other.
  auto log = [&](const std::string& text) {
    ring.LogAndScroll(kX1, kY1, kX2, kY2, 12, text, 10, 0, 0x2A);
    plain.FastWrite(12, kY2, text, 10, 0);
    ScreenBuffer& screen = plain.Screen();
    // Goes from the top down, so each row is copied up before it is itself overwritten; the other
    // direction would spread the last row over the whole log.
    for (int row = kY1; row < kY2; ++row) {
      for (int col = kX1; col <= kX2; ++col) screen.At(col, row) = screen.At(col, row + 1);
    }
    for (int col = kX1; col <= kX2; ++col) screen.At(col, kY2) = Cell{' ', 0x2A};
  };
  auto same = [&](const char* when) {
    // Looking at the ring console's screen settles its rows and drops the ring, so the next log
    // line starts a new one from screen memory. Extra calls between steps would therefore hide
    // faults that need a ring kept across them.
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(RowText(ring.Screen(), row), RowText(plain.Screen(), row)) << when << ", row " << row;
      for (int col = 1; col <= kScreenColumns; ++col) {
        // The whole cell is compared, attribute included, which the row text cannot show. A failed
        // assertion leaves only this lambda, and the test goes on.
        ASSERT_EQ(ring.Screen().At(col, row), plain.Screen().At(col, row))
            << when << ", column " << col << " row " << row;
      }
    }
  };
  auto both = [&](auto step) {
    step(ring);
    step(plain);
  };
  // The rectangle has 11 rows, so 30 lines take the ring's top round more than twice.
  for (; line < 30; ++line) log("Keeping file -> F" + std::to_string(line) + ".ZIP");
  same("after more lines than the log has rows");
  // Writes beside the log, over it, and at the cursor in a window that shares its rows.
  for (; line < 35; ++line) log("Reporting File -> G" + std::to_string(line) + ".ZIP *** 9 ***");
  both([](Console& c) { c.FastWrite(4, 19, "Reading File Entry # : 35", 14, 0); });
  for (; line < 37; ++line) log("short " + std::to_string(line));
  both([](Console& c) { c.FastWrite(40, 10, "over the log", 15, 1); });
  for (; line < 40; ++line) log("after " + std::to_string(line));
  both([](Console& c) {
    c.SetWindow(13, 12, 66, 22);
    c.WriteLine("Closing : C:\\PCB\\DIR1");
    c.SetWindow(1, 1, 80, 25);
  });
  for (; line < 43; ++line) log("then " + std::to_string(line));
  {
    // A field that waits on a row of the log is drawn before the rows move, as writing
    // it at once would have been, and moves up with them.
    ScreenField inLog(20, 9, 14, 0, "In the log : ");
    inLog.Show(ring, "first");
    plain.FastWrite(20, 9, "In the log : first", 14, 0);
    log("under the field");
    // The count comes out padded to 20 characters with its label: 13 for the label, the digit and
    // six blanks. The hand-written line beside it must hold the same blanks.
    inLog.ShowCount(ring, 7, "", 20);
    plain.FastWrite(20, 9, "In the log : 7      ", 14, 0);
    log("and another");
    same("after a field on a row of the log");
  }
  // A line longer than the log's row runs on in screen memory and is not moved.
  log(std::string(70, 'L'));
  // From column 12, 70 characters fill up to column 80 and put the last one in column 1 of row 15.
  // Only columns 11 to 68 move up, so the rest stays where it was written.
  same("after writes beside, over and under the log");

  // A frame shown while the ring holds lines shows them too.
  log("shown");
  ScreenImage saved;
  ring.SaveScreen(saved);
  // The newest line stands one row above the bottom, because the log scrolls right after writing
  // it. Index 11 is column 12, where the text starts.
  EXPECT_EQ(RowText(saved.cells, kY2 - 1).substr(11, 5), "shown");
  ring.Present();
  EXPECT_EQ(RowText(ringDisplay.lastFrame, kY2 - 1).substr(11, 5), "shown");
}

}  // namespace
}  // namespace vnt
