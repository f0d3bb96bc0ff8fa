#pragma once
// The progress of a run as the operator sees it: the progress window's log, its title,
// the status counters and the closing window. Every text line it shows at the console
// or in the log also reaches the headless transcript through the console.

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_field.h"
#include "console/windows.h"
#include "driver/screen_layout.h"
#include "run/progress.h"

namespace vnt {

class ScreenProgress : public QuietProgress {
 public:
  ScreenProgress(Console& console, Windows& windows) : console_(console), windows_(windows) {}

  void RunStarted(const ClockReading& now, const RunOptions& options,
                  const RunSettings& settings) override;
  void Loading(LoadStage stage) override;
  void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) override;
  void Halting() override;

  void AreaStarted(ScanKind scan, const Area& area) override;
  void ListingOpened(ScanKind scan, int ageDays) override;
  void EntryJudged(ScanKind scan, const JudgedEntry& judged) override;
  void DeedStarted(const Deed& deed) override;

  void ListingClosing(ScanKind scan) override;
  void ListingStepMade(ListingStep step, std::string_view name) override;
  void ListingClosed(ScanKind scan, ListingOutcome outcome) override;

 private:
  void ShowFoundCount(std::string_view count);
  enum class Title { kOther, kMainBoard, kConferences };

  void ShowScanTitle(ScanKind scan);
  void TitleChanged() { shownTitle_ = Title::kOther; }
  void LogMessage(std::string_view message, int colour);
  void ShowExpiredCounter(const RunCounters& counters);
  /// The age message of an expired entry, built in line_.
  const std::string& AgeMessage(std::string_view verb, const DirEntry& entry);

  void Aborted(std::string_view line);

  Console& console_;
  Windows& windows_;
  // Every entry shows its texts; they are built in this one string, which keeps its room.
  std::string line_;
  static constexpr std::string_view kKeepingLead = "Keeping file -> ";
  // The message of a kept entry: its lead, kept, and room for a name after it.
  std::string keeping_{kKeepingLead};
  Title shownTitle_ = Title::kOther;
  // The age the status panel shows: NUMDAYS until an area is judged against another.
  int shownAge_ = -1;
  // The status lines: a label and a value each.
  ScreenField entryCounter_{kCounterColumn, kEntryCounterRow, kYellow, kBlack,
                            "Reading File Entry # : "};
  ScreenField expiredCounter_{kCounterColumn, kExpiredCounterRow, kYellow, kBlack,
                              "Expired Files Found  : "};
  ScreenField dateLine_{kCounterColumn, kDateRow, kYellow, kBlack, "Current File Date    : "};
};

}  // namespace vnt
