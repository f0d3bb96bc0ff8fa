/*
 * Runs the end of a run and its caller log against an in-memory file system, a settable clock and
 * a captured screen, then compares the bytes and screen cells left behind. Ending supplies the log
 * settings, the clock and the log's directory; Finishing builds on it with an open window and a
 * started log, the state in which FinishRun is called. Steps that may stop the run go through
 * Halts, which gives kReturned or the exit code. StartCallerLog has to come before any entry is
 * written, because it names and opens the file that the later calls append to.
 */
#include "driver/finish_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/screen_rows.h"
#include "support/screen_run.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr const char* kCallerLog = "C:\\PCB\\CALLER";
constexpr int kReturned = -1;  // TestRun::Halts when the step returned

/// One caller-log entry as it stands in the file: 62 characters and CR LF.
std::string Entry(const std::string& text) {
  std::string entry = text;
  // Resizing pads a short text with spaces and cuts a long one, so an entry is 64 bytes on disk
  // with its CR LF.
  entry.resize(62, ' ');
  return entry + "\r\n";
}

struct Ending {
  Ending() {
    run.settings.callerLog = true;
    run.settings.callerLogFile = kCallerLog;
    // A fixed time makes the stamp predictable: 1991 loses its first two digits, month, day, hour
    // and minute are padded to two, and the seconds are dropped, giving "03-07-91 (09:05)".
    t.clock.Set(1991, 3, 7, 9, 5, 30);
    t.fs.AddDirectory("C:\\PCB");
  }
  test::ScreenRun t;
  // Bound to t.run, so it must stay declared after t: members are initialised in the order of
  // their declaration.
  vnt::Run& run = t.run;
};

TEST(CallerLog, EntriesByteForByte) {
  Ending e;
  ASSERT_EQ(e.t.Halts([&] { StartCallerLog(e.run); }), kReturned);
  const std::string start = "03-07-91 (09:05) V.N.T. Ver 1.5 Expired File Processing.";
  ASSERT_EQ(start.size(), 56u);
  // On disk at once: a run that stops now leaves just this entry.
  EXPECT_EQ(e.t.fs.Contents(kCallerLog), start + std::string(6, ' ') + "\r\n");

  // A count of zero still gets its entry.
  e.run.counters.expiredActedOn = 0;
  // Above 32767, the most a signed 16-bit number holds, so the total must be printed from
  // something wider.
  e.run.counters.entriesRead = 40123;
  // The clock moves on between start and end, which shows that the closing stamp is read anew and
  // not kept from the start entry.
  e.t.clock.Set(2026, 12, 31, 23, 59, 59);
  ASSERT_EQ(e.t.Halts([&] { EndCallerLog(e.run); }), kReturned);
  const std::string want = Entry(start) +
                           Entry("      (0) file(s) were EXPIRED and acted on.") +
                           Entry("      40123 Total files were processed.") +
                           Entry("12-31-26 (23:59) V.N.T. Ver 1.5 Processing Completed") +
                           Entry(std::string(62, '*'));
  EXPECT_EQ(e.t.fs.Contents(kCallerLog), want);
  EXPECT_EQ(want.size(), 5u * 64);
  EXPECT_FALSE(e.run.callerLogFileText.IsOpen());
}

TEST(CallerLog, StartEntryIsAppendedToTheNamedFile) {
  struct Case {
    const char* what;
    std::string callerLogFile, suffix;
    bool exists;
    std::string fileName;
  };
  // "C:\PCB\" is 7 characters and 33 more make 40, the longest name kept. Adding the suffix "7"
  // makes 41, and the cut takes that very character off again, so the log keeps its plain name.
  const std::string name40 = "C:\\PCB\\" + std::string(33, 'L');
  const std::vector<Case> cases = {
      {"a missing log is created", kCallerLog, "", false, kCallerLog},
      {"an existing log keeps its entries", kCallerLog, "", true, kCallerLog},
      {"the suffix of line 91 is added to the name", kCallerLog, "1", false, "C:\\PCB\\CALLER1"},
      {"the name with its suffix is cut to 40", name40, "7", true, name40},
  };
  const std::string old = Entry("01-01-91 (00:00) An earlier entry");
  const std::string start = Entry("03-07-91 (09:05) V.N.T. Ver 1.5 Expired File Processing.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ending e;
    e.run.settings.callerLogFile = c.callerLogFile;
    e.run.settings.callerLogSuffix = c.suffix;
    // The old entry is put under the final name, since that is the file StartCallerLog opens once
    // the suffix is on.
    if (c.exists) e.t.fs.AddFile(c.fileName, old);
    ASSERT_EQ(e.t.Halts([&] { StartCallerLog(e.run); }), kReturned);
    // The joined name is stored back in the settings, so a second StartCallerLog on the same run
    // would add the suffix again.
    EXPECT_EQ(e.run.settings.callerLogFile, c.fileName);
    EXPECT_EQ(e.t.fs.Contents(c.fileName), (c.exists ? old : "") + start);
  }
}

