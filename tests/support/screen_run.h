#pragma once
// A TestRun whose progress is also shown on its screen and in its headless lines, as
// the program shows it: for tests of the steps whose lines the operator reads.

#include "driver/screen_progress.h"
#include "support/test_run.h"

namespace vnt::test {

class ScreenRun : public TestRun {
 public:
  explicit ScreenRun(bool interactive = false, bool testRun = false)
      : TestRun(interactive, testRun) {
    progress.Add(screen);
  }

  ScreenProgress screen{console, windows};
};

}  // namespace vnt::test
