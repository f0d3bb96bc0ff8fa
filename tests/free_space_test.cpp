// Whole runs of vnt with a free-space target (KEEPFREE) on download directories that are
// small tmpfs file systems of their own, mounted for the test in a mount namespace of
// the test process's own: what the run frees, the ages it uses and its lines on stderr.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/board_writer.h"
#include "support/fault_run.h"
#include "support/json_reader.h"
#include "support/program_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kKiB = 1024;

// Empty when this process may mount file systems that no other process sees.
const std::string& PrivateMountsUnavailable() {
  static const std::string reason = [] () -> std::string {
    if (geteuid() != 0) return "mounting a tmpfs needs root";
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Mounts made from here on stay in this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making / private: ") + std::strerror(errno);
    }
    return {};
  }();
  return reason;
}

// A tmpfs of sizeKiB on a directory for as long as it lives.
class Tmpfs {
 public:
  Tmpfs(const fs::path& at, int sizeKiB) : at_(at) {
    fs::create_directories(at);
    const std::string options = "size=" + std::to_string(sizeKiB) + "k";
    mounted_ = mount("vnt-free", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    EXPECT_TRUE(mounted_) << at << ": " << std::strerror(errno);
  }
  ~Tmpfs() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Files of whole pages, so that what a tmpfs counts is what their sizes say.
Entry File(const std::string& name, int64_t kib, int daysOld) {
  return {.name = name, .size = kib * kKiB, .daysOld = daysOld, .description = "A file"};
}

// A board whose area A keeps its files on a 1 MiB tmpfs at C:\VOL1: 640 KiB of files,
// aged 800 (expired at NUMDAYS 730), 600, 400, 200 and 50 days, 384 KiB free.
struct FreeSpaceBoard {
  // inConference: area A is the area of conference SUPPORT, not the main board's.
  explicit FreeSpaceBoard(bool inConference = false) {
    if (!PrivateMountsUnavailable().empty()) return;
    vol1.emplace(b.board.HostPath("C:\\VOL1"), 1024);
    Area& a = inConference ? b.board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT.LST")
                                 .AddArea("C:\\PCB\\DIRA", "C:\\VOL1\\A", "Area A")
                           : b.board.AddMainArea("C:\\PCB\\DIRA", "C:\\VOL1\\A", "Area A");
    if (inConference) b.board.config.confs = {"SUPPORT"};
    for (const Entry& e : {File("OLD.ZIP", 128, 800), File("F600.ZIP", 128, 600),
                           File("F400.ZIP", 128, 400), File("F200.ZIP", 128, 200),
                           File("F50.ZIP", 128, 50)}) {
      a.Add(e);
    }
    b.board.config.offlineDir = "C:\\OFFLINE";
    b.board.config.extraLines = {"MINDAYS 100"};
  }

  // Area B on a second tmpfs at C:\VOL2, 512 KiB: 320 KiB of files, 192 KiB free.
  void AddSecondFileSystem() {
    vol2.emplace(b.board.HostPath("C:\\VOL2"), 512);
    Area& area = b.board.AddMainArea("C:\\PCB\\DIRB", "C:\\VOL2\\B", "Area B");
    for (const Entry& e :
         {File("OLDB.ZIP", 64, 800), File("G500.ZIP", 128, 500), File("G300.ZIP", 128, 300)}) {
      area.Add(e);
    }
  }

  ProgramResult Run(const std::string& keepFree, const std::vector<std::string>& switches) {
    b.board.config.extraLines.push_back("KEEPFREE " + keepFree);
    return b.Run(switches);
  }

  // The files of an area's download directory that are still there.
  std::vector<std::string> Left(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(b.board.HostPath(dir))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // stderr's line about the file system that holds dir, from its host path on.
  std::string LineAbout(const ProgramResult& r, const std::string& dir) const {
    const std::string lead = "vnt: " + dir + " " + b.board.HostPath(dir).string() + ": ";
    for (const std::string& line : SplitLines(r.err)) {
      if (line.starts_with(lead)) return line.substr(lead.size());
    }
    return "(no line for " + dir + " in:\n" + r.err + ")";
  }

  BoardRun b;
  std::optional<Tmpfs> vol1, vol2;
};

class FreeSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string& reason = PrivateMountsUnavailable(); !reason.empty()) {
      GTEST_SKIP() << "no tmpfs for the download directories: " << reason;
    }
  }
};

