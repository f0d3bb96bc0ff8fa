// The program from the outside: command line, configuration file, exit codes, the lines a
// headless run prints and the screen it leaves (VNT_SCREEN_DUMP).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

// The last line of the help as printed. The dumped screen row carries one more trailing blank, so
// the screen check compares with this text plus a space.
const std::string kHelpLast =
    "/? /HELP│ This screen.                                                        │";

// Each test gets its own fixture and so an empty directory, which serves both as the program's
// working directory and as its drive C:. That is why "rep.txt" and "C:\\PCB\\PCBOARD.DAT" in a
// configuration end up side by side under dir. Cases looped over inside one test share that
// directory, so a loop must delete whatever an earlier case could have left before it checks that
// a file is absent.
class ProgramTest : public ::testing::Test {
 protected:
  /// Runs vnt in the test's directory; extra entries go on top of the usual environment.
  ProgramResult Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = {
        {"VNT_DRIVE_C", dir.path().string()},
        {"VNT_SCREEN_DUMP", (dir / "screen.dump").string()},
        {"VNT_PRINTER", "cat > " + (dir / "printed.txt").string()},
        {"RETRY_COUNT", "1"}};
    // Assignment rather than insert, so that a test can replace one of the defaults above, as the
    // unmapped drive test does with VNT_DRIVE_C.
    for (const auto& [name, value] : extra) env[name] = value;
    return RunVnt(args, dir.path(), env);
  }
  // Reads the dump that the last Run left, so it has meaning only after a run that got as far as
  // writing one; --version does not.
  std::vector<std::string> Screen() { return DumpText(dir / "screen.dump"); }
  // One string per screen row with two hex digits for each cell, so the cell in column n (from 1)
  // starts at offset (n - 1) * 2.
  std::vector<std::string> Attributes() { return DumpAttributes(dir / "screen.dump"); }
  // The text goes out with the line ends the caller gives it, which lets tests mix CR LF and LF.
  void Config(const std::string& text) { WriteFile(dir / "vnt.cfg", text); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir / name); }

  // Matches whole lines, not parts: a line with extra text or trailing blanks does not count.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  TempDir dir;
};

TEST_F(ProgramTest, CommandLinesThatShowTheHelp) {
  // The file exists in every case, so exit code 1 cannot come from a missing configuration.
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\n");
  // Stops short of the remaining counts, but still pins that nothing had been read when the help
  // ended the run.
  const std::string stopped = "vnt: run stopped, exit code 1: 0 entries read, ";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> before;  // the lines before the help, or the missing name's
    std::string err;                  // stderr, up to the counts of its summary
  };
  // The slash forms of help end with 1 and --help with 0, in either letter case and at any
  // position. Help also wins over /remove with /move, which would otherwise be refused as a
  // conflict.
  const Case cases[] = {
      {{}, 1, {"You have forgotten to provide a Configuration file name on the ",
               "command line. Please retry.", ""}, ""},
      {{"/?"}, 1, {}, ""},
      {{"vnt.cfg"}, 1, {}, ""},
      {{"vnt.cfg", "/HELP"}, 1, {}, ""},
      {{"vnt.cfg", "/remove", "/help", "/move"}, 1, {}, ""},  // before the switches conflict
      {{"/Help", "vnt.cfg"}, 1, {}, ""},
      {{"--help"}, 0, {}, ""},
      {{"vnt.cfg", "/remove", "--HELP"}, 0, {}, ""},
      // No switch at all: each word is named, on stderr too, before the help.
      {{"vnt.cfg", "/REPROT", "--quiet"}, 1,
       {"Unknown switch ignored: /REPROT", "Unknown switch ignored: --quiet"},
       "vnt: Unknown switch ignored: /REPROT\nvnt: Unknown switch ignored: --quiet\n" + stopped},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE("arguments: " + shown);
    const ProgramResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    const std::vector<std::string> lines = r.Lines();
    // Must be an ASSERT, since the slice and the index below would run past the end of a shorter
    // output. The help itself is 18 lines, so the first case, with three lines before it, expects
    // 21.
    ASSERT_EQ(lines.size(), c.before.size() + 18) << r.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.before.size()), c.before);
    EXPECT_EQ(lines[c.before.size()], "Valid command line switches are as follows and are placed in any");
    EXPECT_EQ(lines.back(), kHelpLast);
    // Compares only a prefix, because the summary goes on with counts. An empty expectation
    // matches anything here; the next check is what demands a silent stderr for it.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.err.empty(), c.err.empty()) << r.err;
    // The help is all the screen shows: no title screen was drawn.
    const std::vector<std::string> screen = Screen();
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), kHelpLast + " "), 1);
  }
}

