#pragma once
// A run set up to hand one listing to the actions: the listing and its temporary
// file open on the fake file system, and the one main-board area of SetUpAreaOne.

#include <string>

#include "actions/actions.h"
#include "support/area_fixture.h"
#include "support/test_run.h"

namespace vnt::test {

/// One of the actions.
using Action = void (*)(ActionScope&);

/// What an action left behind.
struct ActionOutcome {
  std::string temp;    ///< the temporary file's bytes
  std::string report;  ///< the report's bytes (empty without /REPORT)
  std::string next;    ///< the cursor's line on return
};

class ListingFixture : public TestRun {
 public:
  static constexpr const char* kListing = AreaFixture::kListing;
  static constexpr const char* kTemp = AreaFixture::kTemp;
  static constexpr const char* kReport = "C:\\PCB\\REPORT.TXT";
  static constexpr const char* kDownloadDir = AreaFixture::kDownloadDir;

  ListingFixture();

  /// Opens listing (its first line must be an entry line) and, under /REPORT, the
  /// report; fills DirEntry from the first line, runs action, closes the files and
  /// gives what it wrote. ageDays goes to AgeDays.
  ActionOutcome Act(Action action, const std::string& listing, int16_t ageDays = 800);
  /// Opens the report for writing, as the configuration step does.
  void OpenReport();
  /// The report's bytes after closing it.
  std::string CloseReport();
};

}  // namespace vnt::test
