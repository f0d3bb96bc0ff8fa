#pragma once
// The shared-file layer over fakes: files in memory, a clock that moves only when
// slept on, and a console that keeps the error lines.

#include "fileio/shared_file.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/recording_console.h"

namespace vnt::test {

struct SharedLayer {
  /// retry is the text of RETRY_COUNT, or nullptr when it is unset.
  explicit SharedLayer(const char* retry = nullptr) : files(fs, clock, console, retry) {}
  FakeFileSystem fs;
  FakeClock clock;
  RecordingConsole console;
  SharedFile files;
};

}  // namespace vnt::test
