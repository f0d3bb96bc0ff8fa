#pragma once
// The progress of a run as the operator sees it: the progress window's log, its title,
// the status counters and the closing window. Every text line it shows at the console
// or in the log also reaches the headless transcript through the console.

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_field.h"
#include "console/windows.h"
#include "driver/run_log.h"
#include "driver/screen_layout.h"
#include "run/progress.h"

namespace vnt {

class ScreenProgress : public Progress {
 public:
  /// log: where the run's log lines go besides the screen, or nullptr.
  ScreenProgress(Console& console, Windows& windows, RunLog* log = nullptr)
      : console_(console), windows_(windows), log_(log) {}

  void RunStarted(const ClockReading& now, std::string_view configFile, const RunOptions& options,
                  int numDays) override;
  void LoadStarted(LoadStage stage) override;
  void OpenFailed(uint16_t result, std::string_view name) override;
  void Failure(std::string_view line) override;
  void LineRefused(std::string_view line, std::string_view where) override;
  void Halting() override;
  void ChangesChecked(std::string_view checked, std::string_view failed,
                      std::string_view name) override;

  void AreaStarted(ScanKind scan, const Area& area) override;
  void ExcludeHit(ExcludeHitKind kind, std::string_view name) override;
  void ListingStarted(ScanKind scan) override;
  void EntryStarting(ScanKind scan) override;

  void DownloadListHit(const DirEntry& entry) override;
  void EntryDated(const DirEntry& entry) override;
  void EntryCounted(const RunCounters& counters) override;
  void EntryKept(const DirEntry& entry) override;
  void EntryActedOn(EntryDeed deed, const DirEntry& entry, const RunCounters& counters) override;
  void FileKept(KeptFile reason, std::string_view name) override;
  void DeleteFailed(std::string_view name) override;

  void ListingClosing(ScanKind scan) override;
  void ListingStepMade(ListingStep step, std::string_view name) override;
  void ListingClosed(ScanKind scan) override;

  void BoardHeldElsewhere(std::string_view name) override;
  void FileInUse(std::string_view name) override;
  void ListingLeft(ListingLeftWhy why, std::string_view name) override;
  void TestRunStarted() override;
  void TestRunEnded() override;
  void Aborted() override;

 private:
  enum class Title { kOther, kMainBoard, kConferences };

  void ShowScanTitle(ScanKind scan);
  void TitleChanged() { shownTitle_ = Title::kOther; }
  void LogMessage(std::string_view message, int colour);
  void ShowExpiredCounter(const RunCounters& counters);
  /// The age message of an expired entry, built in line_.
  const std::string& AgeMessage(std::string_view verb, const DirEntry& entry);

  Console& console_;
  Windows& windows_;
  RunLog* log_;
  // Every entry shows its texts; they are built in this one string, which keeps its room.
  std::string line_;
  static constexpr std::string_view kKeepingLead = "Keeping file -> ";
  // The message of a kept entry: its lead, kept, and room for a name after it.
  std::string keeping_{kKeepingLead};
  Title shownTitle_ = Title::kOther;
  // The status lines: a label and a value each.
  ScreenField entryCounter_{kCounterColumn, kEntryCounterRow, kYellow, kBlack,
                            "Reading File Entry # : "};
  ScreenField expiredCounter_{kCounterColumn, kExpiredCounterRow, kYellow, kBlack,
                              "Expired Files Found  : "};
  ScreenField dateLine_{kCounterColumn, kDateRow, kYellow, kBlack, "Current File Date    : "};
};

}  // namespace vnt
