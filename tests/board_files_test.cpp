// PCBoard's files, the exclude file and the caller log, seen from the outside: a board
// tree written to a temporary directory, the built vnt run headless on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

// Builds a two-area board in a temporary directory, runs the program on it under a faked clock and
// checks exit codes, output lines, the caller log, the report and the screen dump. The fixture
// sets up the board in memory, tests adjust it, and Run writes it out before starting the program.
// A test that has to take a file away writes the board itself, deletes the file and calls
// RunWritten, because Run would write the board again. Without libfaketime the tests are skipped,
// since the expected dates and times are fixed.
const std::string kCompleted = "[ φ Program Completed Normally φ ]";

/// One caller-log entry as it stands in the file: 62 characters and CR LF.
std::string LogEntry(std::string text) {
  // Pads a short text and cuts a long one, so an entry is 64 bytes with its CR LF, and a row of 62
  // asterisks passes unchanged.
  text.resize(62, ' ');
  return text + "\r\n";
}

// Holds three entries aged 800, 3 and 10 days, of which only OLD.ZIP is expired. That is where the
// counts 1 and 3 in the closing log entries come from.
class BoardProgramTest : public ::testing::Test {
 protected:
  BoardProgramTest() : board(dir.path()) {
    // Must be the same day as FAKETIME in RunWritten, or the ages the program works out differ
    // from the daysOld values.
    board.today = {1991, 3, 7};
    Area& games = board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\GAMES", "Games");
    games.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one"});
    games.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 3, .description = "New one"});
    Area& utils = board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\UTILS", "Utilities");
    utils.Add({.name = "TOOL.ARC", .size = 10, .daysOld = 10, .description = "A tool"});
    board.config.reportFile = "C:\\REPORT.TXT";
  }

  /// Writes the board and runs vnt on it at 09:05:30 on 7 March 1991, the clock
  /// running on from there.
  ProgramResult Run(const std::vector<std::string>& switches) {
    board.Write();
    return RunWritten(switches);
  }
  ProgramResult RunWritten(const std::vector<std::string>& switches) {
    // The config file's path goes first, the switches after it.
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    // TZ is pinned so that the log shows 09:05 whatever the host's time zone.
    return RunVnt(args, dir.path(),
                  {{"VNT_DRIVE_C", dir.path().string()},
                   {"VNT_SCREEN_DUMP", (dir / "screen.dump").string()},
                   {"RETRY_COUNT", "1"},
                   {"TZ", "UTC"},
                   {"LD_PRELOAD", FakeTimeLibrary()},
                   {"FAKETIME", "@1991-03-07 09:05:30"}});
  }
  std::string File(const std::string& dosName) { return ReadFile(board.HostPath(dosName)); }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The board is written only by the test bodies, so a skipped test leaves no board files behind.
  void SetUp() override {
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  }

  // Declared before board, whose constructor takes this directory's path: members are built in the
  // order of declaration.
  TempDir dir;
  Board board;
  // The clock starts at 09:05:30 and runs on, so entries carry this minute during the first 30
  // seconds of a run.
  const std::string start = LogEntry("03-07-91 (09:05) V.N.T. Ver 1.5 Expired File Processing.");
};

