// A run that removes, moves or truncates looks at what it needs before its first change:
// whole runs on boards set up wrong, on the real file system, that must leave every
// file and directory as it was, stop with the code the run would have met, and say on
// stderr which file failed and where on the host it is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <tuple>

#include "support/board_run.h"
#include "support/board_writer.h"
#include "support/program_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Every entry under root: its kind, bytes and modification time. A file made and
// removed again still moves its directory's time.
using Tree = std::map<std::string, std::tuple<int, std::string, int64_t>>;

Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st{};
    if (lstat(entry.path().c_str(), &st) != 0) continue;  // gone meanwhile: not in the tree
    const int64_t mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    const bool regular = S_ISREG(st.st_mode);
    tree[fs::relative(entry.path(), root).string()] = {
        static_cast<int>(st.st_mode & S_IFMT), regular ? ReadFile(entry.path()) : "", mtime};
  }
  return tree;
}

bool Immutable(const fs::path& dir, bool on) {
  const std::string command =
      std::string("chattr ") + (on ? "+i" : "-i") + " '" + dir.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Two main-board areas and a conference, each with an expired file; the second main
// area is where most cases go wrong, so that a run without the check would have acted
// on the first already.
struct CheckedBoard : BoardRun {
  CheckedBoard() {
    board.config.offlineDir = "C:\\OFFLINE";
    board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE", "One")
        .Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old one"});
    board.AddMainArea(second, "C:\\FILES\\TWO", "Two")
        .Add({.name = "GONE.ZIP", .size = 10, .daysOld = 900, .description = "Older"});
    board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT\\DIR.LST")
        .AddArea("C:\\PCB\\SUPPORT\\DIR1", "C:\\FILES\\SUPPORT", "Support")
        .Add({.name = "HELP.ZIP", .size = 10, .daysOld = 800, .description = "Help"});
    board.config.confs = {"SUPPORT"};
    env["VNT_DRIVE_D"] = "";  // never mapped, whatever the test's own environment says
  }
  ~CheckedBoard() {
    if (!sealed.empty()) Immutable(sealed, false);  // so that the directory can go
  }
  // The second main area's listing under another name; `written` false leaves it missing.
  void MoveSecondListing(const std::string& name, bool written) {
    second = name;
    board.mainAreas.clear();
    board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\ONE", "One")
        .Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800});
    Area& area = board.AddMainArea(second, "C:\\FILES\\TWO", "Two");
    area.Add({.name = "GONE.ZIP", .size = 10, .daysOld = 900});
    area.writeListing = written;
  }
  bool Seal(const fs::path& dir) {
    if (!Immutable(dir, true)) return false;
    sealed = dir;
    return true;
  }
  std::string second = "C:\\PCB\\DIR2";
  fs::path sealed;
};

struct Misconfiguration {
  const char* what;
  std::function<void(CheckedBoard&)> before;  // before the board is written
  std::function<bool(CheckedBoard&)> after;   // after it is written; false: not here
  int exitCode;                               // the run's code, with the check and without
  const char* stderrLine;                     // "<C>" stands for the host directory of C:
  const char* reportLine;                     // a line a /REPORT run still prints
  int reportExitCode;                         // a /REPORT run's code, as before
};

