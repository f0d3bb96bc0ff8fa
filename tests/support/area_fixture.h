#pragma once
// A run set up as a scan has it just before a listing is processed: the progress
// window up, one main-board area C:\PCB\DIR1 with its files in C:\DL1, and helpers
// that write dated entry lines relative to the fake clock's today.

#include <functional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/recording_display.h"

namespace vnt::test {

/// A whole Run wired to fakes: files in memory, a clock that moves only when slept
/// on, a display with scripted keys that records the headless lines.
struct Harness {
  Harness();
  /// Runs step and gives the exit code it stopped with: RunHalt's code, 1000 + the
  /// code of a run-time error, or -1 when step returned.
  int Halts(const std::function<void()>& step);
  /// count code page 437 characters of screen memory from (column, row).
  std::string ScreenText(int column, int row, int count);

  FakeFileSystem fs;
  FakeClock clock;
  RecordingDisplay display;
  Console console;
  Windows windows;
  SharedFile files;
  ErrorBox errorBox;
  Run run;
};

class AreaFixture {
 public:
  static constexpr const char* kListing = "C:\\PCB\\DIR1";
  static constexpr const char* kTemp = "C:\\PCB\\DIR1.$$$";
  static constexpr const char* kDownloadDir = "C:\\DL1\\";

  AreaFixture();

  /// Adds the listing to the fake file system and opens it and its temporary file
  /// as the main-board scan does.
  void OpenListing(const std::string& text, const std::string& name = kListing,
                   DosFileTime stamp = {});
  /// The date field of the day `days` before the clock's today (after it when negative).
  std::string DaysAgo(int days);

  Harness t;
  Run& run;
};

/// Lines joined, each followed by CR LF.
std::string CrLf(const std::vector<std::string>& lines);
/// An entry line laid out as PCBoard writes it: name in columns 1-12, size ending in
/// column 21, the date field in columns 24-31, the description from column 34.
std::string EntryText(const std::string& name, const std::string& date,
                      const std::string& description = "A file");

}  // namespace vnt::test
