// Whole runs of vnt, headless, on boards written to a temporary directory: what the
// scans leave in the listings and the files, their printed lines and exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/board_writer.h"
#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// The listings in the order their closing windows showed them.
std::vector<std::string> ClosedListings(const ProgramResult& r) {
  std::vector<std::string> out;
  for (const std::string& line : r.Lines()) {
    // The prefix is 10 characters long, so "Closing : C:\PCB\DIR1" yields "C:\PCB\DIR1". Lines for
    // names ending in .$$$ are passed over, or a temporary file would stand in the result beside
    // its listing.
    if (line.rfind("Closing : ", 0) == 0 && !line.ends_with(".$$$")) out.push_back(line.substr(10));
  }
  return out;
}

TEST(ScanProgram, ListingWithNothingExpiredKeepsItsBytesAndTime) {
  BoardRun b;
  Area& area = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One");
  area.Heading(" Name          Size    Date    Description " + std::string(120, '='));
  // The empty continuation makes a bar-only line, which a rewrite drops. Were this listing
  // rewritten although nothing expired, the byte comparison below would show it.
  area.Add({.name = "NEW.ZIP",
            .size = 10,
            .daysOld = 3,
            .description = "New",
            .continuations = {"more", ""}});
  // This pins the edge of the age limit: an entry of exactly 730 days stays, while the entries of
  // 800 days in other tests are acted on.
  area.Add({.name = "EDGE.ZIP", .size = 10, .daysOld = 730, .description = "Exactly 730"});
  b.board.Write();
  const fs::path listing = b.board.HostPath("C:\\PCB\\DIR1");
  const std::string before = ReadFile(listing);
  // The time is set back 240 hours, ten days, so that even a rewrite yielding the same bytes would
  // show as a newer time. Without this, a rewrite within the clock's resolution could pass unseen.
  const auto stamp = fs::last_write_time(listing) - std::chrono::hours(240);
  fs::last_write_time(listing, stamp);

  // Tests that call Write themselves pass false here; those that leave it out have not written the
  // board. Writing it again at this point would undo the time stamp just set.
  const ProgramResult r = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(listing), before);
  EXPECT_EQ(fs::last_write_time(listing), stamp);
  EXPECT_FALSE(b.Exists("C:\\PCB\\DIR1.$$$"));
  EXPECT_FALSE(b.Exists("C:\\PCB\\DIR1.BAK"));
  // An unchanged listing still gets a temporary file while it is scanned. The file is then deleted
  // rather than put in the listing's place, which is why the log has this line though no .$$$ file
  // remains.
  EXPECT_TRUE(HasLine(r, "Deleting : C:\\PCB\\DIR1.$$$"));
  EXPECT_TRUE(HasLine(r, "[ φ Program Completed Normally φ ]"));
}

