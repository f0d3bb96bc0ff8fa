#pragma once
// A run set up as a scan has it just before a listing is processed: the progress
// window up, one main-board area C:\PCB\DIR1 with its files in C:\DL1, and helpers
// that write dated entry lines relative to the fake clock's today.

#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/test_run.h"

namespace vnt::test {

class AreaFixture {
 public:
  static constexpr const char* kListing = "C:\\PCB\\DIR1";
  static constexpr const char* kTemp = "C:\\PCB\\DIR1.$$$";
  static constexpr const char* kDownloadDir = "C:\\DL1\\";

  /// testRun: the run does its deeds and reads the files as a test run (/TEST) does.
  explicit AreaFixture(bool testRun = false);

  /// Adds the listing to the fake file system and opens it and its temporary file
  /// as the main-board scan does.
  void OpenListing(const std::string& text, const std::string& name = kListing,
                   DosFileTime stamp = {});
  /// The date field of the day `days` before the clock's today (after it when negative).
  std::string DaysAgo(int days);

  TestRun t;
  Run& run;
};

/// Gives t's run what a scan has just before a listing is processed: main-board area
/// C:\PCB\DIR1 with its files in C:\DL1, the off-line directory C:\OFFLINE\, the
/// continuation indent and the progress window.
void SetUpAreaOne(TestRun& t);

/// An entry line laid out as PCBoard writes it: name in columns 1-12, size ending in
/// column 21, the date field in columns 24-31, the description from column 34.
std::string EntryText(const std::string& name, const std::string& date,
                      const std::string& description = "A file");

}  // namespace vnt::test