const Misconfiguration kCases[] = {
    {"a misspelt CONFS name",
     [](CheckedBoard& b) { b.board.config.confs = {"SUPPROT"}; }, nullptr, 2,
     "vnt: run-time error 2 (file not found) opening SUPPROT (<C>/SUPPROT)",
     "Reporting File -> GONE.ZIP *** 900 Days Old ***", 2},
    {"an off-line directory that is not there", nullptr,
     [](CheckedBoard& b) { return fs::remove(b.board.HostPath("C:\\OFFLINE")); }, 3,
     "vnt: run-time error 3 (path not found) creating a file in C:\\OFFLINE (<C>/OFFLINE)",
     "Reporting File -> HELP.ZIP *** 800 Days Old ***", 0},
    {"a listing on a drive that is not mapped",
     [](CheckedBoard& b) { b.MoveSecondListing("D:\\PCB\\DIR2", false); },
     nullptr, 1, "vnt: DOS ERROR: Path not found D:\\PCB\\DIR2.$$$ (drive D: is not mapped)",
     "Reporting File -> OLD.ZIP *** 800 Days Old ***", 1},
    {"a listing that is no regular file", nullptr,
     [](CheckedBoard& b) {
       const fs::path listing = b.board.HostPath(b.second);
       fs::remove(listing);
       return fs::create_directory(listing);
     },
     3, "vnt: DOS error [ACCESS DENIED] on file [C:\\PCB\\DIR2] during [OPEN] (<C>/PCB/DIR2)",
     "Reporting File -> OLD.ZIP *** 800 Days Old ***", 3},
    {"a listing whose directory takes no file",
     [](CheckedBoard& b) { b.MoveSecondListing("C:\\PCB\\SEALED\\DIR2", true); },
     [](CheckedBoard& b) { return b.Seal(b.board.HostPath("C:\\PCB\\SEALED")); }, 1,
     "vnt: DOS ERROR: File access denied C:\\PCB\\SEALED\\DIR2.$$$ (<C>/PCB/SEALED/DIR2.$$$)",
     "Reporting File -> OLD.ZIP *** 800 Days Old ***", 1},
};

std::string WithHost(std::string text, const fs::path& driveC) {
  const std::string token = "<C>";
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    text.replace(at, token.size(), driveC.string());
  }
  return text;
}

bool HasErrLine(const ProgramResult& r, const std::string& line) {
  for (const std::string& each : SplitLines(r.err)) {
    if (each == line) return true;
  }
  return false;
}

TEST(CheckBeforeChanges, AMisconfiguredBoardIsLeftAsItWasWithTheRunsCode) {
  for (const Misconfiguration& c : kCases) {
    SCOPED_TRACE(c.what);
    CheckedBoard b;
    if (c.before) c.before(b);
    b.board.Write();
    if (c.after && !c.after(b)) {
      std::cout << "not set up here, left out: " << c.what << "\n";
      continue;
    }
    const Tree before = Snapshot(b.dir.path());
    const ProgramResult moved = b.Run({"/MOVE"}, false);
    const Tree after = Snapshot(b.dir.path());
    EXPECT_EQ(moved.exitCode, c.exitCode) << moved.out << moved.err;
    EXPECT_TRUE(before == after) << "the board changed\n" << moved.out;
    EXPECT_TRUE(HasErrLine(moved, WithHost(c.stderrLine, b.dir.path()))) << moved.err;
    EXPECT_NE(moved.err.find("vnt: checked before any change: "), std::string::npos) << moved.err;
    EXPECT_NE(moved.err.find("; failed: "), std::string::npos) << moved.err;
    EXPECT_EQ(moved.out.find("Moving File"), std::string::npos) << moved.out;

    // A report changes nothing but the report: it is not checked, and goes as far as before.
    const ProgramResult reported = b.Run({"/REPORT"}, false);
    EXPECT_EQ(reported.exitCode, c.reportExitCode) << reported.out << reported.err;
    EXPECT_TRUE(HasLine(reported, c.reportLine)) << reported.out;
    EXPECT_EQ(reported.err.find("checked before any change"), std::string::npos) << reported.err;
  }
}

// A board with nothing wrong passes the check, which the log tells of, and the run acts.
TEST(CheckBeforeChanges, AWellSetUpBoardIsCheckedAndActedOn) {
  CheckedBoard b;
  const ProgramResult r = b.Run({"/REPORT", "/MOVE"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasErrLine(r,
                         "vnt: checked before any change: 4 listings and the directories of "
                         "their new texts, the report C:\\VNT.RPT, the off-line directory "
                         "C:\\OFFLINE, drive C:, 1 conference"))
      << r.err;
  EXPECT_TRUE(b.Exists("C:\\OFFLINE\\OLD.ZIP"));
  EXPECT_TRUE(b.Exists("C:\\OFFLINE\\HELP.ZIP"));
  EXPECT_NE(b.Text("C:\\VNT.RPT").find("HELP.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace vnt::test
