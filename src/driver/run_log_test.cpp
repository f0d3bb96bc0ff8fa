/*
 * Checks the log's text exactly, by letting a RunLog write into a pipe and comparing all that
 * comes out. LogPipe owns both ends; At and Settings build the inputs of the start line. Read
 * closes the writing end, so it has to come after the log's work, and a pipe serves one log. An
 * inner block ends the log's life before Read; the terminal test does without one, which shows
 * that the summary comes from RunEnded and not from the destructor.
 */
#include "driver/run_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "fileio/run_error.h"
#include "run/run.h"

namespace vnt {
namespace {

// What a RunLog wrote into a pipe.
class LogPipe {
 public:
  LogPipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~LogPipe() {
    close(fds_[0]);
    // Read leaves -1 here, so the writing end is not closed twice.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  // All writing is done before this reads, in one thread, so a test's text has to fit in the
  // pipe's buffer; a write beyond it would block for good.
  std::string Read() {
    // As long as a writing end is open, read would wait for more after the last byte instead of
    // returning 0.
    close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
};

ClockReading At(int hour, int minute, int second) {
  ClockReading now;
  now.year = 2026;
  now.month = 12;
  // The one-digit day, with hours such as 2, makes the padding zeros show: 2026-12-03 02:05:09.
  now.day = 3;
  now.hour = hour;
  now.minute = minute;
  now.second = second;
  return now;
}

RunSettings Settings(std::string configFile, int16_t numDays) {
  RunSettings settings;
  settings.configFile = std::move(configFile);
  settings.numDays = numDays;
  return settings;
}

TEST(RunLog, StartFailuresAndSummaryForCron) {
  LogPipe out;
  RunOptions options;
  options.report = options.move = options.appDesc = true;
  RunCounters counters;
  counters.entriesRead = 1200;
  counters.expiredActedOn = 7;
  RunTally tally{3, 1, 5, 1, 123456};
  {
    RunLog log(out.fd(), false);
    log.RunStarted(At(2, 5, 9), options, Settings("C:\\PCB\\VNT.CFG", 365));
    // A console line: its bell, line ends and padding go; code page 437 becomes UTF-8.
    log.Notice(NoticeKind::kFailure,
               "\a DOS error [5] on file [C:\\DL1\\\xE1.ZIP] during [OPEN]  \r\n");
    log.Notice(NoticeKind::kFailure, "   ");  // nothing to say
    // The marks of the run's course are the screen's only.
    log.Notice(NoticeKind::kAreaExcluded, "C:\\DL2" + std::string(kExcludedSuffix));
    log.Notice(NoticeKind::kTestRunStarted, kTestRunStartedLine);
    log.RunEnded(counters, tally, 0);
  }
  EXPECT_EQ(out.Read(),
            "vnt: run started 2026-12-03 02:05:09, configuration C:\\PCB\\VNT.CFG, switches "
            "/REPORT /MOVE /APPDESC, NUMDAYS 365\n"
            "vnt: DOS error [5] on file [C:\\DL1\\ß.ZIP] during [OPEN]\n"
            "vnt: run completed, exit code 0: 1200 entries read, 7 expired entries acted on, "
            "3 listings rewritten, 1 files removed, 5 moved, 1 truncated, 123456 bytes freed\n");
}

TEST(RunLog, SizesAreInTheLargestUnitUnder1024) {
  // The cases stand on both sides of the limits: 1023 is the last size given in bytes, and 1100
  // gives 10.7 tenths of a KiB, rounded to 11.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},           {1023, "1023 bytes"},
      {1024, "1 KiB"},         {1536, "1.5 KiB"},       {1100, "1.1 KiB"},
      {1048575, "1 MiB"},      {int64_t{2} << 30, "2 GiB"},
      {1288490189, "1.2 GiB"}, {(int64_t{1} << 40) * 3 / 2, "1.5 TiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

TEST(RunLog, InATerminalOnlyTheSummaryFollowsOnceTheTerminalIsGivenBack) {
  LogPipe out;
  RunLog log(out.fd(), true);
  // The call leaves no line on a terminal, but it marks the run as started, which is enough for
  // RunEnded to give a summary.
  log.RunStarted(At(23, 59, 0), RunOptions{}, Settings("VNT.CFG", 730));
  log.Notice(NoticeKind::kRefused, "Can't find file X");
  // An exit code other than 0 gives the words "run stopped". The log is still alive at Read, and
  // its destructor finds nothing left to write to the closed descriptor.
  log.RunEnded(RunCounters{}, RunTally{}, 3);
  EXPECT_EQ(out.Read(),
            "vnt: run stopped, exit code 3: 0 entries read, 0 expired entries acted on, "
            "0 listings rewritten, 0 files removed, 0 moved, 0 truncated, 0 bytes freed\n");
}

TEST(RunLog, ATestRunSaysItsCountsAreOfWhatWouldHaveBeenDone) {
  LogPipe out;
  RunOptions options;
  options.remove = options.test = true;
  {
    RunLog log(out.fd(), false);
    log.RunStarted(At(4, 0, 0), options, Settings("VNT.CFG", 730));
    // The counts are printed as given, the 10 bytes freed included; the word in front and the
    // closing remark are what tell a test run apart.
    log.RunEnded(RunCounters{}, RunTally{1, 2, 0, 0, 10}, 0);
  }
  EXPECT_EQ(out.Read(),
            "vnt: run started 2026-12-03 04:00:00, configuration VNT.CFG, switches /REMOVE "
            "/TEST, NUMDAYS 730\n"
            "vnt: test run completed, exit code 0: 0 entries read, 0 expired entries acted on, "
            "1 listings rewritten, 2 files removed, 0 moved, 0 truncated, 10 bytes freed, all as "
            "it would have been; nothing on disk was changed\n");
}

// A deed whose file was not there says so, once, with what became of the entry; any
// other outcome, and an entry removed for its mark, leaves the log as it is.
TEST(RunLog, AMissingFileIsNamedWithWhatBecameOfItsEntry) {
  DirEntry entry;
  entry.Name = "\xE1.ZIP";
  RunCounters counters;
  // An empty line stands for an outcome the log passes over: two cases have another result than
  // kNoFile, and kEntryDeleted is left out even with it.
  const struct {
    EntryDeed kind;
    DeedResult result;
    const char* line;
  } cases[] = {
      {EntryDeed::kMoved, DeedResult::kNoFile, "vnt: File not found, entry marked OFF-LINE : ß.ZIP\n"},
      {EntryDeed::kTruncated, DeedResult::kNoFile,
       "vnt: File not found, entry marked DELETED : ß.ZIP\n"},
      {EntryDeed::kFileDeleted, DeedResult::kNoFile, "vnt: File not found, entry removed : ß.ZIP\n"},
      {EntryDeed::kEntryDeleted, DeedResult::kNoFile, ""},
      {EntryDeed::kMoved, DeedResult::kFileLeft, ""},
      {EntryDeed::kMoved, DeedResult::kDone, ""},
  };
  for (const auto& c : cases) {
    LogPipe out;
    {
      RunLog log(out.fd(), false);
      log.DeedDone(Deed{c.kind, entry, counters, c.result});
    }
    EXPECT_EQ(out.Read(), c.line);
  }
}

// Run-time errors and failed calls say what was done, on which DOS name, and where on
// the host that name leads.
TEST(RunLog, ErrorLinesNameTheOperationTheDosNameAndTheHostPath) {
  const HostPathOf host = [](std::string_view name) -> std::string {
    // Cuts off the drive, colon and first backslash and leaves the other backslashes, hence the
    // mixed slashes in the expected paths. A name under C: has to be at least three characters
    // long, or substr throws.
    if (name.starts_with("C:")) return "/srv/bbs/c/" + std::string(name.substr(3));
    return {};  // no other drive is mapped
  };
  // An error given as three numbers has no operation, so its line stops after the code and
  // wording; -1 has no wording either, so the brackets go as well.
  struct Case {
    RuntimeError error;
    const char* line;
  };
  const Case cases[] = {
      {{3, 0xED00, 0xAC, "creating", "C:\\NOPE\\OLDTOOL.ZIP"},
       "vnt: run-time error 3 (path not found) creating C:\\NOPE\\OLDTOOL.ZIP "
       "(/srv/bbs/c/NOPE\\OLDTOOL.ZIP)"},
      {{5, 1, 2, "deleting", "D:\\X.ZIP"},
       "vnt: run-time error 5 (file access denied) deleting D:\\X.ZIP (drive D: is not mapped)"},
      {{103, 1, 2, "writing", ""}, "vnt: run-time error 103 (file not open) writing a file with no name"},
      {{203, 0, 0}, "vnt: run-time error 203 (heap overflow)"},
      {{-1, 0, 0}, "vnt: run-time error -1"},
  };
  for (const Case& c : cases) {
    LogPipe out;
    {
      RunLog log(out.fd(), false);
      log.ShowHostPaths(host);
      log.RunFailed(c.error);
    }
    EXPECT_EQ(out.Read(), std::string(c.line) + "\n");
  }
  // The shared-file layer's line and a caller's failed open get the host path too.
  struct Screen : ConsoleOutput {
    void Write(std::string_view) override {}
    void WriteLine(std::string_view) override {}
  } screen;
  LogPipe out;
  {
    RunLog log(out.fd(), false);
    log.ShowHostPaths(host);
    NoticeOutput console(screen, log);
    console.WriteFailedCall(" DOS error [3] on file [C:\\A\\B] during [CREAT]", "C:\\A\\B");
    log.Notice(NoticeKind::kFailedCall, "DOS ERROR: Path not found D:\\DIR1.$$$", "D:\\DIR1.$$$");
    // A failed check adds what failed and the name to the same line, so one call gives one line.
    log.ChangesChecked("2 listings", "opening a listing (file not found)", "C:\\DIR9");
  }
  EXPECT_EQ(out.Read(),
            "vnt: DOS error [3] on file [C:\\A\\B] during [CREAT] (/srv/bbs/c/A\\B)\n"
            "vnt: DOS ERROR: Path not found D:\\DIR1.$$$ (drive D: is not mapped)\n"
            "vnt: checked before any change: 2 listings; failed: opening a listing (file not "
            "found) C:\\DIR9 (/srv/bbs/c/DIR9)\n");
}

TEST(RunLog, NoSummaryForARunThatNeverStarted) {
  // Help or a missing argument: nothing was read, nothing failed.
  LogPipe out;
  {
    RunLog log(out.fd(), false);
    // An exit code of 1 by itself brings no summary: RunEnded asks whether the run started or
    // something failed.
    log.RunEnded(RunCounters{}, RunTally{}, 1);
  }
  EXPECT_EQ(out.Read(), "");
}

}  // namespace
}  // namespace vnt
