#pragma once
// A whole Run for unit tests, wired to fakes: files in memory, a clock that moves only
// when slept on, a display with scripted keys that records the headless lines, and the
// run's progress recorded.

#include <functional>
#include <memory>
#include <string>

#include "run/run.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/recording_progress.h"
#include "support/recording_display.h"

namespace vnt::test {

/// A RecordingDisplay that also counts how often a key was looked for.
class CountingDisplay : public RecordingDisplay {
 public:
  using RecordingDisplay::RecordingDisplay;
  bool KeyWaiting() override {
    ++keyChecks;
    return RecordingDisplay::KeyWaiting();
  }
  int keyChecks = 0;
};

class TestRun {
 public:
  /// interactive: the display claims a watcher, so waits for a person are made.
  /// testRun: the run does its deeds and reads fs as a test run (/TEST) does.
  explicit TestRun(bool interactive = false, bool testRun = false);
  ~TestRun();

  /// Runs step and gives the exit code it stopped with: RunHalt's code, 1000 + the code
  /// of a run-time error, or -1 when step returned.
  int Halts(const std::function<void()>& step);
  /// count code page 437 characters of screen memory from (column, row).
  std::string ScreenText(int column, int row, int count);

  FakeFileSystem fs;

 private:
  // The test run's view of fs, the deeds of either kind of run and the printer: their
  // types stand above the folders of most tests that take a TestRun, so they are made
  // where those tests do not include them.
  struct Deeds;
  std::unique_ptr<Deeds> deeds_;
  FileSystem& Disk(bool testRun);
  Effects& EffectsOf(bool testRun);
  TextDevice& Printer();

 public:
  FakeClock clock;
  CountingDisplay display;
  Console console;
  Windows windows;
  // The run's progress reaches recorded; a test of what the screen shows adds its listener.
  // The file layer's lines are failure notices, as in the program.
  RecordingProgress recorded;
  ProgressFanOut progress;
  NoticeOutput fileLayerOutput{console, progress};
  SharedFile files;
  ErrorBox errorBox;
  Run run;
};

}  // namespace vnt::test
