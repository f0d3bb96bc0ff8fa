#include "dirlist/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/area_fixture.h"

namespace vnt {
namespace {

using test::AreaFixture;
using test::CrLf;
using test::EntryText;

constexpr const char* kAbortLine = "[φ <ESC> Pressed...Program Aborted! φ]";

bool Logged(const test::FakeFileSystem& fs, const std::string& entry) {
  return std::find(fs.log.begin(), fs.log.end(), entry) != fs.log.end();
}

bool Shown(const test::TestRun& t, const std::string& line) {
  return std::find(t.display.lines.begin(), t.display.lines.end(), line) != t.display.lines.end();
}

// Two main-board areas and a conference with one area; /NOCONF unless told otherwise.
struct Board : AreaFixture {
  Board() {
    run.table.mainAreas = {Area{"C:\\PCB\\DIR1", "C:\\DL1\\", "Area one"},
                           Area{"C:\\PCB\\DIR2", "C:\\DL2\\", "Area two"}};
    run.settings.confFile = "C:\\PCB\\CNAMES";
    run.options.noConf = true;
    t.fs.AddDirectory("C:\\DL2");
    t.fs.AddFile("C:\\PCB\\DIR1", CrLf({" Area one", EntryText("A.ZIP", DaysAgo(5)),
                                        EntryText("B.ZIP", DaysAgo(6))}));
    t.fs.AddFile("C:\\PCB\\DIR2", CrLf({EntryText("C.ZIP", DaysAgo(7))}));
  }
};

TEST(Scan, WalksTheMainBoardThenTheConferences) {
  Board b;
  b.run.options.noConf = false;
  std::vector<std::string> block(33, " filler");
  block[0] = "SUPPORT";
  block[14] = block[15] = "";  // no upload area
  block[30] = "C:\\SUP\\DIR.LST";
  b.t.fs.AddFile("C:\\PCB\\CNAMES", CrLf(block));
  std::string record = "C:\\SUP\\DIR1";
  record.resize(30, ' ');
  record += std::string("C:\\SUP\\") + std::string(23, ' ') + std::string(35, ' ') + "\x01";
  b.t.fs.AddFile("C:\\SUP\\DIR.LST", record);
  b.t.fs.AddFile("C:\\SUP\\DIR1", CrLf({"", EntryText("D.ZIP", b.DaysAgo(8))}));
  b.run.table.confNames = {"SUPPORT"};

  EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), -1);
  EXPECT_EQ(b.run.counters.entriesRead, 4);
  EXPECT_EQ(b.run.counters.pendingChanges, 0);
  // Nothing expired: every listing keeps its bytes, no temporary file is left.
  EXPECT_EQ(b.t.fs.FileNames(),
            (std::vector<std::string>{"C:\\PCB\\CNAMES", "C:\\PCB\\DIR1", "C:\\PCB\\DIR2",
                                      "C:\\SUP\\DIR.LST", "C:\\SUP\\DIR1"}));
  // The main-board closing window has empty lines around its lines, the conference's not.
  EXPECT_EQ(
      b.t.display.lines,
      (std::vector<std::string>{"", "Closing : C:\\PCB\\DIR1", "Deleting : C:\\PCB\\DIR1.$$$", "",
                                "", "Closing : C:\\PCB\\DIR2", "Deleting : C:\\PCB\\DIR2.$$$", "",
                                "Closing : C:\\SUP\\DIR1", "Deleting : C:\\SUP\\DIR1.$$$",
                                "[ φ Program Completed Normally φ ]"}));
}

TEST(Scan, ProgressLinesCountOverAllAreas) {
  Board b;
  b.run.counters.expiredActedOn = 12;
  b.run.counters.entriesRead = 40;
  EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), -1);
  EXPECT_EQ(b.run.counters.entriesRead, 43);
  // FinishRun cleared the screen, so the rows are checked with one entry more.
  ShowEntryProgress(b.run);
  EXPECT_EQ(b.t.ScreenText(4, 19, 31), "Reading File Entry # : 44      ");
  EXPECT_EQ(b.t.ScreenText(4, 20, 27), "Expired Files Found  : 12  ");
  EXPECT_EQ(b.t.console.Screen().At(4, 19).attr, 0x0E);
}

TEST(Scan, ExcludedAreaIsNotOpened) {
  Board b;
  b.run.settings.excludeFile = "C:\\PCB\\EXCLUDE";
  b.run.excludeList = {"C:\\DL2\\"};
  b.run.excludeIndex = {"C:\\DL2\\"};
  EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), -1);
  EXPECT_TRUE(Shown(b.t, "C:\\DL2\\ <- Skipping, Found In Exclude List"));
  EXPECT_FALSE(Logged(b.t.fs, "open C:\\PCB\\DIR2"));
  EXPECT_FALSE(Logged(b.t.fs, "create C:\\PCB\\DIR2.$$$"));
  EXPECT_EQ(b.run.counters.entriesRead, 2);
}

TEST(Scan, NoConfOpensNoConferenceFile) {
  Board b;
  b.run.table.confAreas = {Area{"C:\\X\\DIR1", "C:\\X\\", "x"}};
  EXPECT_EQ(b.t.Halts([&] { ScanConferences(b.run); }), -1);
  EXPECT_EQ(b.run.table.confAreaCount(), 0);
  EXPECT_FALSE(Logged(b.t.fs, "open C:\\PCB\\CNAMES"));
}

TEST(Scan, OpenFailuresEndTheRun) {
  {
    Board b;
    b.t.fs.Delete("C:\\PCB\\DIR2");
    EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 3);
    EXPECT_EQ(b.t.display.lines.back(), "DOS ERROR: File not found C:\\PCB\\DIR2");
    EXPECT_TRUE(b.t.fs.Exists("C:\\PCB\\DIR2.$$$"));
    EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR2.$$$"), "");
    EXPECT_TRUE(b.t.console.CursorVisible());
  }
  {
    Board b;
    b.t.fs.FailFile(test::FsOp::kCreate, "C:\\PCB\\DIR1.$$$", 5);
    EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 1);
    EXPECT_NE(b.t.display.lines.back().find(" C:\\PCB\\DIR1.$$$"), std::string::npos);
    EXPECT_FALSE(Logged(b.t.fs, "open C:\\PCB\\DIR1"));
  }
}

TEST(Scan, EscapeEndsTheRunWithoutATemporaryFile) {
  const struct {
    const char* what;
    std::vector<int> keys;
  } cases[] = {
      {"before the first listing", {27}},
      {"inside the first listing", {'x', 27}},
      {"inside, before the second entry", {'x', 'y', 27}},
      {"before the second listing", {'a', 'b', 'c', 'd', 27}},
  };
  for (const auto& c : cases) {
    Board b;
    b.run.options.remove = true;  // nothing is old enough to be acted on
    const std::string dir1 = b.t.fs.Contents("C:\\PCB\\DIR1");
    b.t.display.keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 1) << c.what;
    EXPECT_EQ(b.t.display.lines.back(), kAbortLine) << c.what;
    EXPECT_FALSE(b.t.fs.Exists("C:\\PCB\\DIR1.$$$")) << c.what;
    EXPECT_FALSE(b.t.fs.Exists("C:\\PCB\\DIR2.$$$")) << c.what;
    EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR1"), dir1) << c.what;
    EXPECT_TRUE(b.t.display.keys.empty()) << c.what;
    EXPECT_NE(b.t.ScreenText(1, 24, 80).find(Utf8ToCp437(kAbortLine)), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace vnt
