// A signal that interrupts a system call changes nothing: each call that fails with
// EINTR is made again, and the run ends as an undisturbed one does.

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

const FaultBoard kBoard{"MoveAndReportWithBackup", {"/MOVE", "/REPORT"}, "YES"};

TEST(InterruptedCallTest, EveryInterruptedCallIsMadeAgain) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  TempDir dir;
  const fs::path clean = dir / "clean";
  kBoard.Write(clean);
  ASSERT_EQ(RunVnt(kBoard.Args(), clean, kBoard.Env(clean)).exitCode, 0);
  const FileTree undisturbed = ReadTree(clean);

  for (const std::string call :
       {"openat", "fsync", "fdatasync", "linkat", "renameat2", "renameat", "unlinkat", "ftruncate",
        "utimensat"}) {
    int fired = 0;
    for (int n = 1;; ++n) {
      const fs::path work = dir / (call + "-" + std::to_string(n));
      const fs::path driveC = work / "c";
      const FaultResult result = kBoard.RunWithFault(work, call, "error=EINTR", n);
      const std::string where = call + " #" + std::to_string(n) + ": " + result.FaultLine(call);
      EXPECT_EQ(result.exitCode, 0) << where << "\n" << result.output;
      EXPECT_EQ(Differences(undisturbed, ReadTree(driveC)), std::vector<std::string>{}) << where;
      fs::remove_all(work);
      if (result.FaultLine(call).empty()) break;
      ++fired;
    }
    // renameat2 serves only where a link cannot be made, and ftruncate and utimensat
    // only other boards; the board makes the rest.
    if (call == "openat" || call == "fsync" || call == "fdatasync" || call == "linkat" ||
        call == "renameat") {
      EXPECT_GT(fired, 0) << call << ": no fault fired";
    }
  }
}

}  // namespace
}  // namespace vnt::test
