// The run-time error box as it stands on the screen at the end of the run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/program_run.h"

namespace vnt::test {
namespace {

// The box is written over the progress log, from the cursor across the screen; what
// the log showed beside its rows, inside the log's window, does not stay there.
TEST(ErrorBox, CoversTheLogLinesUnderIt) {
  BoardRun b;
  Area& area = b.board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS", "Utilities");
  for (int i = 1; i <= 12; ++i) {
    area.Add({.name = "LONGNAME." + std::to_string(100 + i), .size = 10, .daysOld = 12000});
  }
  b.board.Write();
  const std::string stuck = b.board.HostPath("C:\\FILES\\UTILS\\LONGNAME.112").string();
  if (std::system(("chattr +i '" + stuck + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system cannot make a file immutable";
  }
  b.env["VNT_SCREEN_DUMP"] = (b.dir / "dump.txt").string();
  const ProgramResult r = b.Run({"/REMOVE"}, false);
  (void)!std::system(("chattr -i '" + stuck + "'").c_str());
  EXPECT_EQ(r.exitCode, 5) << r.out;
  const std::vector<std::string> text = DumpText(b.dir / "dump.txt");
  ASSERT_EQ(text.size(), 25u);
  int boxRows = 0;
  for (const std::string& row : text) {
    if (!row.starts_with("▒▒▒▒▒")) continue;  // a row of the box, not of a window
    ++boxRows;
    EXPECT_EQ(row.find('*'), std::string::npos) << row;
  }
  EXPECT_EQ(boxRows, 4);
  bool logBelow = false;  // the log lines the box did not cover are all there
  for (const std::string& row : text) {
    logBelow |= row.find("LONGNAME.112 *** 12000 Days Old ***") != std::string::npos;
  }
  EXPECT_TRUE(logBelow);
}

}  // namespace
}  // namespace vnt::test
