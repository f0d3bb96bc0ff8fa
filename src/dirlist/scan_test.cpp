#include "dirlist/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/run_order.h"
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

  // The conference SUPPORT with one area, C:\SUP\DIR1, and no upload area.
  void AddConference() {
    run.options.noConf = false;
    std::vector<std::string> block(33, " filler");
    block[0] = "SUPPORT";
    block[14] = block[15] = "";
    block[30] = "C:\\SUP\\DIR.LST";
    t.fs.AddFile("C:\\PCB\\CNAMES", CrLf(block));
    std::string record = "C:\\SUP\\DIR1";
    record.resize(30, ' ');
    record += std::string("C:\\SUP\\") + std::string(23, ' ') + std::string(35, ' ') + "\x01";
    t.fs.AddFile("C:\\SUP\\DIR.LST", record);
    t.fs.AddFile("C:\\SUP\\DIR1", CrLf({"", EntryText("D.ZIP", DaysAgo(8))}));
    run.table.confNames = {"SUPPORT"};
  }
};

// True when count cells from (column, row) on all hold attr.
bool AllInAttr(test::TestRun& t, int column, int row, int count, uint8_t attr) {
  for (int k = 0; k < count; ++k) {
    if (t.console.Screen().At(column + k, row).attr != attr) return false;
  }
  return true;
}

TEST(Scan, WalksTheMainBoardThenTheConferences) {
  Board b;
  b.AddConference();

  EXPECT_EQ(b.t.Halts([&] { RunScans(b.run); }), -1);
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
  EXPECT_EQ(b.t.Halts([&] { RunScans(b.run); }), -1);
  EXPECT_EQ(b.run.counters.entriesRead, 43);
  // FinishRun cleared the screen, so the rows are checked with one entry more.
  ++b.run.counters.entriesRead;
  b.t.progress.EntryCounted(b.run.counters);
  EXPECT_EQ(b.t.ScreenText(4, 19, 31), "Reading File Entry # : 44      ");
  EXPECT_EQ(b.t.ScreenText(4, 20, 27), "Expired Files Found  : 12  ");
  EXPECT_EQ(b.t.console.Screen().At(4, 19).attr, 0x0E);
}

// The run stops when the second listing is missing, with the screen as the scan left it.
TEST(Scan, ProgressLinesStandInTheirPlacesAndColours) {
  Board b;
  b.run.settings.excludeFile = "C:\\PCB\\EXCLUDE";
  b.run.excludeList.Add("C:\\DL1\\");
  b.t.fs.Delete("C:\\PCB\\DIR2");
  ASSERT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 3);
  const struct {
    int column, row;
    std::string text;
    uint8_t attr;
  } lines[] = {
      {11, 15, " Current Dir File -> Area two" + std::string(29, ' '), 0x6E},
      {12, 13, "C:\\DL1\\ <- Skipping, Found In Exclude List", 0x0A},  // scrolled up once
  };
  for (const auto& l : lines) {
    const int width = static_cast<int>(l.text.size());
    EXPECT_EQ(b.t.ScreenText(l.column, l.row, width), l.text);
    EXPECT_TRUE(AllInAttr(b.t, l.column, l.row, width, l.attr)) << l.text;
  }
}

// A read that fails inside the first listing stops the run there: the DOS error line
// shows the console colour of the listing's actions, the frame the scan's title.
TEST(Scan, TitleAndConsoleColourOfEachScan) {
  const struct {
    bool conference;
    const char* listing;
    const char* title;
    uint8_t consoleAttr;
  } cases[] = {
      {false, "C:\\PCB\\DIR1", "[ φ   Reading Main Board Files   φ ]", 0x0A},
      {true, "C:\\SUP\\DIR1", "[ φ   Reading Conference Files   φ ]", 0x0D},
  };
  for (const auto& c : cases) {
    Board b;
    b.AddConference();
    b.t.fs.FailFile(test::FsOp::kRead, c.listing, 6);
    ASSERT_EQ(b.t.Halts([&] {
      if (c.conference) {
        ScanConferences(b.run);
      } else {
        ScanMainBoard(b.run);
      }
    }), 1100) << c.listing;
    const std::string title = Utf8ToCp437(c.title);
    const size_t at = b.t.ScreenText(10, 3, 60).find(title);
    ASSERT_NE(at, std::string::npos) << c.listing;
    EXPECT_TRUE(AllInAttr(b.t, 10 + static_cast<int>(at), 3, static_cast<int>(title.size()), 0x1F))
        << c.listing;
    const std::string error = std::string(" DOS error [6] on file [") + c.listing + "] during [READ]";
    EXPECT_EQ(b.t.ScreenText(11, 4, static_cast<int>(error.size())), error) << c.listing;
    EXPECT_TRUE(AllInAttr(b.t, 11, 4, static_cast<int>(error.size()), c.consoleAttr)) << c.listing;
  }
}

