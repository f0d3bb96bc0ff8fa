#include "driver/preflight.h"

#include <gtest/gtest.h>

#include <string>

#include "support/board_writer.h"
#include "support/test_run.h"

namespace vnt {
namespace {

constexpr int kReturned = -1;  // TestRun::Halts when the step returned

// A board in memory: two main-board areas sharing one listing, one conference.
struct CheckedRun : test::TestRun {
  CheckedRun() {
    fs.AddFile("C:\\PCB\\CNAMES", test::ConferenceBlockText("Main", "", "", "C:\\PCB\\DIR.LST") +
                                      test::ConferenceBlockText("SUPPORT", "", "", "C:\\PCB\\S.LST"));
    fs.AddFile("C:\\PCB\\S.LST", test::DirListRecordBytes("C:\\PCB\\S1", "C:\\FILES\\S", "S"));
    fs.AddFile("C:\\PCB\\DIR1", "");
    fs.AddFile("C:\\PCB\\S1", "");
    fs.AddDirectory("C:\\OFFLINE");
    run.options.move = run.options.report = true;
    run.settings.confFile = "C:\\PCB\\CNAMES";
    run.settings.offlineDir = "C:\\OFFLINE";
    run.settings.reportFile = "C:\\VNT.RPT";
    FirstListing("C:\\PCB\\DIR1");
    run.table.confNames = {"SUPPORT"};
  }
  void FirstListing(const char* name) {
    run.table.mainAreas = {{name, "C:\\FILES\\ONE", "One"},
                           {"c:\\pcb\\dir1", "C:\\FILES\\TWO", "Two"}};
  }
};

TEST(CheckBeforeChanges, OnlyLooksAndLeavesNothingOpen) {
  CheckedRun t;
  EXPECT_EQ(t.Halts([&] { CheckBeforeChanges(t.run); }), kReturned);
  for (const test::FsOp op : {test::FsOp::kCreateNew, test::FsOp::kWrite,
                              test::FsOp::kDelete, test::FsOp::kRename, test::FsOp::kReplace,
                              test::FsOp::kLink, test::FsOp::kSetLength, test::FsOp::kTimes,
                              test::FsOp::kOwner, test::FsOp::kLock}) {
    EXPECT_EQ(t.fs.Calls(op), 0) << static_cast<int>(op);
  }
  EXPECT_EQ(t.fs.OpenHandles(), 0);
  // The conference file, its DIR-list file and each listing once (two areas share one).
  EXPECT_EQ(t.fs.Calls(test::FsOp::kOpen), 4);
  // The run's own table is filled by the scan, later.
  EXPECT_EQ(t.run.table.confNames, std::vector<std::string>{"SUPPORT"});
  EXPECT_TRUE(t.run.table.confAreas.empty());
}

// The code the scan would have stopped with, for each thing it would have met first.
TEST(CheckBeforeChanges, StopsWithTheCodeTheRunWouldHaveMet) {
  struct Case {
    const char* what;
    void (*spoil)(CheckedRun&);
    int code;
  };
  const Case cases[] = {
      {"no off-line directory", [](CheckedRun& t) { t.run.settings.offlineDir = "C:\\NONE"; },
       1000 + 3},
      {"a listing missing", [](CheckedRun& t) { t.FirstListing("C:\\PCB\\DIR9"); },
       3},
      {"a listing's directory missing",
       [](CheckedRun& t) { t.FirstListing("C:\\NOPE\\DIR1"); }, 1},
      {"a conference not in the file", [](CheckedRun& t) { t.run.table.confNames = {"SUPPROT"}; },
       1000 + 2},
      {"a conference's DIR-list file missing",
       [](CheckedRun& t) { t.fs.Delete("C:\\PCB\\S.LST"); }, 1000 + 2},
      {"a conference listing missing", [](CheckedRun& t) { t.fs.Delete("C:\\PCB\\S1"); }, 3},
      {"no report directory", [](CheckedRun& t) { t.run.settings.reportFile = "C:\\NOPE\\R"; },
       1000 + 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckedRun t;
    c.spoil(t);
    EXPECT_EQ(t.Halts([&] { CheckBeforeChanges(t.run); }), c.code);
    EXPECT_EQ(t.fs.OpenHandles(), 0);
  }
  // /NOCONF and /CONF leave out the side they do not scan.
  CheckedRun noConf;
  noConf.run.options.noConf = true;
  noConf.run.table.confNames = {"SUPPROT"};
  EXPECT_EQ(noConf.Halts([&] { CheckBeforeChanges(noConf.run); }), kReturned);
  CheckedRun confOnly;
  confOnly.run.options.conf = true;
  confOnly.FirstListing("C:\\PCB\\DIR9");
  EXPECT_EQ(confOnly.Halts([&] { CheckBeforeChanges(confOnly.run); }), kReturned);
}

}  // namespace
}  // namespace vnt