TEST(ScanProgram, LongLinesAreKeptWholeInRewrittenListings) {
  BoardRun b;
  const std::string longHeading = " heading " + std::string(141, '-');  // 150 characters
  Area& kept = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One");
  kept.Heading(longHeading);
  kept.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "New"});
  Area& changed = b.board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\TWO\\", "Two");
  changed.Heading(longHeading);
  changed.Add({.name = "OLD.ZIP",
               .size = 10,
               .daysOld = 800,
               .description = "Old " + std::string(130, 'd'),
               .continuations = {"second line"}});
  changed.Line("");
  changed.Add(
      {.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "New", .continuations = {""}});
  changed.Line("trailing text");
  b.board.Write();
  const std::string keptBefore = b.Text("C:\\PCB\\DIR1");
  const CivilDate today = b.board.today;
  // The items count headings and plain lines as well as entries: 0 is the heading, 1 OLD.ZIP, 2
  // the empty line, 3 NEW.ZIP, 4 the trailing text. Adding a line above an entry shifts these
  // indexes.
  const std::string oldLine = EntryLine(changed.items[1].entry, today);
  const std::string newLine = EntryLine(changed.items[3].entry, today);

  const ProgramResult r = b.Run({"/REPORT", "/MOVE"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1"), keptBefore);
  // The moved entry is marked, its long description whole; the bar-only line of the kept
  // entry is dropped.
  std::string movedLine = oldLine;
  // Offset 23 with length 8 is the date field, columns 24 to 31. "OFF-LINE" is exactly 8
  // characters, so the description after it does not move.
  movedLine.replace(23, 8, "OFF-LINE");
  // The wholly empty line stays, because only a line holding nothing but the continuation bar is
  // dropped. The moved entry keeps its "second line", as it remains in the listing.
  EXPECT_EQ(b.Text("C:\\PCB\\DIR2"), CrLf({longHeading, movedLine, ContinuationLine("second line"),
                                          "", newLine, "trailing text"}));
  EXPECT_TRUE(HasLine(r, "Moving File -> OLD.ZIP *** 800 Days Old ***"));
  // The report shows the entry as it is judged: its first 100 characters.
  const std::string report = b.Text("C:\\VNT.RPT");
  // The two checks fix the cut from both sides: 100 characters followed at once by a line end, and
  // no run of 101. The description alone is 134 characters, so the entry is certainly long enough
  // to be cut.
  EXPECT_NE(report.find(oldLine.substr(0, 100) + "\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find(oldLine.substr(0, 101)), std::string::npos) << report;
}

TEST(ScanProgram, ExcludedFilesAndAreasAreNeverTouched) {
  BoardRun b;
  b.board.config.exclude = "C:\\PCB\\VNT.EXC";
  // The name is written with leading blanks, in lower case and with a comment behind it, and must
  // still match KEEPME.ZIP. The line ending in a backslash names a download directory and so
  // excludes its whole area.
  b.board.excludeLines = {"; files and areas left alone", "  keepme.zip ; by name",
                          "C:\\FILES\\TEXT\\"};
  Area& utils = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS\\", "Utilities");
  utils.Add({.name = "KEEPME.ZIP", .size = 10, .daysOld = 1000, .description = "Excluded"});
  utils.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 1000, .description = "Removed"});
  Area& text = b.board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\TEXT\\", "Texts");
  text.Add({.name = "ANCIENT.TXT", .size = 10, .daysOld = 3000, .description = "Area excluded"});
  b.board.Write();
  const std::string textBefore = b.Text("C:\\PCB\\DIR2");
  const CivilDate today = b.board.today;

  const ProgramResult r = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1"), CrLf({EntryLine(utils.items[0].entry, today)}));
  EXPECT_TRUE(b.Exists("C:\\FILES\\UTILS\\KEEPME.ZIP"));
  EXPECT_FALSE(b.Exists("C:\\FILES\\UTILS\\OLD.ZIP"));
  EXPECT_EQ(b.Text("C:\\PCB\\DIR2"), textBefore);
  EXPECT_TRUE(b.Exists("C:\\FILES\\TEXT\\ANCIENT.TXT"));
  EXPECT_FALSE(b.Exists("C:\\PCB\\DIR2.$$$"));
  EXPECT_TRUE(HasLine(r, "KEEPME.ZIP <- Skipping, Found In Exclude List"));
  EXPECT_TRUE(HasLine(r, "C:\\FILES\\TEXT\\ <- Skipping, Found In Exclude List"));
}

// Every text file the run reads, written by a Linux editor: lines end in LF alone.
// The conference is read through the conference file's LF-only block, the exclude
// name appended with echo protects its file, and the rewritten listing keeps every
// line, now ending in CR LF.
TEST(ScanProgram, LinesEndingInLfAloneAreReadAsLines) {
  BoardRun b;
  b.board.config.exclude = "C:\\PCB\\VNT.EXC";
  b.board.excludeLines = {"; kept by hand"};
  Area& utils = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS\\", "Utilities");
  utils.Heading(" Utilities");
  utils.Add({.name = "KEEPME.ZIP", .size = 10, .daysOld = 1000, .description = "Excluded"});
  utils.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 1000, .description = "Removed",
             .continuations = {"second line"}});
  utils.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "Kept",
             .continuations = {"its second line"}});
  b.board.AddConference("ALPHA", "C:\\PCB\\ALPHA\\DIR.LST")
      .AddArea("C:\\PCB\\ALPHA\\DIR1", "C:\\FILES\\ALPHA\\", "Alpha")
      .Add({.name = "ALPHA.ZIP", .size = 1, .daysOld = 900});
  b.board.config.confs = {"ALPHA"};
  b.board.Write();
  // The board is written first and its files are then stripped of CR in place, so the content is
  // the same as in a normal run and only the line ends differ.
  for (const std::string name : {"C:\\PCB\\PCBOARD.DAT", "C:\\PCB\\CNAMES", "C:\\PCB\\VNT.EXC",
                                 "C:\\PCB\\DIR1", "C:\\PCB\\ALPHA\\DIR1"}) {
    std::string text = b.Text(name);
    std::erase(text, '\r');
    WriteBoardFile(b.board.HostPath(name), text);
  }
  std::string config = ReadFile(b.board.configPath);
  std::erase(config, '\r');
  WriteBoardFile(b.board.configPath, config);
  // The name is appended after the CRs are gone. It relies on the text before it ending in LF;
  // otherwise it would run on from the "; kept by hand" line and be read as part of that comment.
  WriteBoardFile(b.board.HostPath("C:\\PCB\\VNT.EXC"), b.Text("C:\\PCB\\VNT.EXC") + "KEEPME.ZIP\n");

  const ProgramResult r = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const CivilDate today = b.board.today;
  // A removed entry takes its continuation with it, so "second line" goes along with OLD.ZIP while
  // "its second line" stays under NEW.ZIP.
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1"),
            CrLf({" Utilities", EntryLine(utils.items[1].entry, today),
                  EntryLine(utils.items[3].entry, today), ContinuationLine("its second line")}));
  EXPECT_TRUE(b.Exists("C:\\FILES\\UTILS\\KEEPME.ZIP"));
  EXPECT_FALSE(b.Exists("C:\\FILES\\UTILS\\OLD.ZIP"));
  EXPECT_TRUE(HasLine(r, "KEEPME.ZIP <- Skipping, Found In Exclude List"));
  EXPECT_EQ(b.Text("C:\\PCB\\ALPHA\\DIR1"), "");
  EXPECT_FALSE(b.Exists("C:\\FILES\\ALPHA\\ALPHA.ZIP"));
}