TEST(Scan, ExcludedAreaIsNotOpened) {
  Board b;
  b.run.settings.excludeFile = "C:\\PCB\\EXCLUDE";
  b.run.excludeList.Add("C:\\DL2\\");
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
    b.t.fs.FailFile(test::FsOp::kCreateNew, "C:\\PCB\\DIR1.$$$", 5);
    EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 1);
    EXPECT_NE(b.t.display.lines.back().find(" C:\\PCB\\DIR1.$$$"), std::string::npos);
    // The listing, open for the look at its locks, is not left open.
    EXPECT_EQ(b.t.fs.OpenHandles(), 0);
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
    const std::string abort = Utf8ToCp437(kAbortLine);
    const size_t at = b.t.ScreenText(1, 24, 80).find(abort);
    EXPECT_EQ(at, 20u) << c.what << ": from column 21, as a field of 39 centred in 2 to 78";
    EXPECT_TRUE(AllInAttr(b.t, 1 + static_cast<int>(at), 24, static_cast<int>(abort.size()), 0x8C))
        << c.what << ": blinking light red on black";
  }
}

// Listings are renamed a group at a time: their new texts are put on stable storage in
// one step, then each is renamed after its last looks, and their directory is synced
// once. A run stopped in a listing renames those finished before it, and leaves the one
// it was in with its old text.
TEST(Scan, ListingsAreRenamedAGroupAtATime) {
  const struct {
    const char* what;
    std::vector<int> keys;
  } cases[] = {{"a whole scan", {}}, {"ESC in the second listing", {'a', 'b', 'c', 'd', 27}}};
  for (const auto& c : cases) {
    Board b;
    b.run.commit.Group(true);
    b.run.options.remove = true;
    b.t.fs.AddFile("C:\\PCB\\DIR1", CrLf({" Area one", EntryText("A.ZIP", b.DaysAgo(900))}));
    b.t.fs.AddFile("C:\\PCB\\DIR2", CrLf({EntryText("B.ZIP", b.DaysAgo(5)),
                                          EntryText("C.ZIP", b.DaysAgo(900))}));
    b.t.fs.AddFile("C:\\DL1\\A.ZIP", "a");
    b.t.fs.AddFile("C:\\DL2\\C.ZIP", "c");
    b.t.display.keys.assign(c.keys.begin(), c.keys.end());
    b.t.Halts([&] { ScanMainBoard(b.run); });
    const std::vector<std::string>& log = b.t.fs.log;
    auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    auto count = [&](const std::string& prefix) {
      return std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.starts_with(prefix); });
    };
    const auto replaced = at("replace C:\\PCB\\DIR1.$$$ C:\\PCB\\DIR1");
    ASSERT_LT(replaced, std::ssize(log)) << c.what;
    const auto synced = at("syncdir C:\\PCB\\DIR1");
    ASSERT_LT(synced, std::ssize(log)) << c.what;
    EXPECT_LT(at("syncfs C:\\PCB\\DIR1.$$$"), replaced) << c.what;
    EXPECT_LT(replaced, synced) << c.what;
    EXPECT_EQ(count("syncdir "), 1) << c.what << ": one sync for the directory of both listings";
    EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR1"), CrLf({" Area one"})) << c.what;
    EXPECT_FALSE(b.t.fs.Exists("C:\\DL1\\A.ZIP")) << c.what;
    if (c.keys.empty()) {
      EXPECT_EQ(b.t.fs.OpenHandles(), 0) << c.what;
      EXPECT_EQ(count("syncfs "), 1) << c.what << ": one sync for the texts of both listings";
      EXPECT_LT(at("replace C:\\PCB\\DIR2.$$$ C:\\PCB\\DIR2"), synced) << c.what;
      EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR2"), CrLf({EntryText("B.ZIP", b.DaysAgo(5))}));
    } else {
      EXPECT_EQ(b.t.display.lines.back(), kAbortLine) << c.what;
      EXPECT_FALSE(b.t.fs.Exists("C:\\PCB\\DIR2.$$$")) << c.what;
    }
  }
}

// Two areas that share one listing: the second reads what the first wrote, so its group
// is committed before the listing is opened again.
TEST(Scan, AListingTwoAreasShareIsReadAgainWithItsNewText) {
  Board b;
  b.run.commit.Group(true);
  b.run.options.remove = true;
  b.run.table.mainAreas.push_back(b.run.table.mainAreas.front());
  b.t.fs.AddFile("C:\\PCB\\DIR1", CrLf({" Area one", EntryText("A.ZIP", b.DaysAgo(900)),
                                        EntryText("K.ZIP", b.DaysAgo(5))}));
  b.t.fs.AddFile("C:\\DL1\\A.ZIP", "a");
  ScanMainBoard(b.run);
  EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR1"), CrLf({" Area one", EntryText("K.ZIP", b.DaysAgo(5))}));
  const std::vector<std::string>& log = b.t.fs.log;
  const auto replaced = std::find(log.begin(), log.end(), "replace C:\\PCB\\DIR1.$$$ C:\\PCB\\DIR1");
  ASSERT_NE(replaced, log.end());
  EXPECT_NE(std::find(replaced, log.end(), "open C:\\PCB\\DIR1"), log.end());
}

}  // namespace
}  // namespace vnt