TEST(CallerLog, LogThatCannotBeOpenedEndsTheRun) {
  Ending e;
  e.run.settings.callerLogFile = "";
  // Hidden first, so that the last check proves that the halt brings the cursor back.
  e.t.console.HideCursor();
  EXPECT_EQ(e.t.Halts([&] { StartCallerLog(e.run); }), 1);
  EXPECT_EQ(e.t.display.lines, std::vector<std::string>{"I/O ERROR: File not assigned "});
  EXPECT_TRUE(e.t.console.CursorVisible());
}

TEST(CallerLog, EntryIsCutTo62AndTheTextEmptied) {
  Ending e;
  ASSERT_EQ(e.t.Halts([&] { StartCallerLog(e.run); }), kReturned);
  const std::string before = e.t.fs.Contents(kCallerLog);
  // 66 characters: the cut at 62 keeps the 60 x's and "yz" and drops "0123".
  std::string text = std::string(60, 'x') + "yz0123";
  WriteCallerLogLine(e.run, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(e.t.fs.Contents(kCallerLog), before + std::string(60, 'x') + "yz\r\n");
}

TEST(CallerLog, NothingIsWrittenWithoutCallerLog) {
  Ending e;
  e.run.settings.callerLog = false;
  // ShowRunCompleted closes a window whether or not there is a log, so one has to be open.
  e.t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
  std::string text = "an entry";
  WriteCallerLogLine(e.run, text);
  ASSERT_EQ(e.t.Halts([&] { FinishRun(e.run); }), kReturned);
  EXPECT_FALSE(e.t.fs.Exists(kCallerLog));
}

/// A run at its end: the progress window up and the caller log started.
struct Finishing : Ending {
  Finishing() {
    t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
    t.console.HideCursor();
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_EQ(t.Halts([&] { StartCallerLog(run); }), kReturned);
  }
};

TEST(FinishRun, CompletionMessageAndClosingEntries) {
  Finishing f;
  f.run.counters.expiredActedOn = 3;
  f.run.counters.entriesRead = 17;
  ASSERT_EQ(f.t.Halts([&] { FinishRun(f.run); }), kReturned);

  const std::string message = Utf8ToCp437("[ φ Program Completed Normally φ ]");
  // The message is 34 characters in CP437, one byte for each φ. Centred in 57 it gets 11 spaces
  // before and 12 after; the field starts at column 12, so 11 blank columns stand to its left and
  // 12 to its right.
  EXPECT_EQ(f.t.ScreenText(1, 25, 80),
            std::string(11, ' ') + std::string(11, ' ') + message + std::string(12 + 12, ' '));
  // The colour covers the whole field of 57 columns, padding included.
  for (int col = 12; col <= 68; ++col) {
    EXPECT_EQ(f.t.console.Screen().At(col, 25).attr, 140) << "column " << col;
  }
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(f.t.ScreenText(1, row, 80), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(f.t.display.lines.back(), "[ φ Program Completed Normally φ ]");
  // The progress window is closed: text goes to the whole screen again.
  EXPECT_EQ(f.t.console.WindowLeft(), 1);
  EXPECT_EQ(f.t.console.WindowTop(), 1);
  EXPECT_EQ(f.t.console.WindowRight(), 80);
  EXPECT_TRUE(f.t.console.CursorVisible());
  // The cursor is placed on row 24 before the message is written to row 25, and that write leaves
  // it there.
  EXPECT_EQ(f.t.console.CursorY(), 24);
  const std::string log = f.t.fs.Contents(kCallerLog);
  ASSERT_EQ(log.size(), 5u * 64);
  // Entries are 64 bytes each, so the one after the start entry begins at 64 and the next at 128.
  EXPECT_EQ(log.substr(64, 64), Entry("      (3) file(s) were EXPIRED and acted on."));
  EXPECT_EQ(log.substr(128, 64), Entry("      17 Total files were processed."));
}

TEST(FinishRun, MessageGoesOverTheRestoredScreen) {
  Finishing f;
  f.run.options.restScr = true;
  f.run.savedScreen.cells = test::FilledScreen('R', 0x1E);
  ASSERT_EQ(f.t.Halts([&] { FinishRun(f.run); }), kReturned);
  EXPECT_EQ(f.t.ScreenText(1, 1, 80), std::string(80, 'R'));
  // Only columns 12 to 68 are overwritten; the restored screen shows on both sides of the field.
  EXPECT_EQ(f.t.ScreenText(1, 25, 11), std::string(11, 'R'));
  EXPECT_EQ(f.t.ScreenText(12, 25, 57),
            Centre(Utf8ToCp437("[ φ Program Completed Normally φ ]"), 57));
  EXPECT_EQ(f.t.ScreenText(69, 25, 12), std::string(12, 'R'));
}

TEST(FinishRun, ReportGetsItsLastPage) {
  Finishing f;
  f.run.options.report = true;
  f.run.report.AssignShared("C:\\REPORT.TXT");
  // FinishRun only finishes a report, so the test opens it beforehand.
  ASSERT_EQ(f.run.report.OpenWriteNew(), 0);
  ASSERT_EQ(f.t.Halts([&] { FinishRun(f.run); }), kReturned);
  EXPECT_FALSE(f.run.report.IsOpen());
  EXPECT_NE(f.t.fs.Contents("C:\\REPORT.TXT").find('\f'), std::string::npos);
}

// A write-back needs both pending changes and at least one conference area; the cases take away
// one condition at a time.
TEST(FinishRun, PendingConferenceListingIsWrittenBack) {
  struct Case {
    const char* what;
    int confAreas;
    int16_t pending;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {"changes pending in a conference listing", 1, 2, true},
      {"no conference areas: the main board closed its own listing", 0, 2, false},
      {"nothing pending", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Finishing f;
    f.t.fs.AddFile("C:\\CONF\\DIR1", "OLD\r\n");
    for (int k = 0; k < c.confAreas; ++k) f.run.table.confAreas.push_back(Area{});
    f.run.counters.pendingChanges = c.pending;
    OpenListing& listing = f.run.listing;
    listing.IsMainBoard = false;
    listing.Slot = 1;
    listing.DirFileName = "C:\\CONF\\DIR1";
    listing.TempFileName = "C:\\CONF\\DIR1.$$$";
    listing.Input.AssignShared(listing.DirFileName);
    ASSERT_EQ(listing.Input.OpenRead(), 0);
    listing.Input.ReadLine(100);  // read to its end, as the scan left it
    listing.Output.AssignShared(listing.TempFileName);
    ASSERT_EQ(listing.Output.OpenWriteNew(), 0);
    // The new text differs from the old, so the listing's contents tell whether the temporary file
    // took its place.
    listing.Output.WriteLine("NEW");
    ASSERT_EQ(f.t.Halts([&] { FinishRun(f.run); }), kReturned);
    EXPECT_EQ(f.t.fs.Contents("C:\\CONF\\DIR1"), c.rewritten ? "NEW\r\n" : "OLD\r\n");
    // After a write-back the temporary name is gone; otherwise FinishRun leaves the file and the
    // pending count as they were.
    EXPECT_EQ(f.t.fs.Exists("C:\\CONF\\DIR1.$$$"), !c.rewritten);
    EXPECT_EQ(f.run.counters.pendingChanges, c.rewritten ? 0 : c.pending);
  }
}

}  // namespace
}  // namespace vnt
