/*
 * Builds a Run over fakes, choosing by testRun which file system and effects it gets. Deeds is
 * made first because Disk, EffectsOf and Printer reach into it while the later members are being
 * constructed.
 */
#include "support/test_run.h"

#include <algorithm>
#include <optional>

#include "actions/printer.h"
#include "dirlist/disk_effects.h"
#include "dirlist/test_run_effects.h"
#include "fileio/run_error.h"
#include "support/screen_rows.h"

namespace vnt::test {

struct TestRun::Deeds {
  explicit Deeds(FakeFileSystem& fs) : view(fs), test(view) {}
  TestRunView view;
  TestRunEffects test;
  // DiskEffects needs the shared files, which do not exist yet when Deeds is made; EffectsOf fills
  // this in for an ordinary run only.
  std::optional<DiskEffects> disk;  // made once the run's files are
  vnt::Printer printer{"cat > /dev/null"};
};

TestRun::TestRun(bool interactive, bool testRun)
    : deeds_(std::make_unique<Deeds>(fs)),
      display(interactive),
      console(display, clock),
      windows(console),
      files(Disk(testRun), clock, fileLayerOutput, "1"),
      run(Services{files.Fs(), clock, console, windows, files, errorBox, progress,
                   EffectsOf(testRun), Printer()}) {
  progress.Add(recorded);
  windows.InitWindows();
}

TestRun::~TestRun() = default;

FileSystem& TestRun::Disk(bool testRun) {
  return testRun ? static_cast<FileSystem&>(deeds_->view) : fs;
}

Effects& TestRun::EffectsOf(bool testRun) {
  if (testRun) return deeds_->test;
  deeds_->disk.emplace(fs, files);
  return *deeds_->disk;
}

TextDevice& TestRun::Printer() { return deeds_->printer; }

int TestRun::Halts(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunHalt& halt) {
    return halt.exitCode;
  } catch (const RuntimeError& error) {
    // The offset keeps the two kinds of stop apart: run-time error 2 gives 1002.
    return 1000 + error.code;
  }
  return -1;
}

std::string TestRun::ScreenText(int column, int row, int count) {
  // Both column ends are included, so column 5 with count 3 reads 5 to 7; the end is held to the
  // last column.
  return RowText(console.Screen(), row, column, std::min(column + count - 1, kScreenColumns));
}

}  // namespace vnt::test
