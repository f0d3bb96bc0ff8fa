// A run killed at any system call of a rewrite leaves every listing whole: its old
// text or its new one, never missing or cut short. vnt runs under strace, which
// kills it at the N-th call of one kind; N is swept until the call is no longer made.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* const kListings[] = {"C:\\PCB\\DIR1", "C:\\PCB\\DIR2", "C:\\PCB\\UPLOAD"};

struct Variant {
  const char* baks;
  const char* switches;
};

void WriteBoard(const fs::path& dir, const Variant& v) {
  Board board(dir);
  board.mainUpload.dirFile = "C:\\PCB\\UPLOAD";
  board.mainUpload.downloadPath = "C:\\FILES\\UPLOAD\\";
  board.mainUpload.Add({.name = "UP.ZIP", .size = 5, .daysOld = 900, .description = "Up"});
  board.mainUpload.Add({.name = "NEW.ZIP", .size = 5, .daysOld = 1, .continuations = {""}});
  board.config.baks = v.baks;
  board.config.reportFile = "C:\\VNT.RPT";
  for (const char* n : {"1", "2"}) {
    Area& area = board.AddMainArea(std::string("C:\\PCB\\DIR") + n,
                                   std::string("C:\\FILES\\A") + n + "\\", "Area");
    area.Heading(" Name          Size    Date    Description");
    // The second listing takes more than one block to write.
    const int entries = std::string(n) == "1" ? 40 : 1200;
    for (int k = 0; k < entries; ++k) {
      area.Add({.name = "F" + std::to_string(k) + ".ZIP",
                .size = 100 + k,
                .daysOld = k % 3 == 0 ? 900 : 10,
                .description = "File number " + std::to_string(k),
                .continuations = {"a second line of its description", ""},
                .writeFile = k < 40});
    }
  }
  board.Write();
  // A backup left by an earlier run, which the rewrite takes away first.
  if (std::string(v.baks) == "YES") {
    fs::copy_file(dir / "PCB/DIR1", dir / "PCB/DIR1.BAK");
  }
}

// Runs vnt on the board, under strace when syscall is not empty; true when strace
// killed it.
bool RunKilled(const fs::path& dir, const Variant& v, const std::string& syscall, int n) {
  const std::vector<std::string> args = {"vnt.cfg", v.switches};
  const EnvVars env = {{"VNT_DRIVE_C", dir.string()}};
  if (syscall.empty()) {
    RunVnt(args, dir, env);
    return false;
  }
  // Only calls on the listings, their temporary files and their backups count.
  std::vector<fs::path> only;
  for (const char* l : kListings) {
    for (const char* suffix : {"", ".$$$", ".BAK"}) {
      only.push_back(HostPath(dir, std::string(l) + suffix));
    }
  }
  return RunVntTraced({"trace=" + syscall,
                       "inject=" + syscall + ":signal=KILL:when=" + std::to_string(n)},
                      args, dir, env, dir, only)
      .Killed();
}

TEST(ScanCrash, EveryListingIsItsOldOrItsNewText) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  const Variant variants[] = {{"NO", "/TRUNC"}, {"YES", "/REMOVE"}};
  for (const Variant& v : variants) {
    std::map<std::string, std::string> before, after;
    {
      TempDir clean;
      WriteBoard(clean.path(), v);
      for (const char* l : kListings) before[l] = ReadFile(HostPath(clean.path(), l));
      RunKilled(clean.path(), v, "", 0);
      for (const char* l : kListings) {
        after[l] = ReadFile(HostPath(clean.path(), l));
        // A rewrite drops the bar-only lines, so old and new text differ.
        ASSERT_TRUE(after[l] != before[l]) << l << " is not rewritten by a whole run";
      }
    }
    // Each family of calls a rewrite is made of, by its names on the different machines.
    const std::vector<std::vector<std::string>> families = {{"write"},
                                                            {"fsync", "fdatasync", "syncfs"},
                                                            {"rename", "renameat", "renameat2"},
                                                            {"link", "linkat"},
                                                            {"unlink", "unlinkat"}};
    for (const auto& family : families) {
      int fired = 0;
      for (const std::string& syscall : family) {
        for (int n = 1; n < 1000; ++n) {
          TempDir dir;
          WriteBoard(dir.path(), v);
          if (!RunKilled(dir.path(), v, syscall, n)) break;
          ++fired;
          for (const char* l : kListings) {
            const fs::path path = HostPath(dir.path(), l);
            const std::string where = std::string(v.switches) + " BAKS " + v.baks + ", killed at " +
                                      syscall + " " + std::to_string(n) + ": " + l;
            ASSERT_TRUE(fs::exists(path)) << where << " is missing";
            const std::string text = ReadFile(path);
            EXPECT_TRUE(text == before[l] || text == after[l])
                << where << " holds " << text.size() << " bytes";
            const fs::path backup = HostPath(dir.path(), std::string(l) + ".BAK");
            if (fs::exists(backup)) {
              EXPECT_EQ(ReadFile(backup), before[l]) << where << " backup";
            }
          }
        }
      }
      // Only the backup links and deletes the old backup.
      const bool used = std::string(v.baks) == "YES" || family[0] == "write" ||
                        family[0] == "fsync" || family[0] == "rename";
      if (used) {
        EXPECT_GT(fired, 0) << family[0] << " was never hit";
      }
    }
  }
}

}  // namespace
}  // namespace vnt::test
