// What the operator sees: vnt in an 80x25 terminal (tmux), the title screen, keys on it,
// and the progress window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace vnt::test {
namespace {

using std::chrono::seconds;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSmallBoard(dir.path());
    WriteFile(dir / "vnt.cfg", "PCB C:\\PCB\\PCBOARD.DAT\r\nNUMDAYS 365\r\nREPORTFILE rep.txt\r\n");
  }
  // The run's summary (two rows) and the prompt come up below the screen's 25 rows: in a
  // pane of 25 the top rows then scroll away, so tests of the last screen's rows run in a
  // pane three rows taller.
  std::unique_ptr<TmuxSession> Start(const std::string& args, const std::string& before = "",
                                     int rows = 25) {
    auto session = std::make_unique<TmuxSession>(
        before + VNT_BINARY + " " + args,
        // A UTF-8 locale and colours, whatever the test's own environment holds; a
        // test asks for another in `before`.
        TmuxSession::Env{{"VNT_DRIVE_C", dir.path().string()},
                         {"LC_ALL", "C.UTF-8"},
                         {"NO_COLOR", ""}},
        dir.path().string(), 80, rows);
    EXPECT_TRUE(session->Started());
    return session;
  }
  TempDir dir;
};

TEST_F(ScreenTest, TitleScreenThenAKeyShortensTheShowAndTheRunEnds) {
  auto vnt = Start("vnt.cfg /REPORT");
  ASSERT_TRUE(vnt->WaitForText("For PCBoard(tm)")) << vnt->CapturePane();
  const std::vector<std::string> title = vnt->CaptureLines();
  ASSERT_EQ(title.size(), 25u);
  EXPECT_EQ(title[0].substr(0, 3 * 3), "█▀▀");              // block border, top edge
  EXPECT_EQ(title[3].find("█▒▒▒"), 0u);                     // the pattern beside the window
  EXPECT_NE(title[3].find("Vantrel"), std::string::npos);    // window row 1
  EXPECT_NE(title[5].find("For PCBoard(tm)"), std::string::npos);
  EXPECT_EQ(title[24].find("█ V.N.T. Ver 1.5"), 0u);         // status line, from column 3
  EXPECT_NE(title[12].find("░░"), std::string::npos);        // the window's shadow

  // Without a key the show goes on for 40 passes of 8 rows at 10 ms, over 3 seconds
  // after the 1.5-second pause; a key makes the pass in progress the last one.
  const auto sent = std::chrono::steady_clock::now();
  vnt->SendKeys("x", true);
  ASSERT_TRUE(vnt->WaitForText("Program Completed Normally")) << vnt->CapturePane();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, seconds(3));
  EXPECT_EQ(vnt->WaitForExit(), 0);
}

TEST_F(ScreenTest, EscOnTheTitleScreenAbortsWithCodeOne) {
  auto vnt = Start("vnt.cfg /REPORT", "", 26);
  ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
  vnt->SendKeys("Escape");
  EXPECT_EQ(vnt->WaitForExit(), 1);
  ASSERT_TRUE(vnt->WaitForText("Program Aborted!")) << vnt->CapturePane();
  const std::vector<std::string> lines = vnt->CaptureLines();
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[23], std::string(20, ' ') + "[φ <ESC> Pressed...Program Aborted! φ]");
}

TEST_F(ScreenTest, ProgressWindowStaysWithTheMessageThatEndedTheRun) {
  WriteFile(dir / "vnt.cfg", "PCB C:\\PCB\\PCBOARD.DAT\r\nNUMDAY 365\r\n");
  auto vnt = Start("vnt.cfg /MOVE", "", 28);
  ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
  vnt->SendKeys("Enter");
  EXPECT_EQ(vnt->WaitForExit(), 1);
  ASSERT_TRUE(vnt->WaitForText("Please correct, and run again.")) << vnt->CapturePane();
  const std::vector<std::string> lines = vnt->CaptureLines();
  ASSERT_EQ(lines.size(), 28u);
  // Rows 3 to 15, columns 10 to 69, a two-column shadow to the right.
  EXPECT_NE(lines[2].find("█[ φ  Loading Configuration File  φ ]█"), std::string::npos);
  EXPECT_NE(lines[3].find("█ Loading Config File Commands......"), std::string::npos);
  EXPECT_NE(lines[4].find("█Invalid config keyword: NUMDAY 365"), std::string::npos);
  EXPECT_NE(lines[10].find("█Please correct, and run again."), std::string::npos);
  EXPECT_NE(lines[14].find("██████░░"), std::string::npos);
  EXPECT_NE(lines[15].find("░░░░░░"), std::string::npos);
}

