/*
 * Checks how the command line's words become run options, and when reading them ends the run. The
 * first test calls ReadSwitches alone and compares its whole result, flattened to one string by
 * Flags, with a table. The other two call ReadCommandLine on a simulated screen: one expects the
 * run to halt with help showing, the other expects it to go on silently with the screen saved.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "support/screen_run.h"

namespace vnt {
namespace {

// Words come out in the fixed order of the calls below, not in the order typed, with unknown words
// ("?") and conflicting ones ("!") last. So /MOVE before /Remove still gives "remove move !/MOVE
// !/REMOVE".
std::string Flags(const SwitchReading& r) {
  const RunOptions& o = r.options;
  std::string s;
  auto flag = [&](bool on, const char* name) {
    if (on) s += std::string(s.empty() ? "" : " ") + name;
  };
  flag(o.report, "report");
  flag(o.print, "print");
  flag(o.remove, "remove");
  flag(o.move, "move");
  flag(o.trunc, "trunc");
  flag(o.conf, "conf");
  flag(o.noConf, "noConf");
  flag(o.appDesc, "appDesc");
  flag(o.restScr, "restScr");
  flag(o.test, "test");
  flag(o.undo, "undo");
  flag(r.helpAsked, r.longHelp ? "LONGHELP" : "HELP");
  flag(r.versionAsked, "VERSION");
  // Inverted: the word appears when no switch followed the file name. A request for help does not
  // count as one, so "vnt.cfg /help" gives "HELP NOSWITCH".
  flag(!r.anySwitch, "NOSWITCH");
  for (const std::string& word : r.unknown) s += " ?" + word;
  for (std::string_view word : r.conflicting) s += " !" + std::string(word);
  return s;
}

TEST(ReadSwitches, SetsFlagsFromWholeUpperCasedArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string flags;
  };
  const Case cases[] = {
      {{"vnt.cfg"}, "NOSWITCH"},
      {{"vnt.cfg", "/report"}, "report"},
      {{"vnt.cfg", "/Print"}, "report print"},
      {{"vnt.cfg", "/REP"}, "NOSWITCH ?/REP"},
      {{"vnt.cfg", "/REPORTS", "REPORT", "/ REPORT"}, "NOSWITCH ?/REPORTS ?REPORT ?/ REPORT"},
      {{"vnt.cfg", "/REPROT", "/test"}, "test ?/REPROT"},
      {{"vnt.cfg", "/conf", "/noconf", "/appdesc", "/restscr"}, "conf noConf appDesc restScr"},
      {{"/MOVE"}, "move NOSWITCH"},  // the configuration file name is matched too
      {{"/MOVE", "/Remove"}, "remove move !/MOVE !/REMOVE"},
      // Two or three ways of changing files, named in one order however they are typed.
      {{"vnt.cfg", "/trunc", "/MOVE", "/remove"}, "remove move trunc !/MOVE !/REMOVE !/TRUNC"},
      {{"vnt.cfg", "/TRUNC", "/REMOVE", "/TRUNC"}, "remove trunc !/REMOVE !/TRUNC"},
      // An undo shows what it would do under /TEST, and changes files in a way of its own.
      {{"vnt.cfg", "/undo", "/test"}, "test undo"},
      {{"vnt.cfg", "/UNDO", "/MOVE"}, "move undo !/MOVE !/UNDO"},
      {{"vnt.cfg", "/report", "/HELP", "/move"}, "report HELP"},
      {{"vnt.cfg", "/restscr", "/?", "/remove"}, "restScr HELP"},
      {{"/?"}, "HELP NOSWITCH"},
      {{"vnt.cfg", "/help"}, "HELP NOSWITCH"},
      {{"vnt.cfg", "--help", "/move"}, "LONGHELP NOSWITCH"},
      {{"vnt.cfg", "/move", "--Version", "/x"}, "move VERSION"},
      {{"--version"}, "VERSION NOSWITCH"},
      {{"vnt.cfg", "/remov", "/print"}, "report print ?/remov"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Flags(ReadSwitches(c.args)), c.flags) << "arguments: " << shown;
  }
}

TEST(ReadCommandLine, HelpTooFewArgumentsOrNoSwitchEndTheRun) {
  struct Case {
    std::vector<std::string> args;
    int code;
    bool cleared;         // the screen was cleared before the help
    bool forgottenLines;  // the two lines about the missing configuration file name
    bool saved;           // the screen was saved for /RESTSCR
  };
  // Help that was asked for leaves the screen as it was; help for a faulty command line clears it
  // first. In the last row /restscr stands in the file name's place, yet its option still saves
  // the screen.
  const Case cases[] = {
      {{}, 1, true, true, false},
      {{"vnt.cfg"}, 1, true, false, false},
      {{"vnt.cfg", "/bogus"}, 1, true, false, false},
      {{"/?"}, 1, false, false, false},
      {{"--help"}, 0, false, false, false},
      {{"vnt.cfg", "/restscr", "/HELP"}, 1, false, false, false},
      {{"/restscr"}, 1, true, false, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE("arguments: " + shown);
    test::ScreenRun t;
    t.run.args = c.args;
    t.console.FastWrite(1, 1, "before", 7, 0);
    // Row 2, so that help written at the cursor leaves the marker in row 1 intact.
    t.console.MoveCursor(1, 2);
    const int code = t.Halts([&] { ReadCommandLine(t.run); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(t.ScreenText(1, 1, 6) != "before", c.cleared);
    // Fatal on failure, because front() below needs at least one line.
    ASSERT_FALSE(t.display.lines.empty());
    EXPECT_EQ(t.display.lines.front().starts_with("You have forgotten"), c.forgottenLines);
    // The marker's first letter is in the saved copy only if the save came before the clearing.
    EXPECT_EQ(t.run.savedScreen.cells.At(1, 1).ch == 'b', c.saved);
  }
}

// With a file name and a switch after it ReadCommandLine returns, having printed nothing.
TEST(ReadCommandLine, SavesTheScreenForRestscrAndGoesOn) {
  test::ScreenRun t;
  t.run.args = {"vnt.cfg", "/RESTSCR", "/move"};
  t.console.FastWrite(5, 7, "shell", 7, 0);
  ReadCommandLine(t.run);
  EXPECT_TRUE(t.run.options.restScr);
  EXPECT_TRUE(t.run.options.move);
  EXPECT_EQ(t.run.savedScreen.cells.At(5, 7).ch, 's');
  EXPECT_TRUE(t.display.lines.empty());
}

}  // namespace
}  // namespace vnt
