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

const std::string kAborted = "notice aborted: " + AbortedLine();

bool Logged(const test::FakeFileSystem& fs, const std::string& entry) {
  return std::find(fs.log.begin(), fs.log.end(), entry) != fs.log.end();
}

bool Told(const test::TestRun& t, const std::string& event) {
  const std::vector<std::string>& events = t.recorded.events;
  return std::find(events.begin(), events.end(), event) != events.end();
}

std::string LastNotice(const test::TestRun& t) {
  const std::vector<std::string> notices = t.recorded.Lines("notice");
  return notices.empty() ? "" : notices.back();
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

TEST(Scan, WalksTheMainBoardThenTheConferences) {
  Board b;
  b.AddConference();

  EXPECT_EQ(b.t.Halts([&] {
    ScanMainBoard(b.run);
    ScanConferences(b.run);
  }), -1);
  EXPECT_EQ(b.run.counters.entriesRead, 4);
  EXPECT_EQ(b.run.counters.pendingChanges, 0);
  // Nothing expired: every listing keeps its bytes, no temporary file is left.
  EXPECT_EQ(b.t.fs.FileNames(),
            (std::vector<std::string>{"C:\\PCB\\CNAMES", "C:\\PCB\\DIR1", "C:\\PCB\\DIR2",
                                      "C:\\SUP\\DIR.LST", "C:\\SUP\\DIR1"}));
  EXPECT_EQ(b.t.recorded.events,
            (std::vector<std::string>{
                "area main: C:\\PCB\\DIR1", "listing opened main", "judged A.ZIP young 5 #1",
                "judged B.ZIP young 6 #2", "closing main",
                "step closing unchanged: C:\\PCB\\DIR1",
                "step deleting temporary: C:\\PCB\\DIR1.$$$", "closed main, unchanged",
                "listing finished C:\\PCB\\DIR1: unchanged",
                "area main: C:\\PCB\\DIR2", "listing opened main", "judged C.ZIP young 7 #3",
                "closing main", "step closing unchanged: C:\\PCB\\DIR2",
                "step deleting temporary: C:\\PCB\\DIR2.$$$", "closed main, unchanged",
                "listing finished C:\\PCB\\DIR2: unchanged",
                "loading conference files", "area conferences: C:\\SUP\\DIR1",
                "listing opened conferences", "judged D.ZIP young 8 #4", "closing conferences",
                "step closing unchanged: C:\\SUP\\DIR1",
                "step deleting temporary: C:\\SUP\\DIR1.$$$", "closed conferences, unchanged",
                "listing finished C:\\SUP\\DIR1: unchanged"}));
}

TEST(Scan, ProgressLinesCountOverAllAreas) {
  Board b;
  b.run.counters.expiredActedOn = 12;
  b.run.counters.entriesRead = 40;
  EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), -1);
  EXPECT_EQ(b.run.counters.entriesRead, 43);
  EXPECT_EQ(b.t.recorded.Lines("judged"),
            (std::vector<std::string>{"judged A.ZIP young 5 #41", "judged B.ZIP young 6 #42",
                                      "judged C.ZIP young 7 #43"}));
}

TEST(Scan, ExcludedAreaIsNotOpened) {
  Board b;
  b.run.settings.excludeFile = "C:\\PCB\\EXCLUDE";
  b.run.excludeList.Add("C:\\DL2\\");
  EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), -1);
  EXPECT_TRUE(Told(b.t, "notice area excluded: C:\\DL2\\ <- Skipping, Found In Exclude List"));
  EXPECT_FALSE(Logged(b.t.fs, "open C:\\PCB\\DIR2"));
  EXPECT_FALSE(Logged(b.t.fs, "createnew C:\\PCB\\DIR2.$$$"));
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
    EXPECT_EQ(LastNotice(b.t), "notice failed call: DOS ERROR: File not found C:\\PCB\\DIR2 (at C:\\PCB\\DIR2)");
    EXPECT_TRUE(b.t.fs.Exists("C:\\PCB\\DIR2.$$$"));
    EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR2.$$$"), "");
    EXPECT_EQ(b.t.recorded.events.back(), "halting");
  }
  {
    Board b;
    b.t.fs.FailFile(test::FsOp::kCreateNew, "C:\\PCB\\DIR1.$$$", 5);
    EXPECT_EQ(b.t.Halts([&] { ScanMainBoard(b.run); }), 1);
    EXPECT_NE(LastNotice(b.t).find(" C:\\PCB\\DIR1.$$$"), std::string::npos);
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
    EXPECT_EQ(LastNotice(b.t), kAborted) << c.what;
    EXPECT_FALSE(b.t.fs.Exists("C:\\PCB\\DIR1.$$$")) << c.what;
    EXPECT_FALSE(b.t.fs.Exists("C:\\PCB\\DIR2.$$$")) << c.what;
    EXPECT_EQ(b.t.fs.Contents("C:\\PCB\\DIR1"), dir1) << c.what;
    EXPECT_TRUE(b.t.display.keys.empty()) << c.what;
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
      EXPECT_EQ(LastNotice(b.t), kAborted) << c.what;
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
