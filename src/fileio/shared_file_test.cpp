/*
 * Drives the shared-file layer with a fake file system, clock and console, to pin how often it
 * retries, what it reports, how long it pauses and which name it reports. A test adds files,
 * schedules failures for the nth call of an operation, then compares console lines, call counts
 * and time slept. A reported failure costs one line and a 3000 ms pause, so those two totals go
 * together. The reported name is state of the layer, set by the last non-blank name it was given
 * and not tied to a handle.
 */
#include "fileio/shared_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_file_system.h"
#include "support/shared_layer.h"

namespace vnt {
namespace {

using test::FsOp;
using Layer = test::SharedLayer;

// Spells the report out separately from ReportDosError, so that a change of its wording or
// brackets fails these tests.
std::string Line(const std::string& code, const std::string& name, const std::string& op) {
  return " DOS error [" + code + "] on file [" + name + "] during [" + op + "]";
}

// The count is seen in the opens of a file that is always refused: one each, none below 1.
TEST(SharedFileTest, RetryCountComesFromTheEnvironmentText) {
  // Leading blanks are skipped, but anything after the number, as in "3 " or "5x", spoils the
  // whole text. Unusable text, zero and 99999, which does not fit 16 bits, all fall back to 5. A
  // negative number is kept and allows no attempt.
  const struct {
    const char* text;
    int attempts;
  } cases[] = {
      {nullptr, 5}, {"", 5},   {"0", 5},  {"abc", 5}, {"5x", 5},   {"  3", 3},
      {"3 ", 5},    {"12", 12}, {"+7", 7}, {"-2", 0}, {"99999", 5}, {" ", 5},
  };
  for (const auto& c : cases) {
    Layer layer(c.text);
    layer.fs.AddFile("DIR1", "x");
    // Code 32 is neither a missing name nor a denied access, so OpenShared has no reason to stop
    // early and uses up its count.
    layer.fs.FailNth(FsOp::kOpen, 1, 32, -1);
    EXPECT_EQ(layer.files.OpenShared("DIR1", 0), kNoHandle);
    EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), c.attempts)
        << "RETRY_COUNT=" << (c.text ? c.text : "(unset)");
  }
}

TEST(SharedFileTest, PersistentSharingViolationIsReportedAfterEveryAttempt) {
  Layer layer;
  layer.fs.AddFile("C:\\PCB\\DIR1", "x");
  layer.fs.FailNth(FsOp::kOpen, 1, 32, -1);
  EXPECT_EQ(layer.files.OpenShared("C:\\PCB\\DIR1", 0), kNoHandle);
  EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), 5);
  EXPECT_EQ(layer.console.lines,
            std::vector<std::string>(5, Line("32", "C:\\PCB\\DIR1", "OPEN")));
  // The pause also follows the last failed attempt: 5 times 3000 ms.
  EXPECT_EQ(layer.clock.totalSleptMs, 15000);
}

// A pipe, device or directory will not become a file by waiting: one attempt, one line.
TEST(SharedFileTest, WhatIsNoFileIsRefusedAtTheFirstAttempt) {
  for (const bool directory : {false, true}) {
    Layer layer;
    if (directory) {
      layer.fs.AddDirectory("C:\\PCB\\DIR1");
    } else {
      layer.fs.AddOtherKind("C:\\PCB\\DIR1", FileKind::kOther);
    }
    EXPECT_EQ(layer.files.OpenShared("C:\\PCB\\DIR1", 0), kNoHandle);
    // Access denied is normally retried. The single open comes from NeverAFile, which looks at the
    // kind of the entry after the first report and ends the loop.
    EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), 1);
    EXPECT_EQ(layer.console.lines,
              std::vector<std::string>{Line("ACCESS DENIED", "C:\\PCB\\DIR1", "OPEN")});
  }
}

TEST(SharedFileTest, OpenRetriesUntilTheFileIsFree) {
  Layer layer("3");
  layer.fs.AddFile("DIR1", "x");
  // Two refusals and then success on the third attempt, the last that a count of 3 allows; two
  // pauses make 6000 ms.
  layer.fs.FailNth(FsOp::kOpen, 1, 32, 2);
  EXPECT_NE(layer.files.OpenShared("DIR1", 2), kNoHandle);
  EXPECT_EQ(layer.console.lines.size(), 2u);
  EXPECT_EQ(layer.clock.totalSleptMs, 6000);
}

