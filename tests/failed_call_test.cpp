// A run whose looks, searches, seeks, stamps or rights fail part way loses nothing and is
// never silent about it: every listing holds its old text or its new one, every moved file
// is whole somewhere, a file of that name off-line already stays whole, and a run that
// ends with exit code 0 either has the outcome of an undisturbed run or has said on its
// log which file it could not handle.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;


// The permission bits of every regular file under root, by path relative to it.
std::map<std::string, unsigned> Modes(const fs::path& root) {
  std::map<std::string, unsigned> modes;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    struct stat st {};
    if (stat(entry.path().c_str(), &st) == 0) {
      modes[fs::relative(entry.path(), root).string()] = st.st_mode & 07777;
    }
  }
  return modes;
}

class FailedCallTest : public ::testing::TestWithParam<FaultBoard> {};

TEST_P(FailedCallTest, NoFailedCallChangesTheOutcomeOfARunThatEndsWell) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  const FaultBoard& board = GetParam();
  TempDir dir;
  const fs::path clean = dir / "clean" / "c";
  board.Write(clean);
  const FileTree before = ReadTree(clean);
  ASSERT_EQ(RunVnt(board.Args(), clean, board.Env(clean)).exitCode, 0);
  const FileTree after = ReadTree(clean);
  const std::map<std::string, unsigned> modes = Modes(clean);
  if (board.olderOffline) {
    // Beside an older file of its name the file is not moved: both stay as they are.
    ASSERT_EQ(after.at("OFFLINE/OLD.ZIP"), before.at("OFFLINE/OLD.ZIP"));
    ASSERT_EQ(after.at("FILES/UTILS/OLD.ZIP"), before.at("FILES/UTILS/OLD.ZIP"));
  }

  int silent = 0;
  // I/O errors, and directories the run may not read or search (EACCES on the looks
  // into them): a look that fails is never taken for a missing file.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"lseek", "EIO"},      {"newfstatat", "EIO"},    {"getdents64", "EIO"}, {"fchmod", "EIO"},
      {"fchown", "EIO"},     {"utimensat", "EIO"},     {"fstat", "EIO"},      {"newfstatat", "EACCES"},
      {"getdents64", "EACCES"}, {"openat2", "EACCES"},
  };
  for (const auto& [call, error] : faults) {
    int fired = 0;
    for (int n = 1;; ++n) {
      const fs::path work = dir / (call + "-" + error + "-" + std::to_string(n));
      const fs::path driveC = work / "c";
      // Each reported failure pauses three seconds; here they pass a hundred times faster.
      // File times are the disk's: libfaketime would fake some looks at them and not others.
      const FaultResult result =
          board.RunWithFault(work, call, "error=" + error, n,
                             {{"LD_PRELOAD", FakeTimeLibrary()}, {"FAKETIME", "+0 x100"},
                              {"NO_FAKE_STAT", "1"}});
      const std::string fault = result.FaultLine(call);
      const std::string where = call + " " + error + " #" + std::to_string(n) + ": " + fault;
      const FileTree now = ReadTree(driveC);
      std::vector<std::string> problems =
          BrokenPromises(before, after, now, /*partialCopies=*/false);
      const bool sameOutcome = Differences(after, now).empty() && Modes(driveC) == modes;
      // The shared-file error line, or the line of a delete that failed (its look did).
      const bool reported = result.output.find(" DOS error [") != std::string::npos ||
                            result.output.find("Could not delete file : ") != std::string::npos;
      // A listing whose entry was kept because its file could not be looked at (the
      // error line says so) is neither its old text nor its undisturbed new one.
      if (reported) {
        std::erase_if(problems, [](const std::string& p) {
          return p.starts_with("PCB/") && p.ends_with(" is neither its old text nor its new one");
        });
      }
      EXPECT_TRUE(problems.empty()) << where << "\n" << Bulleted(problems);
      if (result.exitCode == 0 && !sameOutcome && !reported) {
        ++silent;
        ADD_FAILURE() << "a failed call changed the outcome of a run that ended well: " << where
                      << "\n" << Bulleted(Differences(after, now)) << result.output;
      }
      fs::remove_all(work);
      if (fault.empty()) break;
      ++fired;
    }
    // A move within one file system renames the file: no stamp, rights or owner is
    // given then.
    const bool copyOnly = call == "utimensat" || call == "fchmod" || call == "fchown";
    if (call != "fstat" && (board.copies || !copyOnly)) {
      EXPECT_GT(fired, 0) << call << ": no fault fired";
    }
  }
  EXPECT_EQ(silent, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FailedCallTest,
    ::testing::Values(FaultBoard{"MoveAndReportWithBackup", {"/MOVE", "/REPORT"}, "YES"},
                      FaultBoard{"CopyBesideAnOlderFile", {"/MOVE", "/REPORT"}, "YES",
                                 /*olderOffline=*/true, /*copies=*/true}),
    [](const ::testing::TestParamInfo<FaultBoard>& info) { return info.param.name; });

}  // namespace
}  // namespace vnt::test
