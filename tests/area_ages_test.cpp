// Whole runs of vnt with AREADAYS lines: which areas are judged against their own age
// and which against NUMDAYS.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/board_run.h"
#include "support/program_run.h"

namespace vnt::test {
namespace {

// Runs the program on small boards whose config carries AREADAYS lines and checks which age each
// area is judged by. The first test removes expired files and reads the outcome from what is left
// on disk. The other two run /REPORT and look at the status panel's screen dump and at the first
// line written to stderr. Each test fills in the board description first, since Run acts on it as
// it then stands.
TEST(AreaAges, AnAreaNamedByItsDirectoryOrItsListingIsJudgedAgainstItsOwnAge) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"no AREADAYS: NUMDAYS 365 everywhere", {}, {"G1200.ZIP", "G400.ZIP", "U400.ZIP"}},
      {"by download directory",
       {"AREADAYS C:\\FILES\\GAMES 30"},
       {"G1200.ZIP", "G40.ZIP", "G400.ZIP", "U400.ZIP"}},
      {"by listing name", {"AREADAYS C:\\PCB\\DIR1 1000"}, {"G1200.ZIP", "G400.ZIP"}},
      {"keyword and name in lower case, days as NUMDAYS reads them",
       {"areadays c:\\files\\upload\\ 30 days"},
       {"G1200.ZIP", "G400.ZIP", "P100.ZIP", "U400.ZIP"}},
      {"the later of two lines naming one area",
       {"AREADAYS C:\\FILES\\GAMES 30", "AREADAYS C:\\PCB\\DIR2 2000"},
       {"U400.ZIP"}},
      {"a name spelled otherwise than the record names nothing",
       {"AREADAYS C:\\FILES\\GAMES\\ 30", "AREADAYS DIR1 30"},
       {"G1200.ZIP", "G400.ZIP", "U400.ZIP"}},
      {"kept for ever", {"AREADAYS C:\\FILES\\GAMES 32767"}, {"U400.ZIP"}},
  };
  // The ages are in the names: with 365 days U400, G400 and G1200 go, and with 30 days for the
  // upload area P100 goes too. U40 is in no expected list, so losing it fails every case.
  const std::pair<const char*, const char*> files[] = {
      {"C:\\FILES\\UTILS\\", "U40.ZIP"},   {"C:\\FILES\\UTILS\\", "U400.ZIP"},
      {"C:\\FILES\\GAMES\\", "G40.ZIP"},   {"C:\\FILES\\GAMES\\", "G400.ZIP"},
      {"C:\\FILES\\GAMES\\", "G1200.ZIP"}, {"C:\\FILES\\UPLOAD\\", "P100.ZIP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // /REMOVE deletes files, so each case needs a fresh board.
    BoardRun b;
    b.board.config.numDays = 365;
    b.board.config.extraLines = c.lines;
    b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS\\", "Utilities")
        .Add({.name = "U40.ZIP", .size = 10, .daysOld = 40})
        .Add({.name = "U400.ZIP", .size = 10, .daysOld = 400});
    b.board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\GAMES", "Games")
        .Add({.name = "G40.ZIP", .size = 10, .daysOld = 40})
        .Add({.name = "G400.ZIP", .size = 10, .daysOld = 400})
        .Add({.name = "G1200.ZIP", .size = 10, .daysOld = 1200});
    b.board.mainUpload.Add({.name = "P100.ZIP", .size = 10, .daysOld = 100});
    const ProgramResult r = b.Run({"/REMOVE"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> removed;
    for (const auto& [dir, name] : files) {
      if (!b.Exists(std::string(dir) + name)) removed.push_back(name);
    }
    // The table above starts with the U files, while the expected lists are in string order, where
    // G40.ZIP comes before G400.ZIP because a dot sorts before a digit.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, c.removed);
  }
}

// The status panel shows the age of the listing being read: here the first area's, the
// run stopped by the upload area's listing, which is missing.
TEST(AreaAges, TheStatusPanelShowsTheAgeOfTheListingRead) {
  BoardRun b;
  b.board.config.extraLines = {"AREADAYS C:\\FILES\\UTILS\\ 90"};
  b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS\\", "Utilities")
      .Add({.name = "U40.ZIP", .size = 10, .daysOld = 40});
  b.board.mainUpload.writeListing = false;
  b.env["VNT_SCREEN_DUMP"] = (b.dir / "screen.txt").string();
  const ProgramResult r = b.Run({"/REPORT"});
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  const std::vector<std::string> rows = DumpText(b.dir / "screen.txt");
  // Fatal on purpose, as row 18 is indexed next.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[18].find("Required file age : 90 day(s)  "), std::string::npos) << rows[18];
}

TEST(AreaAges, TheLogsStartLineListsThem) {
  BoardRun b;
  // The first and third lines name one area in different case. They merge into one item that keeps
  // the first line's place and spelling and takes the later value, 60. DIR9 is listed although
  // this test adds no such area.
  b.board.config.extraLines = {"AREADAYS C:\\FILES\\UPLOAD\\ 90", "AREADAYS C:\\PCB\\DIR9 30",
                               "AREADAYS c:\\files\\upload\\ 60", "KEEPFREE 2G",
                               "MINDAYS 180"};
  const ProgramResult r = b.Run({"/REPORT"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::vector<std::string> lines = SplitLines(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].ends_with(", switches /REPORT, NUMDAYS 730, AREADAYS C:\\FILES\\UPLOAD\\=60 "
                                 "C:\\PCB\\DIR9=30, KEEPFREE 2 GiB, MINDAYS 180"))
      << lines[0];
  // A report acts on nothing: no target is worked out.
  EXPECT_EQ(r.err.find("wanted"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vnt::test