TEST(SharedFileTest, MissingFileFailsQuietlyAndMissingDirectoryOnce) {
  Layer layer;
  // With the directory present, the first name fails as file not found, which returns before any
  // report. The second name fails on its directory, which is reported once and not retried.
  layer.fs.AddDirectory("C:\\PCB");
  EXPECT_EQ(layer.files.OpenShared("C:\\PCB\\NONE", 0), kNoHandle);
  EXPECT_TRUE(layer.console.lines.empty());
  EXPECT_EQ(layer.clock.totalSleptMs, 0);

  EXPECT_EQ(layer.files.OpenShared("C:\\GONE\\DIR1", 0), kNoHandle);
  EXPECT_EQ(layer.console.lines,
            std::vector<std::string>{Line("DIR NOT FOUND", "C:\\GONE\\DIR1", "OPEN")});
  EXPECT_EQ(layer.clock.totalSleptMs, 3000);
  EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), 2);
}

TEST(SharedFileTest, NegativeRetryCountMakesNoOpenAttempt) {
  // Only zero is replaced by the default, so -1 stays and the open loop never starts. ReadShared
  // differs: it makes at least one read whatever the count.
  Layer layer("-1");
  layer.fs.AddFile("DIR1", "x");
  EXPECT_EQ(layer.files.OpenShared("DIR1", 0), kNoHandle);
  EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), 0);
}

TEST(SharedFileTest, NamesArePreparedBeforeUse) {
  Layer layer;
  layer.fs.AddFile("DIR1", "x");
  // Leading blanks belong to the name, so " DIR1" and "DIR1" are two files; only trailing blanks
  // and control characters are removed.
  layer.fs.AddFile(" DIR1", "y");
  layer.fs.AddFile(std::string(64, 'A') + "DIR1", "z");
  const struct {
    std::string given;
    bool opens;
    std::string current;  // the name a failure on the file shows afterwards
  } cases[] = {
      {"DIR1   ", true, "DIR1"},
      {"DIR1\t\r\n", true, "DIR1"},
      {" DIR1", true, " DIR1"},
      // A long name reaches the file system whole: cut, it could name another file.
      {std::string(64, 'A') + "DIR1", true, std::string(64, 'A') + "DIR1"},
  };
  char buffer[4];
  // A read refused with code 6 gives the line that names the current file.
  const auto failedRead = [&](DosHandle h) {
    layer.console.lines.clear();
    // Calls are numbered over the life of the layer, so the next read is the count so far plus
    // one. Code 6 is not retried, which leaves exactly one line.
    layer.fs.FailNth(FsOp::kRead, layer.fs.Calls(FsOp::kRead) + 1, 6);
    EXPECT_EQ(layer.files.ReadShared(h, buffer, sizeof buffer), -1);
    return layer.console.lines;
  };
  // The handle of the last case stays open after the loop, because the blank-name check below
  // reads through it once more.
  DosHandle h = kNoHandle;
  for (const auto& c : cases) {
    if (h != kNoHandle) layer.files.CloseShared(h);
    h = layer.files.OpenShared(c.given, 0);
    EXPECT_EQ(h != kNoHandle, c.opens) << "[" << c.given << "]";
    EXPECT_EQ(failedRead(h), std::vector<std::string>{Line("6", c.current, "READ")})
        << "[" << c.given << "]";
  }
  // A blank name makes no call and leaves the current name as it was.
  layer.console.lines.clear();
  const int opens = layer.fs.Calls(FsOp::kOpen);
  EXPECT_EQ(layer.files.OpenShared("   ", 0), kNoHandle);
  EXPECT_EQ(layer.files.CreateSharedNew(" \t "), kNoHandle);
  EXPECT_FALSE(layer.files.FileExists(""));
  EXPECT_EQ(layer.fs.Calls(FsOp::kOpen), opens);
  EXPECT_EQ(layer.fs.Calls(FsOp::kCreateNew) + layer.fs.Calls(FsOp::kFind), 0);
  EXPECT_TRUE(layer.console.lines.empty());
  // Still the long name of the last case: the three blank names were turned down before they could
  // replace it.
  EXPECT_EQ(failedRead(h),
            std::vector<std::string>{Line("6", std::string(64, 'A') + "DIR1", "READ")});
}

