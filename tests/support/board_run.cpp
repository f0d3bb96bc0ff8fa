#include "support/board_run.h"

#include <algorithm>

namespace vnt::test {

BoardRun::BoardRun() : board(dir.path()) {
  board.mainUpload.dirFile = "C:\\PCB\\UPLOAD";
  board.mainUpload.downloadPath = "C:\\FILES\\UPLOAD\\";
  board.config.numDays = 730;
  board.config.reportFile = "C:\\VNT.RPT";
}

ProgramResult BoardRun::Run(const std::vector<std::string>& switches, bool write) {
  if (write) board.Write();
  std::vector<std::string> args = {board.configPath.string()};
  args.insert(args.end(), switches.begin(), switches.end());
  // File times stay the disk's: libfaketime would fake some looks at a file's time and
  // not others, and a moved file is checked to be unchanged by its time.
  std::map<std::string, std::string> all = {{"VNT_DRIVE_C", dir.path().string()},
                                            {"RETRY_COUNT", "1"},
                                            {"LD_PRELOAD", FakeTimeLibrary()},
                                            {"FAKETIME", "+0 x100"},
                                            {"NO_FAKE_STAT", "1"}};
  all.insert(env.begin(), env.end());
  return RunVnt(args, dir.path(), all);
}

bool HasLine(const ProgramResult& r, const std::string& line) {
  const std::vector<std::string> lines = r.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace vnt::test
