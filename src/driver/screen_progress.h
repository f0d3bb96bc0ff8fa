#pragma once
// The progress of a run as the operator sees it: the progress window's log, its title,
// the status counters and the closing window. Every text line it shows at the console
// or in the log also reaches the headless transcript through the console.

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/windows.h"
#include "run/progress.h"

namespace vnt {

class ScreenProgress : public Progress {
 public:
  ScreenProgress(Console& console, Windows& windows) : console_(console), windows_(windows) {}

  void LoadStarted(LoadStage stage) override;
  void OpenFailed(uint16_t result, std::string_view name) override;
  void Halting() override;

  void AreaStarted(ScanKind scan, const Area& area) override;
  void ExcludeHit(ExcludeHitKind kind, std::string_view name) override;
  void ListingStarted(ScanKind scan) override;
  void EntryStarting(ScanKind scan) override;

  void DownloadListHit(const DirEntry& entry) override;
  void EntryDated(const DirEntry& entry) override;
  void EntryCounted(const RunCounters& counters) override;
  void EntryKept(const DirEntry& entry) override;
  void EntryActedOn(EntryDeed deed, const DirEntry& entry, const RunCounters& counters) override;
  void UnsafeNameSkipped(std::string_view name) override;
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
  void ShowScanTitle(ScanKind scan);
  void LogMessage(std::string_view message, int colour);
  void ShowExpiredCounter(const RunCounters& counters);

  Console& console_;
  Windows& windows_;
};

}  // namespace vnt
