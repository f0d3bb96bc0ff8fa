#include "support/test_run.h"

#include <algorithm>

#include "fileio/run_error.h"
#include "support/screen_rows.h"

namespace vnt::test {

TestRun::TestRun(bool interactive, bool testRun)
    : display(interactive),
      console(display, clock),
      windows(console),
      files(testRun ? static_cast<FileSystem&>(testView) : fs, clock, fileLayerOutput, "1"),
      diskEffects(fs, files),
      run(Services{files.Fs(), clock, console, windows, files, errorBox, progress,
                   testRun ? static_cast<Effects&>(testEffects) : diskEffects, printer}) {
  progress.Add(recorded);
  windows.InitWindows();
}

int TestRun::Halts(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunHalt& halt) {
    return halt.exitCode;
  } catch (const RuntimeError& error) {
    return 1000 + error.code;
  }
  return -1;
}

std::string TestRun::ScreenText(int column, int row, int count) {
  return RowText(console.Screen(), row, column, std::min(column + count - 1, kScreenColumns));
}

}  // namespace vnt::test
