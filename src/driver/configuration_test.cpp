/*
 * Exercises the reading of the configuration file, from splitting one line up to a whole load. The
 * first two tests call the pure helpers; the rest put a file into a simulated file system, run
 * LoadConfiguration under Halts, and look at the settings, the printed lines and the screen cells.
 * Halts turns the end of a run into an exit code, so refusals can be checked like ordinary
 * results. Tests that loop over cases build a new TestRun for each, since settings, printed lines
 * and files would otherwise carry over from one case to the next.
 */
#include "driver/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/screen_run.h"

namespace vnt {
namespace {

using TestRun = test::ScreenRun;

// The line is cut to 100 characters, then at the ";", then trimmed and split at the first blank. "
// NumDays    365   ; one year" becomes "NumDays    365", and the blanks left before 365 go when
// the value itself is trimmed.
TEST(SplitConfigLine, KeywordUpperCasedValueAsWritten) {
  struct Case {
    std::string line, keyword, value;
  };
  const Case cases[] = {
      {"pcb c:\\pcb\\PCBOARD.DAT", "PCB", "c:\\pcb\\PCBOARD.DAT"},
      {"   NumDays    365   ; one year", "NUMDAYS", "365"},
      {"REASON  Moved  off-line ", "REASON", "Moved  off-line"},
      {"CALLERLOG", "CALLERLOG", ""},
      {"print ;", "PRINT", ""},
      {"; only a comment", "", ""},
      {"      ", "", ""},
      {"", "", ""},
      {"NUMDAYS\t30", "NUMDAYS\t30", ""},      // a tab is no separator
      {"\tPCB x", "\tPCB", "x"},               // and is not trimmed
      {"confs Games;Fun", "CONFS", "Games"},
      {"reason \xE9t\xE9", "REASON", "\xE9t\xE9"},
      // Only the first 100 characters count: the ";" at 101 is not seen.
      {"REASON " + std::string(93, 'x') + ";", "REASON", std::string(93, 'x')},
      {"REASON " + std::string(200, 'y'), "REASON", std::string(93, 'y')},
  };
  for (const Case& c : cases) {
    const ConfigLine got = SplitConfigLine(c.line);
    EXPECT_EQ(got.keyword, c.keyword) << "line: [" << c.line << "]";
    EXPECT_EQ(got.value, c.value) << "line: [" << c.line << "]";
  }
}

// One backslash is dropped, not all of them: a path ending in two keeps one, and the pattern's own
// follows it. An empty path gives the pattern of the root directory.
TEST(DownloadSearchPattern, DropsOneTrailingBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\FILES\\GAMES", "C:\\FILES\\GAMES\\*.*"},
      {"C:\\FILES\\GAMES\\", "C:\\FILES\\GAMES\\*.*"},
      {"C:\\FILES\\\\", "C:\\FILES\\\\*.*"},
      {"", "\\*.*"},
  };
  for (const auto& [path, pattern] : cases) EXPECT_EQ(DownloadSearchPattern(path), pattern) << path;
}

// Holds one simulated run, which googletest builds anew for each TEST_F, so nothing loaded in one
// test is seen by the next.
class LoadConfigurationTest : public ::testing::Test {
 protected:
  // Loads a configuration file holding text; gives the exit code (-1 when it returned).
  int Load(const std::string& text, const std::vector<std::string>& args = {"C:\\VNT.CFG", "/X"}) {
    t.fs.AddFile(args.front().substr(0, 40), text);  // the name is cut to 40 when stored
    t.run.args = args;
    return t.Halts([&] { LoadConfiguration(t.run); });
  }
  // The text of interior line n of the progress window (columns 11 to 68).
  std::string WindowLine(int n) {
    std::string line = t.ScreenText(11, 3 + n, 58);
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is erased
    // and the result is empty.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  TestRun t;
};

TEST_F(LoadConfigurationTest, EveryKeywordSetsItsField) {
  // The list has to exist: LoadConfiguration loads it once the file is read, and a run without it
  // would stop instead of returning -1.
  t.fs.AddFile("C:\\VNT\\EXCLUDE.LST", "");
  const int code = Load(
      "; vnt settings\r\n"
      "pcb c:\\pcb\\first.dat\r\n"
      "PCB c:\\pcb\\pcboard.dat   ; the second one wins\r\n"
      "CALLERLOG anything\r\n"
      "NUMDAYS 365\r\n"
      "\r\n"
      "ReportFile c:\\Reports\\Expired.txt\r\n"
      "REASON Moved off-line by the sysop\r\n"
      "EXCLUDE c:\\vnt\\exclude.lst\r\n"
      "OFFLINE_DIR d:\\offline\\\r\n"
      "PIPE 40\r\n"
      "BAKS yes\r\n"
      "CONFS Games\r\n"
      "CONFS   Ham Radio  \r\n"
      "confs Utilities\r\n");
  EXPECT_EQ(code, -1);
  const RunSettings& s = t.run.settings;
  EXPECT_EQ(s.configFile, "C:\\VNT.CFG");
  // A repeated keyword assigns its field again, so the last line wins; CONFS below appends
  // instead, and keeps its names in file order.
  EXPECT_EQ(s.pcbFile, "c:\\pcb\\pcboard.dat");
  EXPECT_TRUE(s.callerLog);
  EXPECT_EQ(s.numDays, 365);
  EXPECT_EQ(s.reportFile, "c:\\Reports\\Expired.txt");
  EXPECT_EQ(s.reason, "Moved off-line by the sysop");
  EXPECT_EQ(s.excludeFile, "c:\\vnt\\exclude.lst");
  // OFFLINE_DIR is upper-cased when stored, while the PCB, REPORTFILE and EXCLUDE values keep the
  // case they were typed in.
  EXPECT_EQ(s.offlineDir, "D:\\OFFLINE\\");
  EXPECT_EQ(s.pipe, 40);
  EXPECT_EQ(s.baks, "YES");
  EXPECT_EQ(t.run.table.confNames, (std::vector<std::string>{"Games", "Ham Radio", "Utilities"}));
  EXPECT_FALSE(t.run.options.print);
  // The progress window stays open with its first line.
  EXPECT_EQ(t.console.WindowLeft(), 11);
  EXPECT_EQ(t.console.WindowTop(), 4);
  EXPECT_EQ(WindowLine(1), " Loading Config File Commands......");
}

// Two limits apply in turn: the line is cut to 100 characters, then the value to its field. "PCB "
// leaves 96 of the 120 letters, and the field keeps 40 of those.
TEST_F(LoadConfigurationTest, ValuesAreCutToTheirFieldWidths) {
  const std::string longText(120, 'a');
  const std::string longName = "C:\\" + std::string(50, 'c');
  t.fs.AddFile(std::string(60, 'a'), "");  // the exclude file, under its cut name
  Load("PCB " + longText + "\r\nREASON " + longText + "\r\nEXCLUDE " + longText +
           "\r\nOFFLINE_DIR " + longText + "\r\nCONFS " + longText +
           "\r\nREPORTFILE " + longText + "\r\n",
       {longName, "/X"});
  const RunSettings& s = t.run.settings;
  // The name is cut before the file is looked up, which is why Load stores the file under the
  // first 40 characters of this 53-character name.
  EXPECT_EQ(s.configFile, longName.substr(0, 40));
  EXPECT_EQ(s.pcbFile.size(), 40u);
  EXPECT_EQ(s.reason.size(), 40u);
  EXPECT_EQ(s.excludeFile.size(), 60u);
  EXPECT_EQ(s.offlineDir, std::string(60, 'A'));
  // "REPORTFILE " takes 11 characters, so 89 are left for the value, fewer than the 100 its field
  // would take.
  EXPECT_EQ(s.reportFile.size(), 100u - 11u);  // the line itself is cut to 100
  ASSERT_EQ(t.run.table.confNames.size(), 1u);
  EXPECT_EQ(t.run.table.confNames[0].size(), 40u);
}

// The four keywords share DigitsNumber, which skips whatever is not a digit and drops leading
// zeros: "-5" is 5 and "0040" is 40. Five digits are compared as text with "32767", which is sound
// because the lengths are equal, so "40000" is refused. "; 30 days" loses everything to the
// comment and is refused as a missing value.
TEST_F(LoadConfigurationTest, NumbersComeFromTheDigitsAndAValueWithoutOneIsRefused) {
  struct Case {
    std::string value;
    int16_t number;  // -1: refused
    std::string shown;  // the value in the refusal line
  };
  const Case cases[] = {
      {"-5", 5, ""},          {"1,000", 1000, ""},     {"0040", 40, ""},
      {"30 days", 30, ""},    {"0", 0, ""},            {"32767", 32767, ""},
      {"", -1, ""},           {"days", -1, "days"},    {"; 30 days", -1, ""},
      {"40000", -1, "40000"}, {"99999999999", -1, "99999999999"},
  };
  // An AREADAYS line's age follows its area's name.
  for (const std::string keyword : {"NUMDAYS", "PIPE", "MINDAYS", "AREADAYS"}) {
    const std::string area = keyword == "AREADAYS" ? "c:\\files\\x" : "";
    for (const Case& c : cases) {
      SCOPED_TRACE(keyword + " value: [" + c.value + "]");
      TestRun fresh;
      fresh.fs.AddFile("C:\\VNT.CFG", keyword + " " + area + (area.empty() ? "" : " ") + c.value +
                                           "\r\nREPORTFILE C:\\REP.TXT\r\n");
      fresh.run.args = {"C:\\VNT.CFG", "/REPORT"};
      // Set by hand: LoadConfiguration takes only the unknown words from the arguments and expects
      // the options to be filled in already.
      fresh.run.options.report = true;
      const int code = fresh.Halts([&] { LoadConfiguration(fresh.run); });
      if (c.number >= 0) {
        EXPECT_EQ(code, -1);
        const RunSettings& s = fresh.run.settings;
        // The area is asked for in upper case because SetAreaDays stores it that way, though the
        // line has it in lower case.
        const int16_t got = keyword == "PIPE"       ? s.pipe
                            : keyword == "MINDAYS"  ? s.minDays
                            : keyword == "AREADAYS" ? s.areaAges.OwnDays("C:\\FILES\\X", "", -1)
                                                    : s.numDays;
        EXPECT_EQ(got, c.number);
      } else {
        // An AREADAYS refusal shows the area as well, since both are one value to the parser. With
        // no age given, trimming leaves the area alone: "c:\files\x", with no blank after it.
        const std::string shown =
            area.empty() ? c.shown : c.shown.empty() ? area : area + " " + c.shown;
        EXPECT_EQ(code, 1);
        EXPECT_EQ(fresh.display.lines.back(), "Invalid " + keyword + " value: " + shown);
        EXPECT_GE(fresh.display.bells, 1);
        EXPECT_FALSE(fresh.fs.Exists("C:\\REP.TXT"));
      }
    }
  }
}

// Digits are read up to the first other character, and the rest must be a known unit once trimmed
// and upper-cased. "4 kib" is 4 with "KIB", so 4 shifted by 10 bits, 4096. "2.5G" leaves ".5G" and
// "1,000" leaves ",000", which match no unit. The ceiling is 2^62 bytes: for G that allows 2^32 =
// 4294967296, so 9999999999G is refused.
TEST_F(LoadConfigurationTest, KeepFreeIsBytesOrPowersOf1024AndAnythingElseIsRefused) {
  struct Case {
    std::string value;
    int64_t bytes;  // -1: refused
  };
  const Case cases[] = {
      {"0", 0},
      {"123456", 123456},
      {"4K", 4096},
      {"4 kib", 4096},
      {"3M", 3 << 20},
      {"2 GB", int64_t{2} << 30},
      {"2g", int64_t{2} << 30},
      // 2 TiB in bytes, and in K: the limit is what a file system holds, not the unit.
      {"2199023255552", int64_t{2} << 40},
      {"2147483648K", int64_t{2} << 40},
      {"", -1},
      {"G", -1},
      {"2.5G", -1},
      {"2T", -1},
      {"-1", -1},
      {"1,000", -1},
      {"9999999999G", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("KEEPFREE value: [" + c.value + "]");
    TestRun fresh;
    fresh.fs.AddFile("C:\\VNT.CFG", "KEEPFREE " + c.value + "\r\n");
    fresh.run.args = {"C:\\VNT.CFG", "/REMOVE"};
    const int code = fresh.Halts([&] { LoadConfiguration(fresh.run); });
    // Zero is a valid target, so only a negative number in the table marks a refusal.
    if (c.bytes >= 0) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(fresh.run.settings.keepFree, c.bytes);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(fresh.display.lines.back(), "Invalid KEEPFREE value: " + c.value);
    }
  }
}

// The value is upper-cased and cut to three characters before it is compared, so "YESTERDAY"
// passes as "YES", while "N O" keeps its blank and fails.
TEST_F(LoadConfigurationTest, BaksIsCutUpperCasedAndChecked) {
  struct Case {
    std::string value;
    bool accepted;
    std::string stored;
  };
  const Case cases[] = {
      {"yes", true, "YES"},   {"No", true, "NO"},      {"YESTERDAY", true, "YES"},
      {"maybe", false, ""},   {"", false, ""},         {"N O", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("BAKS value: [" + c.value + "]");
    TestRun fresh;
    fresh.fs.AddFile("C:\\VNT.CFG", "BAKS " + c.value + "\r\nREPORTFILE C:\\REP.TXT\r\n");
    fresh.run.args = {"C:\\VNT.CFG", "/REPORT"};
    fresh.run.options.report = true;
    const int code = fresh.Halts([&] { LoadConfiguration(fresh.run); });
    if (c.accepted) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(fresh.run.settings.baks, c.stored);
    } else {
      EXPECT_EQ(code, 1);
      // The message carries the value as typed, not the cut form: "maybe" rather than "MAY".
      EXPECT_EQ(fresh.display.lines.back(), "Invalid BAKS value: " + c.value);
      EXPECT_GE(fresh.display.bells, 1);
      // Row 5 is the window's second line. 0x8C is the blink bit 0x80 with light red, 12, as the
      // colour.
      EXPECT_EQ(fresh.console.Screen().At(11, 5).attr, 0x8C);
      EXPECT_FALSE(fresh.fs.Exists("C:\\REP.TXT"));
    }
  }
}

// Covers three stages at which a load can fail: the file is missing, it exists but cannot be
// opened, and it opens but holds an unknown keyword.
TEST_F(LoadConfigurationTest, FailuresEndTheRunWithCodeOne) {
  {
    TestRun missing;
    missing.run.args = {"C:\\NONE.CFG", "/REPORT"};
    EXPECT_EQ(missing.Halts([&] { LoadConfiguration(missing.run); }), 1);
    EXPECT_EQ(missing.display.lines.back(), "Can't find file C:\\NONE.CFG");
    EXPECT_GE(missing.display.bells, 1);
    EXPECT_EQ(missing.console.Screen().At(11, 5).attr, 0x8C);
  }
  {
    TestRun refused;
    refused.fs.AddFile("C:\\VNT.CFG", "NUMDAYS 30\r\n");
    // The file is there, so the existence check passes and the failure comes from the open itself;
    // code 5 is the DOS "access denied".
    refused.fs.FailFile(test::FsOp::kOpen, "C:\\VNT.CFG", 5);
    refused.run.args = {"C:\\VNT.CFG", "/REPORT"};
    // Hidden first, so that the check for a visible cursor below proves that ending the run
    // brought it back.
    refused.console.HideCursor();
    EXPECT_EQ(refused.Halts([&] { LoadConfiguration(refused.run); }), 1);
    // The shared-file layer reports the refusal; the open then hands on 65535.
    EXPECT_EQ(refused.display.lines,
              (std::vector<std::string>{
                  " Loading Config File Commands......",
                  " DOS error [ACCESS DENIED] on file [C:\\VNT.CFG] during [OPEN]",
                  "UNKNOWN ERROR: -1 C:\\VNT.CFG",
              }));
    EXPECT_TRUE(refused.console.CursorVisible());
    // The value the settings start with: the open failed before the NUMDAYS line could be applied.
    EXPECT_EQ(refused.run.settings.numDays, 730);
  }
  // Keywords are compared whole, so DAYS is not taken for NUMDAYS. Lines are applied as they are
  // read: the 30 before the bad line stays in force.
  EXPECT_EQ(Load("NUMDAYS 30\r\nDAYS 30 ; old name\r\nPCB never.dat\r\n"), 1);
  // The refusal takes seven lines: the keyword, a blank, the heading, three rows of keywords and
  // the closing request. Rows wrap at 57 characters: the first has 51, and " REPORTFILE," would
  // make it 63. A keyword added to the table changes these rows and may change their number.
  const std::vector<std::string> tail(t.display.lines.end() - 7, t.display.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Invalid config keyword: DAYS 30",
                      "",
                      "Each Config line must start with one of these Keywords: ",
                      "PCB, CALLERLOG, NUMDAYS, DLFILE, CONFS, BAKS, PIPE,",
                      "REPORTFILE, REASON, EXCLUDE, OFFLINE_DIR, PRINT, RECORD,",
                      "AREADAYS, KEEPFREE, MINDAYS.",
                      "Please correct, and run again.",
                  }));
  EXPECT_EQ(t.run.settings.numDays, 30);
  EXPECT_TRUE(t.run.settings.pcbFile.empty());  // nothing after the bad line is read
  EXPECT_TRUE(t.console.CursorVisible());
  EXPECT_EQ(t.console.WindowTop(), 4);  // the window stays on the screen
  EXPECT_EQ(t.ScreenText(22, 3, 36), Utf8ToCp437("[ φ  Loading Configuration File  φ ]"));
  EXPECT_EQ(t.console.Screen().At(22, 3).attr, 0x5B);  // light cyan on magenta
}

