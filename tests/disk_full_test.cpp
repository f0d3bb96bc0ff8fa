// A disk that fills up during a move or a rewrite ends the run with run-time error
// 101 and loses nothing: each listing holds its old text or its new one, the source
// of a failed move stays whole, no partial copy is left in the off-line directory,
// and a short temporary file never takes a listing's place.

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
const std::string kRuntimeError101 = "Runtime error 101 at location ";

// The trees of drive C: before and after an undisturbed run of the board.
struct Undisturbed {
  FileTree before;
  FileTree after;
};

Undisturbed RunUndisturbed(const FaultBoard& board, const fs::path& driveC) {
  board.Write(driveC);
  Undisturbed trees{ReadTree(driveC), {}};
  const ProgramResult result = RunVnt(board.Args(), driveC, board.Env(driveC));
  EXPECT_EQ(result.exitCode, 0) << result.out;
  trees.after = ReadTree(driveC);
  return trees;
}

// The tree of drive C: with the files of one directory taken from `saved`.
FileTree WithSubtree(FileTree tree, const std::string& directory, const fs::path& saved) {
  for (const auto& [path, bytes] : ReadTree(saved)) tree[directory + "/" + path] = bytes;
  return tree;
}

TEST(DiskFullTest, EveryFailedWriteOrSyncLeavesTheBoardWhole) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  TempDir dir;
  const Undisturbed trees = RunUndisturbed(kBoard, dir / "clean");
  struct Plan {
    const char* what;
    std::string call;    // fails with ENOSPC at its N-th use
    std::string traced;  // the calls strace watches; a call must be watched to be failed
    std::vector<std::string> more;  // further faults
    bool harmless = false;  // the run makes up for the failed call and ends as it would
  };
  // A move within one file system renames; the off-line directory taken for another
  // file system (the rename failing with EXDEV) has the move copy the file. Each such
  // move renames twice, the file and then its copy: only the first fails.
  const std::string elsewhere = "inject=renameat2:error=EXDEV:when=1+2";
  const Plan plans[] = {
      {"writes", "write", "write,renameat2", {elsewhere}},
      {"kernel copies", "copy_file_range", "copy_file_range,renameat2", {elsewhere}},
      {"syncs of directories", "fsync", "fsync", {}},
      {"syncs of files", "fdatasync", "fdatasync", {}},
      // The listings' new texts are synced together; where that fails, one by one.
      {"syncs of listings together", "syncfs", "syncfs", {}, true},
      {"syncs of listings together and alone", "fdatasync", "fdatasync,syncfs",
       {"inject=syncfs:error=EIO"}},
      {"syncs of copies", "fdatasync", "fdatasync,renameat2", {elsewhere}},
      // Without the kernel's copy the move writes its copy in blocks, so a full disk
      // leaves a partial copy for the run to take away.
      {"writes of a block copy", "write", "write,copy_file_range,renameat2",
       {"inject=copy_file_range:error=EXDEV", elsewhere}},
  };
  for (const Plan& plan : plans) {
    int fired = 0;
    for (int n = 1;; ++n) {
      const fs::path work = dir / (plan.call + "-" + std::to_string(n));
      const fs::path driveC = work / "c";
      kBoard.Write(driveC);
      std::vector<std::string> expressions = {
          "trace=" + plan.traced,
          "inject=" + plan.call + ":error=ENOSPC:when=" + std::to_string(n)};
      expressions.insert(expressions.end(), plan.more.begin(), plan.more.end());
      const FaultResult result =
          RunVntTraced(expressions, kBoard.Args(), driveC, kBoard.Env(driveC), work);
      const std::string fault = result.FaultLine(plan.call);
      const std::string where = std::string(plan.what) + " #" + std::to_string(n) + ": " + fault;
      const FileTree now = ReadTree(driveC);
      if (fault.empty()) {
        EXPECT_EQ(result.exitCode, 0) << where << "\n" << result.output;
        EXPECT_EQ(Differences(trees.after, now), std::vector<std::string>{}) << where;
        break;
      }
      ++fired;
      if (plan.harmless) {
        EXPECT_EQ(result.exitCode, 0) << where << "\n" << result.output;
        EXPECT_EQ(Differences(trees.after, now), std::vector<std::string>{}) << where;
        fs::remove_all(work);
        continue;
      }
      const std::vector<std::string> problems =
          BrokenPromises(trees.before, trees.after, now, /*partialCopies=*/false);
      EXPECT_TRUE(problems.empty()) << where << "\n" << Bulleted(problems);
      if (fault.find(driveC.string() + "/") != std::string::npos) {
        // A file of the board did not get its bytes: the run stops with the box.
        EXPECT_EQ(result.exitCode, 101) << where << "\n" << result.output;
        EXPECT_NE(result.output.find(kRuntimeError101), std::string::npos)
            << where << "\n" << result.output;
      }
      if (const size_t temp = fault.find(".$$$>"); temp != std::string::npos) {
        // A listing whose copy is short keeps its old text.
        const size_t start = fault.find(driveC.string() + "/") + driveC.string().size() + 1;
        const std::string listing = fault.substr(start, temp - start);
        // (The report, which the run makes new, is no listing.)
        if (trees.before.count(listing) != 0) {
          ASSERT_EQ(now.count(listing), 1u) << where;
          EXPECT_EQ(now.at(listing), trees.before.at(listing)) << where;
        }
      }
      fs::remove_all(work);
    }
    EXPECT_GT(fired, 0) << plan.what << ": no fault fired";
  }
}

TEST(DiskFullTest, RewriteOnAFullDiskKeepsTheOldListing) {
  if (!PrivateTmpfsUnavailable().empty()) GTEST_SKIP() << PrivateTmpfsUnavailable();
  TempDir dir;
  const Undisturbed trees = RunUndisturbed(kBoard, dir / "clean");
  // The listings live on a tmpfs that is full when the run starts.
  const fs::path driveC = dir / "c";
  kBoard.Write(driveC);
  fs::rename(driveC / "PCB", dir / "seed");
  fs::create_directory(driveC / "PCB");
  const FaultResult result = RunVntOnTmpfs(driveC / "PCB", 64, dir / "seed", /*fill=*/true,
                                           dir / "saved", kBoard.Args(), driveC,
                                           kBoard.Env(driveC), dir.path());
  const FileTree now = WithSubtree(ReadTree(driveC), "PCB", dir / "saved");

  EXPECT_EQ(result.exitCode, 101) << result.output;
  EXPECT_NE(result.output.find(kRuntimeError101), std::string::npos) << result.output;
  EXPECT_EQ(Bulleted(BrokenPromises(trees.before, trees.after, now, /*partialCopies=*/false)), "");
  // The files were moved before the listing was closed; its copy could not be written.
  EXPECT_EQ(now.at("OFFLINE/OLDER.ZIP"), trees.before.at("FILES/UTILS/OLDER.ZIP"));
  EXPECT_EQ(now.at("PCB/DIR1"), trees.before.at("PCB/DIR1"));
  EXPECT_EQ(now.at("PCB/DIR1.BAK"), trees.before.at("PCB/DIR1.BAK"));
  EXPECT_LT(now.at("PCB/DIR1.$$$").size(), trees.after.at("PCB/DIR1").size());
}

}  // namespace
}  // namespace vnt::test
