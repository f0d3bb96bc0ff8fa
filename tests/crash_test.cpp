// A run killed at any system call of a rewrite or a move loses nothing: every listing
// holds its old text or its new one, every moved file is whole in at least one place, a
// file of that name off-line already is never replaced, and the next run puts the board
// where an undisturbed run would have.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// The calls by which a run changes files or looks at them on the way; the sweep kills it
// at each of them in turn.
const char* const kCrashCalls[] = {
    "openat",  "write",      "close",      "fsync",    "fdatasync", "syncfs",   "copy_file_range",
    "link",    "linkat",     "unlink",     "unlinkat", "rename",    "renameat",
    "renameat2", "lseek",    "newfstatat", "getdents64", "chmod",   "chown",
    "fchmod",  "fchown",     "openat2",    "readlinkat", "fstat",
    "utimensat", "ftruncate", "close_range",
};

class CrashTest : public ::testing::TestWithParam<FaultBoard> {};

TEST_P(CrashTest, EveryKillLeavesListingsAndFilesWhole) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  const FaultBoard& board = GetParam();
  TempDir dir;

  // The undisturbed run, traced, gives the final state and how often each call is made.
  const fs::path clean = dir / "clean";
  board.Write(clean / "c");
  const FileTree before = ReadTree(clean / "c");
  std::string traced = "trace=";
  for (const char* call : kCrashCalls) traced += std::string(call) + ",";
  traced.pop_back();
  const FaultResult baseline = board.RunTracedOn(clean / "c", {traced}, clean);
  ASSERT_EQ(baseline.exitCode, 0) << baseline.output;
  const FileTree after = ReadTree(clean / "c");
  // A report changes no listing; every other board's run rewrites DIR1.
  if (board.switches == std::vector<std::string>{"/REPORT"}) {
    ASSERT_EQ(after.at("PCB/DIR1"), before.at("PCB/DIR1")) << "a report must leave DIR1";
  } else {
    ASSERT_NE(after.at("PCB/DIR1"), before.at("PCB/DIR1")) << "the run must rewrite DIR1";
  }
  if (board.olderOffline) {
    // Beside an older file of its name the file is not moved: both stay as they are,
    // and are so after every kill.
    ASSERT_EQ(after.at("OFFLINE/OLD.ZIP"), before.at("OFFLINE/OLD.ZIP"));
    ASSERT_EQ(after.at("FILES/UTILS/OLD.ZIP"), before.at("FILES/UTILS/OLD.ZIP"));
  }
  const std::map<std::string, int> counts = CountCalls(baseline.trace);
  ASSERT_GT(counts.count("fsync"), 0u) << baseline.trace;
  // A file the run had finished before the kill gets from the next run what a second
  // undisturbed run gives it (a new backup, for one).
  ASSERT_EQ(RunVnt(board.Args(), clean / "c", board.Env(clean / "c")).exitCode, 0);
  const FileTree afterTwoRuns = ReadTree(clean / "c");

  for (const std::string call : kCrashCalls) {
    // A board whose moves copy has its renames failed as across file systems; a kill
    // asked of renameat2 would take that failure's place.
    if (board.copies && call == "renameat2") continue;
    const int made = counts.contains(call) ? counts.at(call) : 0;
    for (int n = 1;; ++n) {
      const fs::path work = dir / (call + "-" + std::to_string(n));
      const fs::path driveC = work / "c";
      const FaultResult killed = board.RunWithFault(work, call, "signal=KILL", n);
      const std::string where = call + " #" + std::to_string(n) + ": " + killed.FaultLine(call);
      if (!killed.Killed()) {
        // Past the last call of its kind the run goes through as if undisturbed.
        EXPECT_EQ(n, made + 1) << call << ": the kill did not fire where expected";
        EXPECT_EQ(killed.exitCode, 0) << where << "\n" << killed.output;
        EXPECT_EQ(Differences(after, ReadTree(driveC)), std::vector<std::string>{}) << where;
        break;
      }
      ASSERT_LE(n, made) << "killed at a call the undisturbed run does not make: " << where;
      const FileTree now = ReadTree(driveC);
      const std::vector<std::string> problems =
          BrokenPromises(before, after, now, /*partialCopies=*/true);
      EXPECT_TRUE(problems.empty()) << where << "\n" << Bulleted(problems);

      // The next night's run finishes the work; on an untouched board it is the
      // undisturbed run. A copy's temporary file that the kill left is not the next
      // run's to take away.
      if (now == before) {
        fs::remove_all(work);
        continue;
      }
      const ProgramResult rerun = RunVnt(board.Args(), driveC, board.Env(driveC));
      EXPECT_EQ(rerun.exitCode, 0) << where << "\n" << rerun.out;
      const std::vector<std::string> left =
          Differences(after, WithoutCopyTemporaries(ReadTree(driveC)), &afterTwoRuns);
      EXPECT_TRUE(left.empty()) << "after a rerun, " << where << "\n" << Bulleted(left);
      fs::remove_all(work);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CrashTest,
    ::testing::Values(FaultBoard{"MoveWithBackup", {"/MOVE"}, "YES"},
                      FaultBoard{"MoveAndReport", {"/MOVE", "/REPORT"}, "NO"},
                      FaultBoard{"RemoveWithBackup", {"/REMOVE"}, "YES"},
                      FaultBoard{"ReportOnly", {"/REPORT"}, "NO"},
                      FaultBoard{"CopyBesideAnOlderFile", {"/MOVE", "/REPORT"}, "YES",
                                 /*olderOffline=*/true, /*copies=*/true}),
    [](const ::testing::TestParamInfo<FaultBoard>& info) { return info.param.name; });

}  // namespace
}  // namespace vnt::test