// The count runs over all DLFILE lines: two files from GAMES, none from EMPTY, two from UTILS, so
// 4 at the end. The subdirectory OLD is not counted, because the search asks for read-only and
// archive entries, not directories.
TEST_F(LoadConfigurationTest, DownloadDirectoriesAreScannedAsTheyAreMet) {
  t.fs.AddFile("C:\\FILES\\GAMES\\DOOM.ZIP", "x");
  t.fs.AddFile("C:\\FILES\\GAMES\\chess.arc", "x");
  t.fs.AddFile("C:\\FILES\\UTILS\\PKZIP.EXE", "x");
  t.fs.AddFile("C:\\FILES\\UTILS\\DOOM.ZIP", "x");
  t.fs.AddDirectory("C:\\FILES\\UTILS\\OLD");
  Load("DLFILE c:\\files\\games\\\r\nDLFILE C:\\FILES\\EMPTY\r\nDLFILE C:\\FILES\\UTILS\r\n");
  std::vector<std::string> found(t.run.downloadFiles.begin(), t.run.downloadFiles.end());
  // Sorted so that the check does not depend on the container's own order. DOOM.ZIP is expected
  // twice: a name found in two directories is kept once for each.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (std::vector<std::string>{"CHESS.ARC", "DOOM.ZIP", "DOOM.ZIP", "PKZIP.EXE"}));
  EXPECT_EQ(WindowLine(2), " Found (4) Files.");
  EXPECT_EQ(WindowLine(3), " Scanning C:\\FILES\\UTILS");
  const ScreenBuffer& s = t.console.Screen();
  EXPECT_EQ(s.At(11, 5).attr, 14);  // " Found (" in yellow
  // " Found (" fills columns 11 to 18, so the count starts at 19 and, being one digit, the closing
  // text follows at 20.
  EXPECT_EQ(s.At(19, 5).attr, 12);  // the count in light red
  EXPECT_EQ(s.At(20, 5).attr, 14);
  EXPECT_EQ(s.At(11, 6).attr, 13);  // " Scanning " in light magenta
}