using Names = std::vector<std::string>;

TEST_F(FreeSpaceTest, TheAgeIsLoweredOnlyAsFarAsTheTargetNeeds) {
  struct Case {
    const char* what;
    std::string keepFree;
    std::string line;  // stderr's, after the file system's names
    Names left;
  };
  const Case cases[] = {
      {"free enough already", "300K", "384 KiB free, 300 KiB wanted: enough, file ages kept",
       {"F200.ZIP", "F400.ZIP", "F50.ZIP", "F600.ZIP"}},
      {"met by the expired entries alone", "450K",
       "384 KiB free, 450 KiB wanted: the expired files free 128 KiB, file ages kept",
       {"F200.ZIP", "F400.ZIP", "F50.ZIP", "F600.ZIP"}},
      // 188 KiB more: the 600-day file alone is not enough, the 400-day one makes it.
      {"met by lowering", "700 KiB",
       "384 KiB free, 700 KiB wanted: file age lowered to 399 days for 1 area",
       {"F200.ZIP", "F50.ZIP"}},
      {"not met above MINDAYS", "1000k",
       "384 KiB free, 1000 KiB wanted: cannot be met above MINDAYS 100, 104 KiB short: file "
       "age lowered to 100 days for 1 area",
       {"F50.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeSpaceBoard board;
    const ProgramResult r = board.Run(c.keepFree, {"/REMOVE"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"), c.line);
    EXPECT_EQ(board.Left("C:\\VOL1\\A"), c.left);
  }
}

TEST_F(FreeSpaceTest, AConferencesAreasAreLoweredAsTheMainBoards) {
  FreeSpaceBoard board(/*inConference=*/true);
  const ProgramResult r = board.Run("700K", {"/REMOVE"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"),
            "384 KiB free, 700 KiB wanted: file age lowered to 399 days for 1 area");
  EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F50.ZIP"}));
}

TEST_F(FreeSpaceTest, EachFileSystemGetsTheAgeItNeeds) {
  FreeSpaceBoard board;
  board.AddSecondFileSystem();
  // A has 512 KiB once its expired file is gone; B 256 KiB and lowers to its 300-day file.
  const ProgramResult r = board.Run("400K", {"/REMOVE"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"),
            "384 KiB free, 400 KiB wanted: the expired files free 128 KiB, file ages kept");
  EXPECT_EQ(board.LineAbout(r, "C:\\VOL2\\B"),
            "192 KiB free, 400 KiB wanted: file age lowered to 299 days for 1 area");
  EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F400.ZIP", "F50.ZIP", "F600.ZIP"}));
  EXPECT_EQ(board.Left("C:\\VOL2\\B"), Names{});
  // The upload area is on the drive's own file system, which has room enough.
  EXPECT_NE(r.err.find("vnt: C: " + board.b.dir.path().string()), std::string::npos) << r.err;
}

TEST_F(FreeSpaceTest, AMoveFreesSpaceOnlyWhenTheOfflineDirectoryIsElsewhere) {
  {
    SCOPED_TRACE("off-line directory on the drive's file system");
    FreeSpaceBoard board;
    const ProgramResult r = board.Run("700K", {"/MOVE"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"),
              "384 KiB free, 700 KiB wanted: file age lowered to 399 days for 1 area");
    EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F50.ZIP"}));
    EXPECT_EQ(board.Left("C:\\OFFLINE"), (Names{"F400.ZIP", "F600.ZIP", "OLD.ZIP"}));
  }
  {
    SCOPED_TRACE("off-line directory on the area's own file system");
    FreeSpaceBoard board;
    board.b.board.config.offlineDir = "C:\\VOL1\\OFFLINE";
    const ProgramResult r = board.Run("700K", {"/MOVE"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Moving more would free nothing: only the expired file goes off-line.
    EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"),
              "384 KiB free, 700 KiB wanted: cannot be met, 316 KiB short: files moved "
              "off-line stay on this file system, file ages kept");
    EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F400.ZIP", "F50.ZIP", "F600.ZIP"}));
    EXPECT_EQ(board.Left("C:\\VOL1\\OFFLINE"), Names{"OLD.ZIP"});
  }
}

// An entry moved off-line by an earlier run is not moved again, so its name frees nothing,
// even where a file of that name stands in the download directory again.
TEST_F(FreeSpaceTest, AnEntryOffLineAlreadyFreesNothingForAMove) {
  FreeSpaceBoard board;
  board.b.board.mainAreas.front().Add({.name = "F600.ZIP", .size = 128 * kKiB,
                                       .description = "An earlier copy", .mark = "OFF-LINE",
                                       .writeFile = false});
  const ProgramResult r = board.Run("700K", {"/MOVE"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(board.LineAbout(r, "C:\\VOL1\\A"),
            "384 KiB free, 700 KiB wanted: file age lowered to 399 days for 1 area");
  EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F50.ZIP"}));
}

TEST_F(FreeSpaceTest, ATestRunShowsTheAgesOfTheRealRunAndChangesNothing) {
  FreeSpaceBoard board;
  board.AddSecondFileSystem();
  board.b.board.config.extraLines.push_back("KEEPFREE 700K");
  board.b.board.Write();
  const FileTree before = ReadTree(board.b.dir.path());
  const ProgramResult test = board.b.Run({"/REMOVE", "/TEST"}, false);
  EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_EQ(ReadTree(board.b.dir.path()), before);
  const ProgramResult real = board.b.Run({"/REMOVE"}, false);
  EXPECT_EQ(real.exitCode, 0) << real.out << real.err;
  for (const char* dir : {"C:\\VOL1\\A", "C:\\VOL2\\B"}) {
    EXPECT_EQ(board.LineAbout(test, dir), board.LineAbout(real, dir));
  }
  EXPECT_EQ(board.LineAbout(real, "C:\\VOL1\\A"),
            "384 KiB free, 700 KiB wanted: file age lowered to 399 days for 1 area");
  EXPECT_EQ(board.Left("C:\\VOL1\\A"), (Names{"F200.ZIP", "F50.ZIP"}));
  // Its transcript tells the same deeds.
  const auto deeds = [](const ProgramResult& r) {
    std::vector<std::string> lines;
    for (const std::string& line : r.Lines()) {
      if (line.starts_with("Deleting File -> ")) lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(deeds(test), deeds(real));
  EXPECT_EQ(deeds(real).size(), 6u) << real.out;
}

// The record says which rule expired each entry, and its run line the ages and the target.
TEST_F(FreeSpaceTest, TheRecordTellsTheAgesTheTargetAndWhyEachEntryWent) {
  FreeSpaceBoard board;
  board.b.board.config.extraLines.push_back("AREADAYS C:\\VOL1\\A 730");
  board.b.board.config.extraLines.push_back("RECORD C:\\PCB\\VNT.JSL");
  const ProgramResult r = board.Run("700K", {"/REMOVE"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<JsonValue> lines;
  for (const std::string& line : SplitLines(board.b.Text("C:\\PCB\\VNT.JSL"))) {
    std::optional<JsonValue> value = ParseJson(line);
    ASSERT_TRUE(value) << line;
    lines.push_back(std::move(*value));
  }
  ASSERT_FALSE(lines.empty());
  const JsonValue& run = lines.front();
  EXPECT_EQ(run.Text("type"), "run");
  EXPECT_EQ(run.Number("keepfree"), 700 * kKiB);
  EXPECT_EQ(run.Number("mindays"), 100);
  const JsonValue* areas = run.Find("areadays");
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->items.size(), 1u);
  EXPECT_EQ(areas->items[0].Text("area"), "C:\\VOL1\\A");
  EXPECT_EQ(areas->items[0].Number("days"), 730);
  std::map<std::string, std::string> why;
  for (const JsonValue& line : lines) {
    if (line.Text("type") != "entry") continue;
    why[line.Text("file")] = line.Text("why") + " " + std::to_string(line.Number("limit"));
  }
  EXPECT_EQ(why, (std::map<std::string, std::string>{
                     {"OLD.ZIP", "age 730"}, {"F600.ZIP", "free 399"}, {"F400.ZIP", "free 399"}}));
}

}  // namespace
}  // namespace vnt::test