TEST_F(BoardProgramTest, CallerLogGetsTheStartAndTheClosingEntries) {
  board.config.callerLog = true;
  board.callerLogSuffix = "1x";
  // An entry that is already there shows that the run appends to the log. With the suffix 1x the
  // log is CALLER1, and no plain CALLER may appear.
  board.extraFiles["C:\\PCB\\CALLER1"] = LogEntry("03-06-91 (22:10) A caller logged off");
  const ProgramResult r = Run({"/REPORT"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(File("C:\\PCB\\CALLER1"),
            LogEntry("03-06-91 (22:10) A caller logged off") + start +
                LogEntry("      (1) file(s) were EXPIRED and acted on.") +
                LogEntry("      3 Total files were processed.") +
                LogEntry("03-07-91 (09:05) V.N.T. Ver 1.5 Processing Completed") +
                LogEntry(std::string(62, '*')));
  EXPECT_FALSE(std::filesystem::exists(board.HostPath("C:\\PCB\\CALLER")));
  EXPECT_EQ(r.Lines().back(), kCompleted);

  const std::vector<std::string> screen = DumpText(dir / "screen.dump");
  ASSERT_EQ(screen.size(), 25u);
  // The text is 34 columns wide, so 22 + 34 + 24 blanks and text fill the 80 columns.
  EXPECT_EQ(screen[24], std::string(22, ' ') + kCompleted + std::string(24, ' '));
  // Attributes are two hex digits a cell, so offset 22 is column 11. The 57 cells reach column 67,
  // wider on both sides than the text in columns 22 to 55.
  EXPECT_EQ(DumpAttributes(dir / "screen.dump")[24].substr(22, 57 * 2),
            [] {
              std::string hex;
              for (int i = 0; i < 57; ++i) hex += "8C";
              return hex;
            }());
}

TEST_F(BoardProgramTest, WithoutCallerLogNoLogIsWritten) {
  const ProgramResult r = Run({"/REPORT"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_FALSE(std::filesystem::exists(board.HostPath("C:\\PCB\\CALLER")));
  EXPECT_EQ(r.Lines().back(), kCompleted);
}

TEST_F(BoardProgramTest, StopsBeforeTheEndLeaveOnlyTheStartEntry) {
  board.config.callerLog = true;
  board.mainAreas[1].writeListing = false;  // the second listing is missing: exit code 3
  const ProgramResult r = Run({"/REPORT"});
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_TRUE(Has(r.Lines(), "DOS ERROR: File not found C:\\PCB\\DIR2")) << r.out;
  EXPECT_FALSE(Has(r.Lines(), kCompleted));
  // The whole file is compared, so any closing entry after the start entry would fail this.
  EXPECT_EQ(File("C:\\PCB\\CALLER"), start);
}

TEST_F(BoardProgramTest, UnreadablePcboardFilesEndTheRun) {
  struct Case {
    const char* what;
    std::string Board::*missing;  // the file left out
    int exitCode;
    std::string line;
  };
  // The first two messages name the file. The third stands in a frame and names none.
  const std::vector<Case> cases = {
      {"PCBOARD.DAT", &Board::pcbDat, 1, "DOS ERROR: File not found C:\\PCB\\PCBOARD.DAT"},
      {"conference file", &Board::confFile, 2, "DOS ERROR: File not found C:\\PCB\\CNAMES"},
      {"DIR-list file: a run-time error", &Board::mainDirList, 2,
       "▒▒▒▒▒      DOS ERROR: File not found" + std::string(19, ' ') + "▒▒▒▒▒"},
  };
  board.config.callerLog = true;
  board.Write();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The member pointer picks the path out of the board, so a case follows the board's own file
    // names.
    const std::filesystem::path missing = board.HostPath(board.*c.missing);
    const std::string kept = ReadFile(missing);
    std::filesystem::remove(missing);
    const ProgramResult r = RunWritten({"/REPORT"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_TRUE(Has(r.Lines(), c.line)) << r.out;
    EXPECT_FALSE(Has(r.Lines(), kCompleted));
    // No log exists although CALLERLOG is on: these runs end before the start entry is written.
    EXPECT_FALSE(std::filesystem::exists(board.HostPath(board.callerLogFile)));
    // The board is written once for the whole loop, so the file has to be back before the next
    // case.
    WriteFile(missing, kept);
  }
}

TEST_F(BoardProgramTest, ExcludeFileNamesFilesAndAreas) {
  board.config.exclude = "C:\\VNT\\EXCLUDE.LST";
  // A line that starts with a semicolon is a comment. On the others the first word counts, without
  // regard to case or leading blanks.
  board.excludeLines = {"; kept whatever their age", "  old.zip ; the old one",
                        "C:\\FILES\\UTILS also ignored"};
  // At 2000 days this would be reported if its area were not skipped as a whole.
  board.mainAreas[1].Add({.name = "ANCIENT.ARC", .size = 5, .daysOld = 2000});
  const ProgramResult r = Run({"/REPORT"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Has(r.Lines(), "C:\\FILES\\UTILS <- Skipping, Found In Exclude List")) << r.out;
  const std::string report = File("C:\\REPORT.TXT");
  EXPECT_EQ(report.find("OLD.ZIP"), std::string::npos) << report;
  EXPECT_EQ(report.find("ANCIENT.ARC"), std::string::npos) << report;
}

TEST_F(BoardProgramTest, MissingExcludeFileIsReportedAndTheRunGoesOn) {
  board.config.exclude = "C:\\VNT\\NOSUCH.LST";
  board.Write();
  // Taken away after Write, so that the config still names a file that is not there.
  std::filesystem::remove(board.HostPath(board.config.exclude));
  const ProgramResult r = RunWritten({"/REPORT"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(Has(r.Lines(), "DOS ERROR: File not found C:\\VNT\\NOSUCH.LST")) << r.out;
  EXPECT_NE(File("C:\\REPORT.TXT").find("OLD.ZIP"), std::string::npos);
  EXPECT_EQ(r.Lines().back(), kCompleted);
}

}  // namespace
}  // namespace vnt::test