TEST(SharedFileTest, ReadRefusedIsRetriedOtherReadErrorsAreReportedOnce) {
  Layer layer;
  layer.fs.AddFile("LIST", "hello");
  const DosHandle h = layer.files.OpenShared("LIST", 0);
  ASSERT_NE(h, kNoHandle);
  char buffer[16];

  // Reads 1 and 2 are refused and read 3 succeeds. It returns 5, the bytes the file held, and not
  // the 16 asked for.
  layer.fs.FailNth(FsOp::kRead, 1, 5, 2);
  EXPECT_EQ(layer.files.ReadShared(h, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(layer.console.lines, std::vector<std::string>(2, Line("ACCESS DENIED", "LIST", "READ")));
  EXPECT_EQ(layer.clock.totalSleptMs, 6000);

  layer.console.lines.clear();
  // Three reads have been made, so this one is the fourth. The failure would persist, but a code
  // other than access denied ends ReadShared after one report.
  layer.fs.FailNth(FsOp::kRead, 4, 6, -1);
  EXPECT_EQ(layer.files.ReadShared(h, buffer, sizeof buffer), -1);
  EXPECT_EQ(layer.fs.Calls(FsOp::kRead), 4);
  EXPECT_EQ(layer.console.lines, std::vector<std::string>{Line("6", "LIST", "READ")});
}

TEST(SharedFileTest, ReadRefusedEveryTimeGivesUpAfterRetryCount) {
  Layer layer("2");
  layer.fs.AddFile("LIST", "hello");
  const DosHandle h = layer.files.OpenShared("LIST", 0);
  layer.fs.FailNth(FsOp::kRead, 1, 5, -1);
  char buffer[8];
  EXPECT_EQ(layer.files.ReadShared(h, buffer, sizeof buffer), -1);
  // The count of 2 is the total number of reads, not the number of repeats after the first.
  EXPECT_EQ(layer.fs.Calls(FsOp::kRead), 2);
  EXPECT_EQ(layer.clock.totalSleptMs, 6000);
}

TEST(SharedFileTest, HandleErrorsNameTheFileLastPrepared) {
  Layer layer;
  layer.fs.AddFile("FIRST", "1");
  layer.fs.AddFile("SECOND", "2");
  const DosHandle first = layer.files.OpenShared("FIRST", 0);
  // Even a mere existence check makes its name the current one, so the failed read on FIRST is
  // reported under SECOND.
  layer.files.FileExists("SECOND");
  // Code 162 has no wording in the report and appears as its number.
  layer.fs.FailNth(FsOp::kRead, 1, 162);
  char buffer[4];
  EXPECT_EQ(layer.files.ReadShared(first, buffer, 4), -1);
  EXPECT_EQ(layer.console.lines, std::vector<std::string>{Line("162", "SECOND", "READ")});
}

TEST(SharedFileTest, WriteSeekAndTimesFailuresAreReportedOnce) {
  Layer layer;
  layer.fs.AddFile("OUT", "");
  const DosHandle h = layer.files.OpenShared("OUT", 2);
  // A refused write is reported once and not tried again, although the same code would make
  // ReadShared retry.
  layer.fs.FailNth(FsOp::kWrite, 1, 5);
  layer.fs.FailNth(FsOp::kSeek, 1, 6);
  layer.fs.FailNth(FsOp::kTimes, 1, 6);
  EXPECT_FALSE(layer.files.WriteShared(h, "abc", 3));
  EXPECT_FALSE(layer.files.SeekShared(h, 0, 2));
  // Recognisable values, to show that a failed get leaves the caller's time and date untouched.
  uint16_t time = 11, date = 22;
  EXPECT_FALSE(layer.files.FileTimes(h, 0, time, date));
  EXPECT_EQ(time, 11);
  EXPECT_EQ(date, 22);
  EXPECT_EQ(layer.console.lines,
            (std::vector<std::string>{Line("ACCESS DENIED", "OUT", "WRITE"), Line("6", "OUT", "LSEEK"),
                                      Line("6", "OUT", "TIMES")}));
  EXPECT_EQ(layer.clock.totalSleptMs, 9000);
}

TEST(SharedFileTest, ShortWriteFailsWithoutALine) {
  Layer layer;
  const DosHandle h = layer.files.CreateSharedNew("OUT");
  // Only two of the four bytes are stored, and WriteShared compares the stored count with the
  // requested one to detect it.
  layer.fs.ShortWriteNth(1, 2);
  EXPECT_FALSE(layer.files.WriteShared(h, "abcd", 4));
  // Code 101 is the full disk, which WriteShared returns as a failure without a line or a pause.
  layer.fs.FailNth(FsOp::kWrite, 2, 101);
  EXPECT_FALSE(layer.files.WriteShared(h, "abcd", 4));
  EXPECT_TRUE(layer.files.WriteShared(h, "ef", 2));
  EXPECT_TRUE(layer.console.lines.empty());
  // "ab" came from the short write, nothing from the failed one, and "ef" from the last.
  EXPECT_EQ(layer.fs.Contents("OUT"), "abef");
}

TEST(SharedFileTest, FileTimesGetAndSet) {
  Layer layer;
  layer.fs.AddFile("F", "", DosFileTime{0x1234, 0x5678, 99});
  const DosHandle h = layer.files.OpenShared("F", 2);
  uint16_t time = 0, date = 0;
  EXPECT_TRUE(layer.files.FileTimes(h, 0, time, date));
  EXPECT_EQ(time, 0x1234);
  EXPECT_EQ(date, 0x5678);
  time = 0x0101;
  date = 0x2222;
  EXPECT_TRUE(layer.files.FileTimes(h, 1, time, date));
  EXPECT_EQ(layer.fs.TimeOf("F").date, 0x2222);
  // The overload with packed time and date fills the third field with -1, so the 99 given at the
  // start does not survive the set.
  EXPECT_EQ(layer.fs.TimeOf("F").hostNs, -1);
}

// The search passes an attribute mask of 63, and hidden files and directories count as existing. A
// name without an extension does not match GAME.ZIP, and a missing directory simply gives false
// with no report.
TEST(SharedFileTest, FileExistsMatchesWildcardsAndEveryAttribute) {
  Layer layer;
  layer.fs.AddFile("C:\\FILES\\GAME.ZIP", "");
  layer.fs.AddFile("C:\\FILES\\HIDDEN.TXT", "", {}, kAttrHidden);
  layer.fs.AddDirectory("C:\\FILES\\SUB");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"C:\\FILES\\GAME.ZIP", true}, {"c:\\files\\game.zip  ", true}, {"C:\\FILES\\G*.*", true},
      {"C:\\FILES\\GAME.Z?P", true}, {"C:\\FILES\\HIDDEN.TXT", true}, {"C:\\FILES\\SUB", true},
      {"C:\\FILES\\*.EXE", false},   {"C:\\NOWHERE\\*.*", false},     {"C:\\FILES\\GAME", false},
  };
  for (const auto& c : cases) EXPECT_EQ(layer.files.FileExists(c.name), c.exists) << c.name;
  EXPECT_TRUE(layer.console.lines.empty());
}