TEST_F(ProgramTest, SwitchesThatChangeFilesInDifferentWaysAreRefusedBeforeAnythingIsRead) {
  WriteSmallBoard(dir.path());
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\nREPORTFILE rep.txt\r\nCALLERLOG\r\n");
  // The refusal names only the switches that clash, in the fixed order /MOVE, /REMOVE, /TRUNC and
  // in capitals, however they were typed. /REPORT and /TEST take no part in a conflict and are
  // left out.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"vnt.cfg", "/remove", "/MOVE"}, "Conflicting switches: /MOVE /REMOVE"},
      {{"vnt.cfg", "/TRUNC", "/REPORT", "/Move"}, "Conflicting switches: /MOVE /TRUNC"},
      {{"vnt.cfg", "/TEST", "/TRUNC", "/MOVE", "/REMOVE"}, "Conflicting switches: /MOVE /REMOVE /TRUNC"},
  };
  for (const auto& [args, refusal] : cases) {
    SCOPED_TRACE(refusal);
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    // The refusal is the only line: not even the message about loading the configuration comes
    // before it.
    EXPECT_EQ(r.Lines(), std::vector<std::string>{refusal});
    // The 6 is the five characters of "vnt: " plus the newline.
    EXPECT_EQ(r.err.substr(0, refusal.size() + 6), "vnt: " + refusal + "\n");
    EXPECT_EQ(Screen().front().substr(0, refusal.size()), refusal);
    // The configuration asks for both a report and a caller log, so their absence shows that the
    // run stopped before opening either.
    EXPECT_FALSE(Exists("rep.txt"));
    EXPECT_FALSE(Exists("PCB/CALLER"));
  }
}