// A run killed from outside (a time limit) has already handed on the log of each
// listing it finished: here it dies as it opens the second one.
TEST(ScanProgram, KilledRunKeepsTheLogOfTheListingsItFinished) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  BoardRun b;
  b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One")
      .Add({.name = "OLD1.ZIP", .size = 10, .daysOld = 900, .description = "Old"});
  b.board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\TWO\\", "Two")
      .Add({.name = "OLD2.ZIP", .size = 10, .daysOld = 900, .description = "Old"});
  b.board.Write();
  // Only openat calls on DIR2 count, so when=1 is the first opening of that listing. A /REPORT run
  // comes to a listing in its turn, without the earlier look a changing run takes, so DIR1 is
  // finished by then.
  const FaultResult r = RunVntTraced(
      {"trace=openat", "inject=openat:signal=KILL:when=1"}, {b.board.configPath.string(), "/REPORT"},
      b.dir.path(), {{"VNT_DRIVE_C", b.dir.path().string()}}, b.dir.path(),
      {b.board.HostPath("C:\\PCB\\DIR2")});
  ASSERT_TRUE(r.Killed()) << r.output << r.trace;
  const std::vector<std::string> lines = SplitLines(r.output);
  for (const std::string line : {"Reporting File -> OLD1.ZIP *** 900 Days Old ***",
                                 "Closing : C:\\PCB\\DIR1"}) {
    // Whole lines are compared, so a log line cut short by the kill would not pass for the
    // expected one.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << r.output;
  }
  EXPECT_EQ(r.output.find("OLD2.ZIP"), std::string::npos) << r.output;
}