TEST(SharedFileTest, SeekToEndMarkerFindsTheFirstCtrlZOfTheLastBlock) {
  auto bytes = [](size_t size, std::vector<size_t> markers) {
    std::string data(size, 'a');
    for (size_t m : markers) data[m] = 26;
    return data;
  };
  // For 300 bytes the last byte is 299 and its 128-byte block starts at 256, so a marker at 260 is
  // found before the one at 299, and one at 100 is not seen. For 257 bytes the last block is the
  // single byte 256, which leaves out the marker at 255.
  const struct {
    std::string data;
    int32_t position;
  } cases[] = {
      {"", 0},
      {bytes(300, {299}), 299},
      {bytes(300, {}), 300},
      {bytes(300, {100}), 300},  // a mark before the last block is text
      {bytes(300, {260, 299}), 260},
      {bytes(256, {255}), 255},
      {bytes(257, {255}), 257},
      {bytes(128, {0}), 0},
  };
  for (const auto& c : cases) {
    Layer layer;
    layer.fs.AddFile("LOG", c.data);
    const DosHandle h = layer.files.OpenShared("LOG", 2);
    layer.files.SeekToEndMarker(h);
    int64_t position = -1;
    // A zero move from the current position reads the pointer without changing it, and asks the
    // file system directly, past the layer's own record.
    layer.fs.Seek(h, 0, 1, position);
    EXPECT_EQ(position, c.position) << "size " << c.data.size();
  }
}

TEST(SharedFileTest, SeekToEndMarkerAppendsAtTheEndWhenTheBlockCannotBeRead) {
  Layer layer;
  std::string data(300, 'a');
  data[299] = 26;
  layer.fs.AddFile("LOG", data);
  const DosHandle h = layer.files.OpenShared("LOG", 2);
  // Code 6 is not retried, so the block stays unknown. The marker at 299 would give position 299;
  // 300 shows the fallback seek to the end.
  layer.fs.FailNth(FsOp::kRead, 1, 6);
  layer.files.SeekToEndMarker(h);
  int64_t position = -1;
  layer.fs.Seek(h, 0, 1, position);
  EXPECT_EQ(position, 300);
}

TEST(SharedFileTest, PauseEndsAtMidnight) {
  Layer layer;
  // The pause starts at 86399000 ms of the day and would end at 86402000, which the time of day
  // never reaches. It ends when a reading falls below the start, after about the one second left
  // before midnight.
  layer.clock.Set(2026, 12, 22, 23, 59, 59, 0);
  layer.files.PauseMs(3000);
  EXPECT_LT(layer.clock.totalSleptMs, 3000);
  EXPECT_GE(layer.clock.totalSleptMs, 1000);
}

}  // namespace
}  // namespace vnt