TEST_F(ScreenTest, TitleBarProgressWindowAndStatusPanelDuringTheScan) {
  // The scan stops at this listing; a report run gets that far (a changing run would
  // find it missing before it draws the title bar).
  std::filesystem::remove(dir / "PCB/UPLOAD.DIR");
  auto vnt = Start("c:vnt.cfg /REPORT", "", 28);
  ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
  vnt->SendKeys("Enter");
  EXPECT_EQ(vnt->WaitForExit(), 3);
  ASSERT_TRUE(vnt->WaitForText("Config File Name")) << vnt->CapturePane();
  const std::vector<std::string> lines = vnt->CaptureLines();
  ASSERT_EQ(lines.size(), 28u);
  EXPECT_EQ(lines[0].find("[ φ Test Board φ ]"), 30u * 3);  // from column 31, after "█▀▀..."
  EXPECT_NE(lines[3].find("█DOS ERROR: File not found C:\\PCB\\UPLOAD.DIR"), std::string::npos);
  EXPECT_NE(lines[17].find("▒╔═══"), std::string::npos);
  const std::string rightBox = "║▒║";  // between the left and the right box
  EXPECT_NE(lines[18].find(rightBox + "Required file age : 365 day(s)     ║"), std::string::npos);
  EXPECT_NE(lines[19].find(rightBox + "Report File       : REP.TXT        ║"), std::string::npos);
  EXPECT_NE(lines[20].find(rightBox + "Config File Name  : VNT.CFG        ║"), std::string::npos);
  EXPECT_NE(lines[21].find("╝▒╚═══"), std::string::npos);
}

// NO_COLOR gives the same screen without colours; a locale that is not UTF-8 gets plain
// ASCII in place of the lines and blocks, each in its place.
TEST_F(ScreenTest, NoColorAndAnAsciiLocaleKeepTheLayout) {
  // The scan stops at this listing; a report run gets that far (a changing run would
  // find it missing before it draws the status panel).
  std::filesystem::remove(dir / "PCB/UPLOAD.DIR");
  struct Screen {
    std::vector<std::string> lines;
    std::string styled;
  };
  auto run = [&](const std::string& before) {
    auto vnt = Start("vnt.cfg /REPORT", before, 28);
    EXPECT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
    vnt->SendKeys("Enter");
    EXPECT_EQ(vnt->WaitForExit(), 3);
    EXPECT_TRUE(vnt->WaitForText("Config File Name")) << vnt->CapturePane();
    std::vector<std::string> lines = vnt->CaptureLines();
    lines.resize(25);  // the screen; the log's lines and the prompt follow
    std::vector<std::string> styled = vnt->CaptureLines(true);
    styled.resize(25);
    std::string joined;
    for (const std::string& line : styled) joined += line + "\n";
    return Screen{lines, joined};
  };
  const std::regex colour("\x1b\\[(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]");
  const Screen plain = run("");
  ASSERT_TRUE(std::regex_search(plain.styled, colour)) << "an ordinary run has colours";

  const Screen noColour = run("NO_COLOR=1 ");
  EXPECT_EQ(noColour.lines, plain.lines);
  EXPECT_FALSE(std::regex_search(noColour.styled, colour)) << noColour.styled;

  const Screen ascii = run("LC_ALL=C ");
  for (size_t row = 0; row < 25; ++row) {
    const std::string& line = ascii.lines[row];
    EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << line;
    // One character for each of the ordinary screen's, so every column is where it was.
    const std::string& wide = plain.lines[row];
    const auto characters = std::count_if(wide.begin(), wide.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_EQ(static_cast<long>(line.size()), characters) << line;
  }
  EXPECT_TRUE(ascii.lines[0].starts_with("#---")) << ascii.lines[0];
  EXPECT_EQ(ascii.lines[0].find("[ ? Test Board ? ]"), 30u);
  EXPECT_NE(ascii.lines[17].find(":+==="), std::string::npos) << ascii.lines[17];
  EXPECT_NE(ascii.lines[18].find("|:|Required file age : 365 day(s)     |"), std::string::npos)
      << ascii.lines[18];
}

// The help asked for by a switch is ordinary output, written below what the terminal
// showed; too few arguments clear the screen first.
TEST_F(ScreenTest, HelpByASwitchFollowsWhatTheTerminalShowed) {
  struct Case {
    const char* args;
    bool shellKept;
    const char* firstHelpLine;
  };
  const Case cases[] = {
      {"/?", true, "Valid command line switches are as follows and are placed in any"},
      {"vnt.cfg /remove /HELP", true,
       "Valid command line switches are as follows and are placed in any"},
      {"", false, "You have forgotten to provide a Configuration file name on the"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto vnt = Start(c.args, "echo shell before the run; ");
    EXPECT_EQ(vnt->WaitForExit(), 1);
    ASSERT_TRUE(vnt->WaitForText("/? /HELP│ This screen.")) << vnt->CapturePane();
    const std::vector<std::string> lines = vnt->CaptureLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0] == "shell before the run", c.shellKept) << vnt->CapturePane();
    EXPECT_EQ(lines[c.shellKept ? 1 : 0], c.firstHelpLine) << vnt->CapturePane();
  }
}