// Conferences A and B with two areas and an upload area each.
void AddConferences(Board& board) {
  for (const std::string name : {"ALPHA", "BETA"}) {
    Conference& c =
        board.AddConference(name, "C:\\PCB\\" + name + "\\DIR.LST", "C:\\PCB\\" + name + "\\UPLOAD",
                            "C:\\FILES\\" + name + "\\UP\\");
    for (const std::string n : {"1", "2"}) {
      c.AddArea("C:\\PCB\\" + name + "\\DIR" + n, "C:\\FILES\\" + name + "\\" + n + "\\",
                name + " " + n)
          .Add({.name = "FILE" + n + ".ZIP", .size = 1, .daysOld = 5});
    }
  }
  // The names are given in another case than the conferences were added with, so finding them must
  // not depend on case.
  board.config.confs = {"alpha", "Beta"};
}

TEST(ScanProgram, AreasComeInBoardThenConferenceOrder) {
  // Main-board areas come first, then the main upload area, then the conferences' areas, and the
  // conferences' upload areas last of all. /CONF leaves out the main board and /NOCONF the
  // conferences, so both together leave nothing to scan, which still ends with code 0.
  const struct {
    std::vector<std::string> switches;
    std::vector<std::string> listings;
  } cases[] = {
      {{"/REPORT"},
       {"C:\\PCB\\DIR1", "C:\\PCB\\UPLOAD", "C:\\PCB\\ALPHA\\DIR1", "C:\\PCB\\ALPHA\\DIR2",
        "C:\\PCB\\BETA\\DIR1", "C:\\PCB\\BETA\\DIR2", "C:\\PCB\\ALPHA\\UPLOAD",
        "C:\\PCB\\BETA\\UPLOAD"}},
      {{"/CONF"},
       {"C:\\PCB\\ALPHA\\DIR1", "C:\\PCB\\ALPHA\\DIR2", "C:\\PCB\\BETA\\DIR1",
        "C:\\PCB\\BETA\\DIR2", "C:\\PCB\\ALPHA\\UPLOAD", "C:\\PCB\\BETA\\UPLOAD"}},
      {{"/NOCONF"}, {"C:\\PCB\\DIR1", "C:\\PCB\\UPLOAD"}},
      {{"/CONF", "/NOCONF"}, {}},
  };
  for (const auto& c : cases) {
    BoardRun b;
    b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One")
        .Add({.name = "ONE.ZIP", .size = 1, .daysOld = 5});
    AddConferences(b.board);
    const ProgramResult r = b.Run(c.switches);
    EXPECT_EQ(r.exitCode, 0) << c.switches[0] << "\n" << r.out << r.err;
    EXPECT_EQ(ClosedListings(r), c.listings) << c.switches[0];
  }
}

