/*
 * Runs the help screen, title screen, status panel and title bar against a simulated console, then
 * checks the cells, colours and lines left behind. A screen that may end the run is called through
 * Halts, which hands back the exit code, or -1 when the call simply returned. Screen positions
 * count from 1 and are read after the call, so a check sees only the final picture. The simulated
 * keys, display log and clock show what happened on the way. Every case builds a new TestRun, so
 * no screen content or key carries over.
 */
#include "driver/screens.h"

#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "support/screen_run.h"
#include "util/text.h"

namespace vnt {
namespace {

using TestRun = test::ScreenRun;

// No window is open: text goes to the whole screen.
bool WholeScreenWindow(const Console& console) {
  return console.WindowLeft() == 1 && console.WindowTop() == 1 && console.WindowRight() == 80 &&
         console.WindowBottom() == 25;
}

TEST(ShowHelp, WritesItsLinesInOrderAndEndsWithCodeOne) {
  // The box characters are UTF-8 here, while the table itself holds the single byte 0xB3.
  // "/APPDESC" and "/RESTSCR" fill the 8-column word field, so their bar follows without a space.
  const std::vector<std::string> common = {
      "Valid command line switches are as follows and are placed in any",
      "order *AFTER* your config file name.",
      "You MUST use at least one command line switch.",
      "",
      "/REPORT │ Causes a report file to be generated or printed.                    │",
      "/PRINT  │ Causes a report file to be printed on PRN.                          │",
      "/REMOVE │ Causes the Expired file to be deleted, and the DIRxx Entry removed. │",
      "/MOVE   │ Causes the Expired file to be moved to your Off-Line Directory, and │",
      "        │ your DIRxx entry to contain the words \"OFF-LINE\" in the date field. │",
      "/TRUNC  │ Causes the Expired file to be set to Zero Bytes and the DIR entry   │",
      "        │ will have the word \"DELETED\" in the date Field.                     │",
      "/CONF   │ Only Conferences are processed, bypassing the Main Board.           │",
      "/NOCONF │ Processes ONLY the MAINBOARD files, and leaves your conferences.    │",
      "/APPDESC│ With /MOVE, adds the REASON text under each moved entry.            │",
      "/RESTSCR│ Causes the screen present before execution to be restored after run.│",
      "/TEST   │ Shows what would be done; changes nothing but the report file.      │",
      "/UNDO   │ Puts back the files and entries that the last run moved off-line.   │",
      "/? /HELP│ This screen.                                                        │",
  };
  std::vector<std::string> forgotten = {
      "You have forgotten to provide a Configuration file name on the ",
      "command line. Please retry.",
      "",
  };
  forgotten.insert(forgotten.end(), common.begin(), common.end());

  // ShowHelp adds the three opening lines only when run.args is empty; "/?" as an argument is
  // enough to leave them out.
  for (bool noArgument : {true, false}) {
    SCOPED_TRACE(noArgument ? "no argument" : "with an argument");
    TestRun t;
    if (!noArgument) t.run.args = {"/?"};
    EXPECT_EQ(t.Halts([&] { ShowHelp(t.run, 1); }), 1);
    EXPECT_EQ(t.display.lines, noArgument ? forgotten : common);
    EXPECT_GE(t.display.bells, 1);
  }
}

TEST(ShowHelp, SwitchTableIsSeventyNineCellsInLightGreen) {
  const std::vector<std::string>& table = HelpSwitchTable();
  // Bytes equal screen cells here because the table is in the console's one-byte character set.
  for (std::string_view line : table) EXPECT_EQ(line.size(), 79u) << line;
  // No switch's text is cut at the closing bar.
  for (const Switch& s : Switches()) {
    // The min turns npos into the text's length, so the last or only part of a help text is
    // measured too. The limit is 68 because a row of 79 spends 8 on the word, 2 on the bar and its
    // blank, and 1 on the closing bar.
    for (size_t begin = 0, end; begin < s.help.size(); begin = end + 1) {
      end = std::min(s.help.find('\n', begin), s.help.size());
      EXPECT_LE(end - begin, 68u) << s.word;
    }
  }
  TestRun t;
  t.run.args = {"/?"};
  t.Halts([&] { ShowHelp(t.run, 1); });
  // The last table line is on the row above the cursor.
  const int last = t.console.CursorY() - 1;
  EXPECT_EQ(t.ScreenText(1, last, 79), table.back());
  EXPECT_EQ(t.console.Screen().At(9, last).attr, 10);
  // Above the table come a blank row and then this line: with 14 table rows ending on row 18, the
  // table starts on row 5, the blank is row 4 and this is row 3.
  EXPECT_EQ(t.console.Screen().At(1, last - static_cast<int>(table.size()) - 1).attr,
            14);  // "You MUST ..."
}

TEST(ShowTitleScreen, LeavesItsBackgroundAndClosesItsWindow) {
  TestRun t;
  ShowTitleScreen(t.run);
  const ScreenBuffer& s = t.console.Screen();
  EXPECT_TRUE(WholeScreenWindow(t.console)) << "the window is closed";
  EXPECT_TRUE(t.console.CursorVisible());
  EXPECT_EQ(s.At(1, 1).ch, 0xDB);   // "█"
  EXPECT_EQ(s.At(79, 12).ch, 0xDB);
  EXPECT_EQ(s.At(2, 1).ch, 0xDF);   // "▀"
  EXPECT_EQ(s.At(1, 1).attr, 0x7F);  // white on light grey
  // The frame's right edge is column 79, so column 80 keeps the light grey that ClearScreen laid
  // down.
  EXPECT_EQ(s.At(80, 1).ch, ' ');
  EXPECT_EQ(s.At(80, 1).attr >> 4, 7);
  EXPECT_EQ(s.At(40, 12).ch, 0xB1);  // "▒", where the window stood
  // The high digit is the background and the low one the text colour: 11 on 1, as passed to
  // FillBox, gives 0x1B.
  EXPECT_EQ(s.At(40, 12).attr, 0x1B);
  EXPECT_EQ(s.At(75, 25).ch, ' ');
  EXPECT_EQ(s.At(75, 25).attr, 0x1F);
  EXPECT_EQ(t.ScreenText(3, 25, 14), "V.N.T. Ver 1.5");
  EXPECT_EQ(s.At(3, 25).attr, 0x1A);
}

TEST(ShowTitleScreen, KeysEndTheAnimationEarlyAndEscAborts) {
  struct Case {
    const char* name;
    std::deque<int> keys;
    int exitCode;    // -1: returns
    int keyChecks;   // one after every row coloured
  };
  // A pass colours the 8 rows from 4 to 11 and looks for a key after each. A plain key on the
  // first row still lets the other 7 be coloured, giving 8 checks; ESC stops at once, even in a
  // pass already marked as the last.
  const Case cases[] = {
      {"no key", {}, -1, 40 * 8},
      {"a key first", {'x'}, -1, 8},
      {"ESC first", {27}, 1, 1},
      {"a key, then ESC in the same pass", {'x', 27}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    t.display.keys = c.keys;
    EXPECT_EQ(t.Halts([&] { ShowTitleScreen(t.run); }), c.exitCode);
    EXPECT_EQ(t.display.keyChecks, c.keyChecks);
    EXPECT_TRUE(t.display.keys.empty());
    // On ESC, ShowTitleScreen never reaches its own CloseWindow and ShowCursor, so this also
    // covers the clean-up on the abort path.
    EXPECT_TRUE(WholeScreenWindow(t.console)) << "the window is closed";
    if (c.exitCode == 1) {
      // Centred between columns 2 and 78: 40 - 19 = 21; the blank Centre adds comes last.
      EXPECT_EQ(Cp437ToUtf8(t.ScreenText(21, 24, 39)), "[φ <ESC> Pressed...Program Aborted! φ] ");
      EXPECT_EQ(t.console.Screen().At(21, 24).attr, 0x8C);
      // The same abort line as ESC during a scan.
      EXPECT_EQ(t.display.lines.back(), "[φ <ESC> Pressed...Program Aborted! φ]");
      EXPECT_TRUE(t.console.CursorVisible());
    }
  }
}

TEST(ShowTitleScreen, WaitsOnlyWhenWatched) {
  TestRun headless;
  ShowTitleScreen(headless.run);
  EXPECT_EQ(headless.clock.totalSleptMs, 0);

  TestRun watched(/*interactive=*/true);
  ShowTitleScreen(watched.run);
  // 1500 ms before the key notice plus 320 row waits of 10 ms make 4700 ms, reached only because
  // no key shortens the animation.
  EXPECT_GE(watched.clock.totalSleptMs, 1500 + 40 * 8 * 10);
}

TEST(ShowStatusPanel, ShowsTheSettingsInTheRightBox) {
  struct Case {
    std::string configName, reportFile;
    std::string configShown, reportShown;
  };
  // A path with a drive is reduced to its file name, while a relative one keeps its directory. The
  // box has 35 columns inside and the label takes 20, which leaves 15 for the name:
  // "BOARDS/MAIN/CON".
  const Case cases[] = {
      {"c:\\pcb\\vnt\\vnt.cfg", "C:\\REPORTS\\EXPIRED.TXT", "VNT.CFG", "EXPIRED.TXT"},
      {"cfg\\vnt.cfg", "PRN", "CFG\\VNT.CFG", "PRN"},
      {"vnt.cfg", "", "VNT.CFG", ""},
      // Host paths longer than the box are cut at its frame.
      {"boards/main/config/nightly.cfg", "reports/expired-files.txt", "BOARDS/MAIN/CON",
       "REPORTS/EXPIRED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configName + " / " + c.reportFile);
    TestRun t;
    t.run.args = {c.configName, "/REPORT"};
    t.run.settings.reportFile = c.reportFile;
    t.run.settings.numDays = -5;
    ShowStatusPanel(t.run);
    // Padding to the full inner width also proves that the rest of the row is blank.
    EXPECT_EQ(t.ScreenText(42, 19, 35), PadRight("Required file age : -5 day(s)", 35));
    EXPECT_EQ(t.ScreenText(42, 20, 35), PadRight("Report File       : " + c.reportShown, 35));
    EXPECT_EQ(t.ScreenText(42, 21, 35), PadRight("Config File Name  : " + c.configShown, 35));
    const ScreenBuffer& s = t.console.Screen();
    EXPECT_EQ(s.At(42, 19).attr, 0x0E);
    EXPECT_EQ(s.At(3, 18).ch, 0xC9);   // "╔" of the left box
    EXPECT_EQ(s.At(77, 22).ch, 0xBC);  // "╝" of the right box
    EXPECT_EQ(s.At(77, 20).ch, 0xBA);  // "║" of the right box beside the names
    EXPECT_EQ(s.At(77, 21).ch, 0xBA);
    EXPECT_EQ(s.At(3, 18).attr, 0x09);
    EXPECT_EQ(s.At(20, 20).attr, 0x0E);  // the left box's blank interior
  }
}

TEST(ShowTitleBar, CentresTheBoardTitleOnRowOne) {
  TestRun t;
  t.run.settings.titleText = "Walnut Creek";
  ShowTitleBar(t.run);
  const std::string bar = Utf8ToCp437("[ φ Walnut Creek φ ]");  // 20 characters
  EXPECT_EQ(t.ScreenText(30, 1, 20), bar);                  // 1 + 79 / 2 - 10
  EXPECT_EQ(t.console.Screen().At(30, 1).attr, 0x4F);

  // A title too long for the bar is cut so that it stays on row 1 with both brackets.
  t.run.settings.titleText = std::string(100, 'T');
  // The brackets, symbols and blanks take 8 of the 79 cells, so 71 characters of the title remain.
  ShowTitleBar(t.run);
  EXPECT_EQ(t.ScreenText(1, 1, 79), Utf8ToCp437("[ φ " + std::string(71, 'T') + " φ ]"));
  // Rows 2 and 3 are both untouched, so text wrapped onto row 2 would make them differ.
  EXPECT_EQ(t.ScreenText(1, 2, 3), t.ScreenText(1, 3, 3));  // nothing spilled below
}

}  // namespace
}  // namespace vnt