// However the run ends, the run's summary line and then the shell's prompt come up below
// the last screen, which scrolls up, and the prompt in the terminal's own colours:
// "PROMPT" stands for it.
TEST_F(ScreenTest, PromptComesBelowTheLastScreenInTheTerminalsColours) {
  WriteFile(dir / "bad.cfg", "PCB C:\\PCB\\PCBOARD.DAT\r\nNUMDAY 365\r\n");
  WriteFile(dir / "norep.cfg", "PCB C:\\PCB\\PCBOARD.DAT\r\n");
  struct Case {
    const char* args;
    const char* key;
    int exitCode;
    const char* lastRows;  // the screen's last row or two, now on the rows above the prompt
    bool summary;          // the run read its configuration, so its summary follows
  };
  const Case cases[] = {
      {"vnt.cfg /REPORT", "Enter", 0, "Program Completed Normally", true},
      {"bad.cfg /REPORT", "Enter", 1, "V.N.T. Ver 1.5 - expired file maintenance", true},
      {"norep.cfg /REPORT", "Enter", 103, "V.N.T. Ver 1.5 - expired file maintenance", true},
      {"vnt.cfg /REPORT", "Escape", 1, "<ESC> Pressed...Program Aborted!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + c.key);
    auto vnt = Start(std::string(c.args) + "; code=$?; printf PROMPT; exit $code");
    ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
    vnt->SendKeys(c.key);
    EXPECT_EQ(vnt->WaitForExit(), c.exitCode);
    ASSERT_TRUE(vnt->WaitForText("PROMPT")) << vnt->CapturePane();
    const std::vector<std::string> lines = vnt->CaptureLines();
    ASSERT_EQ(lines.size(), 25u) << vnt->CapturePane();
    EXPECT_EQ(lines[24], "PROMPT") << vnt->CapturePane();
    // The summary fills two rows of 80 columns.
    const int screenEnd = c.summary ? 22 : 24;
    if (c.summary) {
      EXPECT_TRUE(lines[22].starts_with("vnt: run ")) << vnt->CapturePane();
    }
    EXPECT_NE((lines[screenEnd - 2] + lines[screenEnd - 1]).find(c.lastRows), std::string::npos)
        << vnt->CapturePane();
    EXPECT_EQ(vnt->Cursor(), std::make_pair(7, 25));
    // Only the reset to the default colours may stand before it.
    std::string styled = vnt->CaptureLines(true).at(24);
    for (const std::string reset : {"\x1b[0m", "\x1b[39m", "\x1b[49m"}) {
      for (size_t at; (at = styled.find(reset)) != std::string::npos;) styled.erase(at, reset.size());
    }
    EXPECT_EQ(styled, "PROMPT");
  }
}

// The run-time error box stands across the screen, one row for each of its lines.
TEST_F(ScreenTest, RunTimeErrorBoxHasOneRowPerLine) {
  WriteFile(dir / "norep.cfg", "PCB C:\\PCB\\PCBOARD.DAT\r\n");
  auto vnt = Start("norep.cfg /REPORT");
  ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
  vnt->SendKeys("Enter");
  EXPECT_EQ(vnt->WaitForExit(), 103);
  const std::vector<std::string> lines = vnt->CaptureLines();
  const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("▒▒▒▒▒      Runtime error 103 at location ");
  });
  ASSERT_NE(row, lines.end()) << vnt->CapturePane();
  ASSERT_NE(row + 1, lines.end());
  ASSERT_NE(row, lines.begin());
  const std::string shade60 = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "▒";
    return s;
  }();
  EXPECT_TRUE(row[-1].starts_with(shade60)) << vnt->CapturePane();
  // The location (XXXX:XXXX) follows the call site, so only its place is checked.
  const std::string prefix = "▒▒▒▒▒      Runtime error 103 at location ";
  EXPECT_TRUE(row[0].starts_with(prefix)) << vnt->CapturePane();
  EXPECT_TRUE(row[0].substr(prefix.size() + 9).starts_with("     ▒▒▒▒▒")) << vnt->CapturePane();
  EXPECT_TRUE(row[1].starts_with("▒▒▒▒▒      I/O ERROR: File not open" + std::string(20, ' ') +
                                 "▒▒▒▒▒"))
      << vnt->CapturePane();
  EXPECT_TRUE(row[2].starts_with(shade60)) << vnt->CapturePane();
}

