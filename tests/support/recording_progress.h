#pragma once
// A Progress that keeps each event as a line of text, for tests of the judging and
// acting code: what was told, in order, with its outcome.

#include <string>
#include <string_view>
#include <vector>

#include "run/progress.h"

namespace vnt::test {

class RecordingProgress : public Progress {
 public:
  void RunStarted(const ClockReading& now, const RunOptions& options,
                  const RunSettings& settings) override;
  void FreeSpaceTargeted(const FreeSpaceTarget& target) override;
  void Loading(LoadStage stage) override;
  void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) override;
  void Halting() override;
  void ChangesChecked(std::string_view checked, std::string_view failed,
                      std::string_view name) override;
  void RunFailed(const RuntimeError& error) override;
  void AreaStarted(ScanKind scan, const vnt::Area& area) override;
  void ListingOpened(ScanKind scan, int ageDays) override;
  void EntryJudged(ScanKind scan, const JudgedEntry& judged) override;
  void DeedStarted(const Deed& deed) override;
  void DeedDone(const Deed& deed) override;
  void EntryPassed(const PassedEntry& passed) override;
  bool TakesFinishedEntries() const override { return takesFinishedEntries; }
  void EntryFinished(const FinishedEntry& finished) override;
  void ListingClosing(ScanKind scan) override;
  void ListingStepMade(ListingStep step, std::string_view name) override;
  void ListingClosed(ScanKind scan, ListingOutcome outcome) override;
  void ListingFinished(std::string_view name, ListingFate fate) override;
  void RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) override;

  /// The events whose line begins with prefix ("notice", "judged", "done" ...).
  std::vector<std::string> Lines(std::string_view prefix = "") const;
  void Clear() { events.clear(); }

  std::vector<std::string> events;
  /// Asks for EntryFinished, which is kept as "finished NAME VERDICT in LISTING at DIRECTORY:
  /// lines [...] written [...]".
  bool takesFinishedEntries = false;
};

}  // namespace vnt::test