TEST(ScanProgram, BackupWithBaksYes) {
  BoardRun b;
  b.board.config.baks = "YES";
  Area& area = b.board.AddMainArea("C:\\PCB\\DIR1.TXT", "C:\\FILES\\ONE\\", "One");
  area.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old"});
  area.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 8, .description = "New"});
  // A backup already in place must give way to the listing's text from just before this run, not
  // survive or stop the rewrite.
  b.board.extraFiles["C:\\PCB\\DIR1.BAK"] = "an older backup\r\n";
  b.board.Write();
  const std::string before = b.Text("C:\\PCB\\DIR1.TXT");

  const ProgramResult r = b.Run({"/TRUNC"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1.BAK"), before);
  std::string after = before;
  // The mark is padded with a blank to the 8 characters of the date field, so the rest of the line
  // keeps its columns.
  after.replace(23, 8, "DELETED ");
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1.TXT"), after);
  EXPECT_FALSE(b.Exists("C:\\PCB\\DIR1.TXT.$$$"));
  // The printed name adds .BAK to the full listing name, while the file itself is DIR1.BAK, with
  // .BAK in place of .TXT.
  EXPECT_TRUE(HasLine(r, "Backing up: C:\\PCB\\DIR1.TXT.BAK"));
  EXPECT_EQ(fs::file_size(b.board.HostPath("C:\\FILES\\ONE\\OLD.ZIP")), 0u);
}

TEST(ScanProgram, FailuresEndTheRunWithTheirExitCodes) {
  {  // A listing that does not exist: its line and code 3. A report run finds it when
     // it comes to it, its empty temporary file made; a changing run before it makes any.
    for (const char* action : {"/REPORT", "/REMOVE"}) {
      BoardRun b;
      Area& area = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One");
      area.writeListing = false;
      const ProgramResult r = b.Run({action});
      EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
      EXPECT_TRUE(HasLine(r, "DOS ERROR: File not found C:\\PCB\\DIR1"));
      EXPECT_EQ(b.Exists("C:\\PCB\\DIR1.$$$"), std::string(action) == "/REPORT") << action;
      EXPECT_FALSE(HasLine(r, "[ φ Program Completed Normally φ ]"));
    }
  }
  {  // The conference file named in PCBOARD.DAT is missing: code 2.
    BoardRun b;
    b.board.Write();
    // The file is removed after Write, so PCBOARD.DAT still names it. Run must get false here, or
    // the board would be written anew with the file in it.
    fs::remove(b.board.HostPath(b.board.confFile));
    const ProgramResult r = b.Run({"/REMOVE"}, false);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  }
  {  // A temporary file that cannot be created: code 1, the listing is not opened.
    BoardRun b;
    b.board.AddMainArea("C:\\PCB\\AREA\\DIR1", "C:\\FILES\\ONE\\", "One")
        .Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800});
    b.board.Write();
    const std::string dir = b.board.HostPath("C:\\PCB\\AREA").string();
    // An immutable directory refuses new files even to root, whom plain permission bits would not
    // stop. Setting the flag needs a privilege and a file system that supports it, hence the skip.
    if (std::system(("chattr +i '" + dir + "' 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr +i is not supported here";
    }
    const ProgramResult r = b.Run({"/REMOVE"}, false);
    // The flag is cleared before any check can leave the test, since the temporary directory could
    // not be deleted while it is set.
    std::system(("chattr -i '" + dir + "'").c_str());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<std::string> lines = r.Lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_NE(lines.back().find(" C:\\PCB\\AREA\\DIR1.$$$"), std::string::npos) << r.out;
    EXPECT_TRUE(b.Exists("C:\\FILES\\ONE\\OLD.ZIP"));
  }
}

// SIGTERM counts as ESC at the next check; strace delivers it as the listing is opened.
TEST(ScanProgram, AbortInsideAListingDropsItsTemporaryFile) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  BoardRun b;
  b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "One")
      .Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800});
  b.board.Write();
  const std::string before = b.Text("C:\\PCB\\DIR1");
  const std::string dir = b.dir.path().string();
  // The path filter keeps the openat calls of program start from using up when=1. The cd makes
  // vnt.cfg and out.txt relative to the board's directory.
  const std::string command = "cd '" + dir + "' && VNT_DRIVE_C='" + dir +
                              "' strace -f -qq -o /dev/null -e trace=openat -e "
                              "inject=openat:signal=TERM:when=1 -P DIR1 '" + VNT_BINARY +
                              "' vnt.cfg /REMOVE </dev/null >out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = ReadFile(b.dir / "out.txt");
  // strace passes on the exit code of vnt, so 1 means that vnt ended by itself. Had SIGTERM killed
  // it, the shell would report 143, that is 128 + 15, or a death by signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  EXPECT_NE(out.find("[φ <ESC> Pressed...Program Aborted! φ]\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Program Completed Normally"), std::string::npos) << out;
  EXPECT_EQ(b.Text("C:\\PCB\\DIR1"), before);
  EXPECT_FALSE(b.Exists("C:\\PCB\\DIR1.$$$"));
  EXPECT_TRUE(b.Exists("C:\\FILES\\ONE\\OLD.ZIP"));
}

}  // namespace
}  // namespace vnt::test