TEST_F(ProgramTest, AnUnknownSwitchBesideAKnownOneIsNamedAndTheRunGoesOn) {
  WriteSmallBoard(dir.path());
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\nREPORTFILE rep.txt\r\n");
  const ProgramResult r = Run({"vnt.cfg", "/BOGUS", "/REPORT"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> lines = r.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Unknown switch ignored: /BOGUS");
  EXPECT_NE(r.err.find("vnt: Unknown switch ignored: /BOGUS\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("vnt: run completed, exit code 0"), std::string::npos) << r.err;
  // Shows that the known switch still took effect.
  EXPECT_TRUE(Exists("rep.txt"));
}

TEST_F(ProgramTest, MissingConfigurationFileEndsWithCodeOne) {
  const ProgramResult r = Run({"missing.cfg", "/REPORT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{" Loading Config File Commands......",
                                                 "Can't find file missing.cfg"}));
  const std::vector<std::string> screen = Screen();
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_NE(screen[2].find("[ φ  Loading Configuration File  φ ]"), std::string::npos);
  EXPECT_NE(screen[4].find("█Can't find file missing.cfg"), std::string::npos);
  // Column 11 is index 10, and at two digits a cell it starts at offset 20.
  EXPECT_EQ(Attributes()[4].substr(20, 2), "8C");  // blinking light red from column 11
}

TEST_F(ProgramTest, InvalidKeywordsEndWithCodeOne) {
  struct Case {
    std::string config, firstLine;
  };
  // The refused line is echoed after parsing: the keyword in capitals, the comment cut off, the
  // blanks between keyword and value reduced to one, and the value in its own case. In the tab
  // case the value is empty, which leaves the blank at the end.
  const Case cases[] = {
      {"PCB C:\\PCB\\PCBOARD.DAT\r\nnumday 30 ; typo\r\n", "Invalid config keyword: NUMDAY 30"},
      {"NUMDAYS 30\r\ncallerlog\r\nREPORT  rep.txt\r\n", "Invalid config keyword: REPORT rep.txt"},
      // A tab does not part a keyword from its value: the whole text is the keyword.
      {"NUMDAYS\t30\r\n", "Invalid config keyword: NUMDAYS○30 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    Config(c.config);
    const ProgramResult r = Run({"vnt.cfg", "/REPORT"});
    EXPECT_EQ(r.exitCode, 1);
    // The complete output, so a keyword added to the program's list has to be added here as well.
    const std::vector<std::string> expected = {
        " Loading Config File Commands......",
        c.firstLine,
        "",
        "Each Config line must start with one of these Keywords: ",
        "PCB, CALLERLOG, NUMDAYS, DLFILE, CONFS, BAKS, PIPE,",
        "REPORTFILE, REASON, EXCLUDE, OFFLINE_DIR, PRINT, RECORD,",
        "AREADAYS, KEEPFREE, MINDAYS.",
        "Please correct, and run again.",
    };
    EXPECT_EQ(r.Lines(), expected);
  }
}

TEST_F(ProgramTest, ARefusedConfigurationLineIsNamedByFileAndLineOnStderr) {
  WriteSmallBoard(dir.path());
  struct Case {
    std::string config;
    std::string refusal;  // the screen's line, as before
    int line;
  };
  const Case cases[] = {
      {"PCB C:\\PCB\\PCBOARD.DAT\r\n\r\n; the conferences\r\nCONF SUPPORT\r\n",
       "Invalid config keyword: CONF SUPPORT", 4},
      {"BAKS maybe\n", "Invalid BAKS value: maybe", 1},
      // A line cut at 100 characters is still one line; LF alone ends a line too.
      {"REASON " + std::string(150, 'x') + "\nNUMDAYS 99999\r\n", "Invalid NUMDAYS value: 99999", 2},
      // A keyword that takes a value and is given none.
      {"NUMDAYS 30\r\nREPORTFILE\r\n", "Invalid REPORTFILE value: ", 2},
      {"DLFILE   ; the uploads\r\n", "Invalid DLFILE value: ", 1},
      {"CONFS\r\n", "Invalid CONFS value: ", 1},
      {"PCB\r\n", "Invalid PCB value: ", 1},
      {"EXCLUDE\r\n", "Invalid EXCLUDE value: ", 1},
      {"CALLERLOG\r\nPRINT\r\nOFFLINE_DIR\r\n", "Invalid OFFLINE_DIR value: ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // The extra first line would open a report if the configuration were accepted. It also moves
    // each case down by one line, hence the c.line + 1 below.
    Config("REPORTFILE rep.txt\r\n" + c.config);
    const ProgramResult r = Run({"vnt.cfg", "/REPORT", "/MOVE"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = r.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.refusal);
    std::string logged = c.refusal;
    // The screen keeps the blank after "value:" when no value was given, while the stderr line
    // ends without it.
    logged.erase(logged.find_last_not_of(' ') + 1);
    // For the first case this is "vnt: vnt.cfg:5: Invalid config keyword: CONF SUPPORT".
    EXPECT_EQ(SplitLines(r.err).front(),
              "vnt: vnt.cfg:" + std::to_string(c.line + 1) + ": " + logged);
    EXPECT_FALSE(Exists("rep.txt"));
  }
}

TEST_F(ProgramTest, BaksOtherThanYesOrNoStopsBeforeAnythingIsTouched) {
  // The bad line stands between two good ones, so the report name is already known when the
  // refusal comes, and still no report may be opened.
  Config("REPORTFILE rep.txt\r\nBAKS maybe\r\nPCB C:\\PCB\\PCBOARD.DAT\r\n");
  WriteSmallBoard(dir.path());
  const ProgramResult r = Run({"vnt.cfg", "/REPORT", "/REMOVE"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.Lines(), "Invalid BAKS value: maybe")) << r.out;
  EXPECT_FALSE(Exists("rep.txt"));
}

TEST_F(ProgramTest, NumbersWithoutDigitsOrPastTheFieldStopBeforeAnythingIsTouched) {
  // 40000 and 70000 consist of digits only, so they are refused for their size and not their form.
  // A value that is only a comment counts as none.
  const struct {
    const char* line;
    const char* refusal;
  } cases[] = {
      {"NUMDAYS abc", "Invalid NUMDAYS value: abc"},
      {"NUMDAYS", "Invalid NUMDAYS value: "},
      {"NUMDAYS ; a year", "Invalid NUMDAYS value: "},
      {"NUMDAYS 40000", "Invalid NUMDAYS value: 40000"},
      {"PIPE none", "Invalid PIPE value: none"},
      {"PIPE 70000", "Invalid PIPE value: 70000"},
  };
  WriteSmallBoard(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Apart from the line under test the setup is complete: with a good line there, /REPORT would
    // create rep.txt.
    Config(std::string("REPORTFILE rep.txt\r\n") + c.line + "\r\nPCB C:\\PCB\\PCBOARD.DAT\r\n");
    const ProgramResult r = Run({"vnt.cfg", "/REPORT", "/REMOVE"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.Lines(), c.refusal)) << r.out;
    EXPECT_FALSE(Exists("rep.txt"));
  }
}

TEST_F(ProgramTest, ReportSwitchesAndThePrintKeyword) {
  WriteSmallBoard(dir.path());
  enum Where { kNowhere, kFile, kPrinter };
  struct Case {
    std::vector<std::string> args;
    std::string printLine;  // the PRINT keyword, or nothing
    Where report;
  };
  // PRINT only redirects a report that a switch has asked for, whereas /print both asks for one
  // and sends it to the printer. /REP is not accepted as short for /REPORT; /CONF beside it keeps
  // the run from ending in the help.
  const Case cases[] = {
      {{"vnt.cfg", "/report"}, "", kFile},
      {{"vnt.cfg", "/rEpOrT"}, "", kFile},
      {{"vnt.cfg", "/REP", "/CONF"}, "", kNowhere},
      {{"vnt.cfg", "/MOVE"}, "PRINT\r\n", kNowhere},  // the keyword alone opens no report
      {{"vnt.cfg", "/REPORT"}, "print ; to the printer\r\n", kPrinter},
      {{"vnt.cfg", "/print"}, "", kPrinter},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE("arguments: " + shown + " keyword: " + c.printLine);
    // All cases share one directory, so a report left by an earlier case would pass for one made
    // by this run.
    std::filesystem::remove(dir / "rep.txt");
    std::filesystem::remove(dir / "printed.txt");
    Config("PCB C:\\PCB\\PCBOARD.DAT\r\nREPORTFILE rep.txt\r\n" + c.printLine);
    const ProgramResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Exists("rep.txt"), c.report == kFile);
    EXPECT_EQ(Exists("printed.txt"), c.report == kPrinter);
    EXPECT_FALSE(Exists("PRN"));  // the printer is a device, never a file
    // When no report is expected this looks at printed.txt, and the heading must not be found
    // there.
    const std::string report = ReadFile(dir / (c.report == kFile ? "rep.txt" : "printed.txt"));
    EXPECT_EQ(report.find("V.N.T. Ver 1.5") != std::string::npos, c.report != kNowhere);
  }
}

TEST_F(ProgramTest, ARunThroughTheBoardEndsWithCodeZero) {
  WriteSmallBoard(dir.path());
  const std::string completed = "[ φ Program Completed Normally φ ]";
  // /conf with /noconf is no conflict: the run completes. Only the first list needs its type
  // spelled out; the others take it from there.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"vnt.cfg", "/MOVE"},
                                               {"vnt.cfg", "/conf", "/noconf"},
                                               {"vnt.cfg", "/RESTSCR", "/NOCONF"}}) {
    SCOPED_TRACE(args[1]);
    // Starts the log afresh, so the size check below counts the entries of this run alone.
    std::filesystem::remove(dir / "PCB/CALLER");
    Config("PCB C:\\PCB\\PCBOARD.DAT\r\nCALLERLOG\r\n");
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Has(r.Lines(), completed)) << r.out;
    const std::vector<std::string> screen = Screen();
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_NE(screen[24].find(completed), std::string::npos);
    // The start entry and the four closing ones, 62 characters and CR LF each.
    EXPECT_EQ(ReadFile(dir / "PCB/CALLER").size(), 5u * 64u);
  }
}

TEST_F(ProgramTest, VersionIsPrintedAndEndsWithCodeZero) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"vnt.cfg", "/MOVE", "--version"}}) {
    // No vnt.cfg was written in this test, so a result of 0 also shows that --version is answered
    // before the configuration file is looked for.
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "V.N.T. Ver 1.5\n");
    EXPECT_FALSE(Exists("screen.dump"));  // nothing else ran
  }
}