// The report option decides whether a report is opened; print only changes its destination to PRN.
// The PRINT keyword works as the switch does, because the destination is chosen after the whole
// file has been read.
TEST_F(LoadConfigurationTest, TheReportIsCreatedOnlyWhenAskedFor) {
  struct Case {
    bool report, printSwitch;
    std::string printKeyword;
    std::string created;  // the report file made, or empty
  };
  const Case cases[] = {
      {true, false, "", "C:\\REP.TXT"},
      {true, true, "", "PRN"},
      {true, false, "PRINT\r\n", "PRN"},
      {false, false, "PRINT\r\n", ""},
      {false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("report " + std::to_string(c.report) + " /PRINT " +
                 std::to_string(c.printSwitch) + " keyword [" + c.printKeyword + "]");
    TestRun fresh;
    fresh.fs.AddFile("C:\\VNT.CFG", "REPORTFILE C:\\REP.TXT\r\n" + c.printKeyword);
    fresh.run.args = {"C:\\VNT.CFG", "/X"};
    fresh.run.options.report = c.report;
    fresh.run.options.print = c.printSwitch;
    EXPECT_EQ(fresh.Halts([&] { LoadConfiguration(fresh.run); }), -1);
    // Without the report option the configured name stays, even when PRINT is given.
    EXPECT_EQ(fresh.run.settings.reportFile, c.created.empty() ? "C:\\REP.TXT" : c.created);
    EXPECT_EQ(fresh.run.report.IsOpen(), !c.created.empty());
    // A report file is written under a name of its own until it is complete.
    EXPECT_EQ(fresh.fs.Exists("C:\\REP.TXT.$$$"), c.created == "C:\\REP.TXT");
    EXPECT_FALSE(fresh.fs.Exists("C:\\REP.TXT"));
  }
}

}  // namespace
}  // namespace vnt