// A terminal that cannot place the cursor gets the plain lines of a headless run.
TEST_F(ScreenTest, DumbTerminalRunsHeadless) {
  auto vnt = Start("vnt.cfg /REPORT", "TERM=dumb ");
  EXPECT_EQ(vnt->WaitForExit(), 0);
  ASSERT_TRUE(vnt->WaitForText("[ φ Program Completed Normally φ ]")) << vnt->CapturePane();
  const std::vector<std::string> lines = vnt->CaptureLines();
  ASSERT_FALSE(lines.empty());
  // stderr's first line (two rows of 80 columns) comes before the transcript's.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("vnt: run started ")) << vnt->CapturePane();
  EXPECT_EQ(lines[2], " Loading Config File Commands......") << vnt->CapturePane();
  EXPECT_EQ(vnt->CapturePane().find("Vantrel"), std::string::npos);
}

// /RESTSCR works on the terminal's alternate screen: a normal end gives back the screen
// from before the run with the completion message under it, any other stop leaves its
// last screen in view.
TEST_F(ScreenTest, RestscrGivesTheOldScreenBackOnlyAtANormalEnd) {
  struct Case {
    const char* config;
    int exitCode;
    const char* shown;  // on the pane after the run
  };
  const Case cases[] = {
      {"vnt.cfg", 0, "shell before the run"},
      {"missing.cfg", 1, "Can't find file missing.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    auto vnt = Start(std::string(c.config) + " /RESTSCR /MOVE", "echo shell before the run; ");
    ASSERT_TRUE(vnt->WaitForText("Vantrel")) << vnt->CapturePane();
    vnt->SendKeys("Enter");
    EXPECT_EQ(vnt->WaitForExit(), c.exitCode);
    EXPECT_TRUE(vnt->WaitForText(c.shown)) << vnt->CapturePane();
    EXPECT_EQ(vnt->CapturePane().find("Vantrel"), std::string::npos);
    // The completion message follows the screen given back, as it stood on its last row.
    if (c.exitCode == 0) {
      EXPECT_TRUE(vnt->WaitForText("[ φ Program Completed Normally φ ]")) << vnt->CapturePane();
    }
  }
}

}  // namespace
}  // namespace vnt::test