// Words that are no switch are still ignored, but each is named once, in the order given,
// so that a typo in a crontab is seen in the mail.
TEST_F(ProgramTest, EachUnknownSwitchGetsOneLineAndTheRunGoesOn) {
  WriteSmallBoard(dir.path());
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\n");
  // /move is the one known switch and keeps the run going. /REMOV is given twice to show that
  // repeats are not merged.
  const ProgramResult r = Run({"vnt.cfg", "/REMOV", "/move", "extra", "/REMOV"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> lines = r.Lines();
  // Four lines are sliced off below, and a run that goes on must print at least one more.
  ASSERT_GE(lines.size(), 5u) << r.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{" Loading Config File Commands......",
                                      "Unknown switch ignored: /REMOV",
                                      "Unknown switch ignored: extra",
                                      "Unknown switch ignored: /REMOV"}));
  // Counts over the whole output, so a warning repeated later in the run would be caught too.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("Unknown switch"); }),
            3);
  EXPECT_TRUE(Has(lines, "[ φ Program Completed Normally φ ]")) << r.out;
}

// A drive no VNT_DRIVE_X maps is named once, at its first failure, with the variable to set.
TEST_F(ProgramTest, UnmappedDriveNamesItsVariableOnce) {
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\nDLFILE D:\\FILES\r\nDLFILE D:\\MORE\r\n"
         "REPORTFILE C:\\VNT.RPT\r\n");
  // The extra entry replaces the fixture's mapping of C:, and D: never had one. The preloaded
  // libfaketime runs the program's clock a hundred times faster, which shortens its timed pauses.
  const ProgramResult r = Run({"vnt.cfg", "/REPORT"},
                              {{"VNT_DRIVE_C", ""}, {"LD_PRELOAD", FakeTimeLibrary()},
                               {"FAKETIME", "+0 x100"}});
  EXPECT_EQ(r.exitCode, 103) << r.out;
  const std::vector<std::string> lines = r.Lines();
  // Index of the first line equal to the given one, or the number of lines if there is none; the
  // two counts below make sure both drive lines are present before their order is compared.
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::string driveD =
      " Drive D: is not mapped: set VNT_DRIVE_D to the directory that stands for it";
  const std::string driveC =
      " Drive C: is not mapped: set VNT_DRIVE_C to the directory that stands for it";
  const std::string creat = " DOS error [DIR NOT FOUND] on file [C:\\VNT.RPT] during [CREAT]";
  // Two DLFILE lines name D:, yet the hint may appear only once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), driveD), 1) << r.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), driveC), 1) << r.out;
  // The hint comes directly before the error it explains.
  EXPECT_EQ(at(driveC) + 1, at(creat)) << r.out;
  EXPECT_LT(at(driveD), at(driveC)) << r.out;
}

TEST_F(ProgramTest, ReportWithoutAFileNameIsARunTimeError) {
  WriteSmallBoard(dir.path());
  // There is deliberately no REPORTFILE. CALLERLOG is on so that a missing log file at the end
  // means something.
  Config("PCB C:\\PCB\\PCBOARD.DAT\r\nCALLERLOG\r\n");
  const ProgramResult r = Run({"vnt.cfg", "/REPORT"});
  EXPECT_EQ(r.exitCode, 103);
  const std::string out = r.out;
  // The text ends before the location itself, which is not pinned here.
  EXPECT_NE(out.find("Runtime error 103 at location "), std::string::npos) << out;
  EXPECT_NE(out.find("▒▒▒▒▒      I/O ERROR: File not open"), std::string::npos) << out;
  // It stopped before the board files were read: no caller-log entry.
  EXPECT_FALSE(Exists("PCB/CALLER"));
}

}  // namespace
}  // namespace vnt::test
