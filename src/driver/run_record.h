#pragma once
// The run's record, for scripts and for a later run that undoes this one: JSON Lines
// (one object a line, UTF-8) appended to the file that RECORD names. A run line first;
// a line for each expired entry acted on or kept, and for each area and file that the
// exclude list names; a line for each listing; an end line last, after ESC or a
// run-time error too. Every line carries the run's ID.
//
// The lines of a listing are held until it is closed (and its own line until its text
// is in place), or until they fill 64 KiB; each is then written whole, in one write at
// the end of the file as it stands then, so that a run killed at any moment leaves only
// whole lines. The record is put on stable storage at the end of the run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "run/progress.h"
#include "run/run.h"

namespace vnt {

class RunRecord : public QuietProgress {
 public:
  /// clock: the time of the end line.
  explicit RunRecord(Clock& clock) : clock_(clock) {}
  ~RunRecord() override;
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

  /// Takes the record, open through fs for appending (kOpenAppend), and writes the run
  /// line. name: its DOS name, for the error of a failed write; offlineDir: where the
  /// run's moves put their copies.
  void Open(FileSystem& fs, DosHandle handle, std::string name, std::string offlineDir);
  bool IsOpen() const { return handle_ != kNoHandle; }
  /// The run's ID: its local start time (YYYYMMDDTHHMMSS), "-" and the process id.
  const std::string& RunId() const { return id_; }
  /// Of an /UNDO, before Open: the ID of the run it takes back, for its run line.
  void Undoes(std::string id) { undoes_ = std::move(id); }
  /// Of an /UNDO: how one entry of the run it takes back went; why is empty when it was
  /// restored. Written at once.
  void Undone(std::string_view listing, std::string_view file, bool restored,
              std::string_view why);

  void RunStarted(const ClockReading& now, const RunOptions& options,
                  const RunSettings& settings) override;
  /// A file kept gives its entry's "kept"; an excluded area is a skip line.
  void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) override;
  void AreaStarted(ScanKind scan, const Area& area) override;
  void DeedStarted(const Deed& deed) override;
  void DeedDone(const Deed& deed) override;
  /// An entry whose deed an earlier run did: in the record only as reported, when it is.
  void EntryPassed(const PassedEntry& passed) override;
  bool TakesFinishedEntries() const override { return IsOpen(); }
  /// The entry's line, from what its deed and notices told.
  void EntryFinished(const FinishedEntry& finished) override;
  /// The listing's entry lines are written.
  void ListingClosed(ScanKind scan, ListingOutcome outcome) override;
  /// The listing's own line, written with whatever is held.
  void ListingFinished(std::string_view name, ListingFate fate) override;
  /// The end line, the record synced and closed.
  void RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) override;

 private:
  // What the events of the entry being acted on told.
  struct EntryTold {
    bool deed = false;  // a deed was told
    EntryDeed kind = EntryDeed::kReported;
    DeedResult result = DeedResult::kPending;
    int64_t bytes = 0;
    std::string kept;  // the first line that said its file was kept
    bool passedReported = false;  // passed over by its deed, reported
  };

  // A line begun with its type and the run's ID, to be ended by Hold.
  std::string Begin(std::string_view type) const;
  void Hold(std::string line);
  // Writes the lines held. Once a write has failed nothing more is written, and where
  // mayStop, the run stops with the run-time error of that write (once).
  void WriteHeld(bool mayStop);
  std::string EntryLine(const FinishedEntry& finished) const;

  Clock& clock_;
  FileSystem* fs_ = nullptr;
  DosHandle handle_ = kNoHandle;
  std::string name_;
  std::string offlineDir_;
  int failCode_ = 0;      // the code of the write that failed
  bool stopped_ = false;  // the run was stopped for it
  // From RunStarted.
  std::string id_;
  std::string started_;
  std::string configFile_;
  RunOptions options_;
  int numDays_ = 0;
  std::string undoes_;
  std::vector<AreaDays> areaDays_;  // the AREADAYS lines
  int64_t keepFree_ = -1;           // KEEPFREE, -1 when not given
  int minDays_ = 0;
  // The area being walked, for its skip line.
  std::string areaListing_;
  std::string areaDirectory_;
  EntryTold told_;
  std::vector<std::string> held_;
  size_t heldBytes_ = 0;
};

/// With RECORD: opens the record as the caller log is opened (created where nothing
/// stands, never through a link or a second name), to append to, and hands it to the
/// record. A record that will not open stops the run with exit code 1.
void StartRecord(Run& run, RunRecord& record);
/// True for the DOS name the run's record is opened by: a test run writes it too.
bool IsRecordName(const Run& run, std::string_view name);

/// Local time as ISO 8601 with its offset from UTC ("2026-12-26T07:08:11+01:00").
std::string IsoLocalTime(const ClockReading& reading, int utcOffsetSeconds);

}  // namespace vnt
