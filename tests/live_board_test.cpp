// Whole runs beside a live board: a test run (/TEST) that changes nothing but its
// report, on the real file system.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/demo_board.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Everything a run could change under a directory: each entry's name, type, mode,
// size, modification time and bytes.
std::map<std::string, std::string> TreeState(const fs::path& root,
                                             const std::string& skip = "") {
  std::map<std::string, std::string> state;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (name == skip) continue;
    struct stat st {};
    lstat(e.path().c_str(), &st);
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) text += " " + std::to_string(std::hash<std::string>{}(ReadFile(e.path())));
    state[name] = text;
  }
  return state;
}

// The day's date at a fixed time, so that two runs write the same report headers.
std::map<std::string, std::string> StandingClock(const fs::path& driveC) {
  const CivilDate today = Today();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d 09:05:03", today.year, today.month,
                today.day);
  return {{"VNT_DRIVE_C", driveC.string()},
          {"LD_PRELOAD", FakeTimeLibrary()},
          {"FAKETIME", stamp},
          {"NO_FAKE_STAT", "1"}};
}

struct BoardRun {
  TempDir drive;
  TempDir outside;  // the printer's output lands here
  ProgramResult result;

  explicit BoardRun(const std::vector<std::string>& switches) {
    Board board = DemoBoard(drive.path());
    board.Write();
    before = TreeState(drive.path());
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    std::map<std::string, std::string> env = StandingClock(drive.path());
    env["VNT_PRINTER"] = "cat > '" + (outside / "printed").string() + "'";
    result = RunVnt(args, drive.path(), env);
  }
  std::string Report() const { return ReadFile(drive / "VNT.RPT"); }
  std::string Printed() const { return ReadFile(outside / "printed"); }
  std::map<std::string, std::string> before;
};

const char* kStarted = "Test run: nothing on disk is changed";
const char* kEnded = "Test run ended: nothing on disk was changed";

TEST(TestRun, ChangesNothingButTheReportUnderEverySwitchSet) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const std::vector<std::vector<std::string>> switchSets = {
      {"/REPORT"},
      {"/PRINT"},
      {"/MOVE"},
      {"/MOVE", "/REPORT", "/APPDESC"},
      {"/REMOVE"},
      {"/REMOVE", "/REPORT"},
      {"/TRUNC", "/REPORT", "/APPDESC"},
      {"/TRUNC", "/MOVE", "/REMOVE", "/REPORT"},
      {"/MOVE", "/CONF", "/REPORT"},
      {"/REMOVE", "/NOCONF", "/PRINT"},
      {"/TRUNC", "/RESTSCR"},
  };
  for (const std::vector<std::string>& switches : switchSets) {
    std::string label;
    for (const std::string& s : switches) label += s + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> testSwitches = switches;
    testSwitches.push_back("/TEST");
    BoardRun test(testSwitches);
    BoardRun real(switches);
    ASSERT_EQ(test.result.exitCode, 0) << test.result.out << test.result.err;
    ASSERT_EQ(real.result.exitCode, 0) << real.result.out << real.result.err;

    EXPECT_EQ(TreeState(test.drive.path(), "VNT.RPT"), test.before);
    EXPECT_NE(TreeState(real.drive.path(), "VNT.RPT"), real.before) << "the real run acted";
    EXPECT_EQ(test.Report(), real.Report());
    EXPECT_EQ(test.Printed(), real.Printed());

    // The transcript is the real run's, framed by the two test-run lines.
    std::vector<std::string> lines = test.result.Lines();
    const auto started = std::find(lines.begin(), lines.end(), kStarted);
    const auto ended = std::find(lines.begin(), lines.end(), kEnded);
    ASSERT_NE(started, lines.end());
    ASSERT_NE(ended, lines.end());
    EXPECT_LT(started, ended);
    lines.erase(ended);
    lines.erase(std::find(lines.begin(), lines.end(), kStarted));
    EXPECT_EQ(lines, real.result.Lines());
  }
}

}  // namespace
}  // namespace vnt::test
