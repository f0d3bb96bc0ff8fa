#pragma once
// What the judging and acting code tells about its work, each event once its outcome is
// known. It counts and decides; a listener owns every row, column, colour and text that
// shows it (the screen, and through it the headless transcript; the run's log on stderr).
// ProgressFanOut hands every event to each listener in turn.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console_output.h"

namespace vnt {

struct Area;
struct DirEntry;
struct RunCounters;
struct RunOptions;
struct RunSettings;
struct RunTally;
struct RuntimeError;

/// The two walks over the areas.
enum class ScanKind { kMainBoard, kConferences };

/// The steps of loading that show in the progress window's title; the configuration's
/// opens the window. The free space is worked out last, when KEEPFREE asks for it.
enum class LoadStage { kConfiguration, kExcludeList, kBoardFiles, kConferenceFiles, kFreeSpace };

/// What the judgement made of an entry.
enum class EntryVerdict : uint8_t {
  kYoung,     ///< dated, no older than NUMDAYS: kept
  kExcluded,  ///< the exclude list names it: kept, not dated
  kAged,      ///< dated, older than NUMDAYS: expired
  kMarked,    ///< marked DELETED (or OFF-LINE under /REMOVE): expired, not dated
};

/// An entry judged and counted.
struct JudgedEntry {
  const DirEntry& entry;
  EntryVerdict verdict;
  bool downloadListed;  ///< its name is in the download list
  const RunCounters& counters;
};

/// What is done to an expired entry.
enum class EntryDeed {
  kReported,
  kMoved,
  kFileDeleted,   ///< removed with its file, for its age
  kEntryDeleted,  ///< removed, its file already marked DELETED or OFF-LINE
  kTruncated,
};

/// How a deed ended.
enum class DeedResult : uint8_t {
  kPending,   ///< told as it starts: the outcome follows
  kDone,      ///< the entry changed, and its file where the deed has one
  kNoFile,    ///< the entry changed; the file was not there
  kFileLeft,  ///< the entry changed; the file could not be touched (an unsafe name, or see
              ///< the notice) and stays
  kKept,      ///< given up: the entry stays as it stood (see the notice)
};

/// A deed on an expired entry: told as it starts (the counters count it), and once done
/// with its result and the bytes it freed.
struct Deed {
  EntryDeed kind;
  const DirEntry& entry;
  const RunCounters& counters;
  DeedResult result = DeedResult::kPending;
  int64_t bytesFreed = 0;
};

/// Why an expired entry is passed over by the deed its switches select: an earlier run
/// did that deed to it already.
enum class PassedWhy : uint8_t {
  kOffLine,  ///< under /MOVE: marked OFF-LINE, its file moved off-line before
  kEmptied,  ///< under /TRUNC: marked DELETED, its file there with no bytes
  kGone,     ///< under /TRUNC: marked DELETED, its file not there
};

/// An expired entry written through as it stands, without a deed: not counted, not
/// announced, its listing not changed for it. reported: its lines went to the report.
struct PassedEntry {
  EntryDeed deed;  ///< the deed passed over: kMoved or kTruncated
  PassedWhy why;
  const DirEntry& entry;
  bool reported;
};

/// What a free-space target asks of one file system before the scan, and the age its
/// areas are then judged against.
struct FreeSpaceTarget {
  std::string name;          ///< a DOS name on it: its drive ("C:"), else its first download directory
  int64_t freeBytes = 0;     ///< free now
  int64_t wantedBytes = 0;   ///< KEEPFREE
  int64_t expiredBytes = 0;  ///< what acting on the entries expired at their own ages frees
  int loweredTo = -1;        ///< the age its areas are judged against at most; -1: their own
  int areasLowered = 0;      ///< areas whose own age is above loweredTo
  int64_t shortBytes = 0;    ///< still missing once everything above MINDAYS is acted on
  int minDays = 0;           ///< MINDAYS
  bool freesNothing = false;  ///< acting frees nothing there (moves onto the same file system)
};

/// Why a listed file is left as it stands, its entry unchanged.
enum class KeptFile {
  kUnsafeName,  ///< the name could reach outside its directory (the entry changes all the same)
  kNotRegular,  ///< a link, directory, pipe or device
  kSameFile,    ///< under /MOVE, the file is its own off-line copy
  kNotLookedAt, ///< the existence test failed for another reason than "not found"
  kOtherNames,  ///< under /TRUNC, the file has a second name (a hard link)
  kOtherOffline,  ///< under /MOVE, a different file of that name is off-line already
  kChanged,     ///< under /MOVE, the file changed (or was replaced) while it was copied
  kAmbiguous,   ///< the listed name matches several files that differ in letter case
};

/// Why a listing with entries acted on keeps its old text.
enum class ListingLeftWhy {
  kChanged,  ///< shortened or replaced by another file while it was processed
  kInUse,    ///< another process holds a lock on it
};

/// The steps of closing one listing, in the order they are made.
enum class ListingStep {
  kClosingListing,    ///< the listing read, before its rewrite
  kClosingTemporary,  ///< the temporary file, put on stable storage
  kBackingUp,         ///< the listing's backup (name given)
  kRewriting,         ///< the temporary file takes the listing's name
  kClosingUnchanged,  ///< the listing read, nothing acted on
  kDeletingTemporary, ///< the unused temporary file
};

/// An entry judged other than young (expired or excluded), once its action is done.
struct FinishedEntry {
  const DirEntry& entry;
  EntryVerdict verdict;
  std::string_view listing;    ///< the listing's DOS name
  std::string_view directory;  ///< the download directory of the listing's area
  /// Of an expired entry: its entry line and continuation lines as they stood in the
  /// listing, whole and without line ends, and the lines written in their place (none
  /// when it was dropped). Empty for an excluded one.
  const std::vector<std::string>& lines;
  const std::vector<std::string>& written;
};

/// What became of a listing in the end.
enum class ListingFate {
  kRewritten,    ///< its new text took its name
  kUnchanged,    ///< nothing changed in it: its text stays as it was
  kSameText,     ///< entries changed, yet its new text is its old byte for byte: it stays
  kLeftChanged,  ///< shortened or replaced while it was processed: its old text stays
  kLeftInUse,    ///< another process held a lock on it: not read
  kLeftStopped,  ///< the run stopped while it was processed: its old text stays
};

/// How a listing was closed.
enum class ListingOutcome {
  kSetAside,   ///< its new text written, to be renamed with its group
  kUnchanged,  ///< left as it was (nothing removed, moved or cut in it, or a new text
               ///< that is the old one byte for byte): its temporary file is gone
};

/// The kinds of the lines a run tells besides its entries. Every kind up to kAreaExcluded
/// is a failure line, which the run's log repeats.
enum class NoticeKind {
  kFailure,        ///< why the run cannot go on, or what it could not do
  kFailedCall,     ///< a call or an open that failed on the DOS name given as where
  kRefused,        ///< a configuration value or switch refused, or the file missing
  kKeywordRefused, ///< a configuration line whose keyword is none; guidance lines follow
  kBoardHeld,      ///< another run holds the board's lock; this one stops
  kListingLeft,    ///< a listing keeps its old text
  kFileKept,       ///< a listed file is not touched
  kUnmappedDrive,  ///< a drive letter stands for no directory
  kAreaExcluded,   ///< an area that the exclude list names
  kTestRunStarted, ///< a test run (/TEST) starts its scans: nothing on disk changes
  kTestRunEnded,
  kUndone,         ///< /UNDO put an entry back (its file too, where the run had moved one)
  kAborted,        ///< ESC ended the run
  kGuidance,       ///< what to do about the refusal before it (the keywords, one line each)
  kScanningFiles,  ///< a DLFILE directory is read for the download list (text: its path)
  kFilesFound,     ///< the download list's size so far (text: the count), once per directory
};

bool IsFailure(NoticeKind kind);

/// The texts of notices, in the screen's code page.
std::string KeptFileLine(KeptFile reason, std::string_view name);
std::string ListingLeftLine(ListingLeftWhy why, std::string_view name);
std::string AbortedLine();
inline constexpr std::string_view kExcludedSuffix = " <- Skipping, Found In Exclude List";
inline constexpr std::string_view kTestRunStartedLine = "Test run: nothing on disk is changed";
inline constexpr std::string_view kTestRunEndedLine = "Test run ended: nothing on disk was changed";

class Progress {
 public:
  virtual ~Progress() = default;

  /// The configuration is read: when the run started, its switches and its settings (the
  /// configuration file's name, NUMDAYS, the area ages).
  virtual void RunStarted(const ClockReading& now, const RunOptions& options,
                          const RunSettings& settings) = 0;
  /// Before the scan, a free-space target has been worked out for a file system.
  virtual void FreeSpaceTargeted(const FreeSpaceTarget& target) = 0;
  /// A stage of loading starts.
  virtual void Loading(LoadStage stage) = 0;
  /// A line besides the entries: a failure, a refusal, a mark of the run's course. text
  /// is the line as the console shows it; where, when given, says what it is about: the
  /// line refused ("VNT.CFG:3"), the DOS name of a failed call.
  virtual void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) = 0;
  /// The run stops early (a failure or ESC); told before the stop.
  virtual void Halting() = 0;
  /// A run that changes files has looked at what it needs before its first change:
  /// what it checked and, when one failed, that check and the DOS name it was about.
  /// Nothing shows on the screen; the failure's own line follows.
  virtual void ChangesChecked(std::string_view checked, std::string_view failed,
                              std::string_view name) = 0;
  /// The run-time error that ended the run (the error box shows it).
  virtual void RunFailed(const RuntimeError& error) = 0;

  /// An area of a scan is next.
  virtual void AreaStarted(ScanKind scan, const Area& area) = 0;
  /// The area's listing and temporary file are open; its lines follow, judged against
  /// ageDays (NUMDAYS, the area's own age or a lower one a free-space target set).
  virtual void ListingOpened(ScanKind scan, int ageDays) = 0;
  /// An entry of the listing is judged and counted; a kept one is then copied.
  virtual void EntryJudged(ScanKind scan, const JudgedEntry& judged) = 0;
  /// A deed on an expired entry starts, and ends.
  virtual void DeedStarted(const Deed& deed) = 0;
  virtual void DeedDone(const Deed& deed) = 0;
  /// An expired entry that needs no deed is written through as it stands (after
  /// EntryJudged, in place of DeedStarted and DeedDone).
  virtual void EntryPassed(const PassedEntry& passed) = 0;
  /// True for a listener that takes EntryFinished: only for one does the run keep the
  /// lines of its expired entries and tell EntryFinished at all. Asked once a listing.
  virtual bool TakesFinishedEntries() const = 0;
  /// An expired or excluded entry, its action done (EntryJudged, deeds and notices told).
  virtual void EntryFinished(const FinishedEntry& finished) = 0;

  /// The listing is closed: its steps follow, then ListingClosed.
  virtual void ListingClosing(ScanKind scan) = 0;
  virtual void ListingStepMade(ListingStep step, std::string_view name) = 0;
  virtual void ListingClosed(ScanKind scan, ListingOutcome outcome) = 0;
  /// The listing's text is the one it keeps: its last event. A listing set aside is
  /// finished when its group is committed.
  virtual void ListingFinished(std::string_view name, ListingFate fate) = 0;

  /// The run is over, whatever ended it, and the terminal given back.
  virtual void RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) = 0;
};

/// A listener that tells nothing; a listener takes the events it wants.
class QuietProgress : public Progress {
 public:
  void RunStarted(const ClockReading&, const RunOptions&, const RunSettings&) override {}
  void FreeSpaceTargeted(const FreeSpaceTarget&) override {}
  void Loading(LoadStage) override {}
  void Notice(NoticeKind, std::string_view, std::string_view = {}) override {}
  void Halting() override {}
  void ChangesChecked(std::string_view, std::string_view, std::string_view) override {}
  void RunFailed(const RuntimeError&) override {}
  void AreaStarted(ScanKind, const Area&) override {}
  void ListingOpened(ScanKind, int) override {}
  void EntryJudged(ScanKind, const JudgedEntry&) override {}
  void DeedStarted(const Deed&) override {}
  void DeedDone(const Deed&) override {}
  void EntryPassed(const PassedEntry&) override {}
  bool TakesFinishedEntries() const override { return false; }
  void EntryFinished(const FinishedEntry&) override {}
  void ListingClosing(ScanKind) override {}
  void ListingStepMade(ListingStep, std::string_view) override {}
  void ListingClosed(ScanKind, ListingOutcome) override {}
  void ListingFinished(std::string_view, ListingFate) override {}
  void RunEnded(const RunCounters&, const RunTally&, int) override {}
};

/// Every event to each listener, in the order they were added.
class ProgressFanOut final : public Progress {
 public:
  /// judgements: the listener takes EntryJudged, told of every entry of every listing
  /// (the hottest path of a run); one that has no use for it is not called for nothing.
  void Add(Progress& listener, bool judgements = true) {
    listeners_.push_back(&listener);
    if (judgements) judging_.push_back(&listener);
  }

  void RunStarted(const ClockReading& now, const RunOptions& options,
                  const RunSettings& settings) override {
    for (Progress* p : listeners_) p->RunStarted(now, options, settings);
  }
  void FreeSpaceTargeted(const FreeSpaceTarget& target) override {
    for (Progress* p : listeners_) p->FreeSpaceTargeted(target);
  }
  void Loading(LoadStage stage) override {
    for (Progress* p : listeners_) p->Loading(stage);
  }
  void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) override {
    for (Progress* p : listeners_) p->Notice(kind, text, where);
  }
  void Halting() override {
    for (Progress* p : listeners_) p->Halting();
  }
  void ChangesChecked(std::string_view checked, std::string_view failed,
                      std::string_view name) override {
    for (Progress* p : listeners_) p->ChangesChecked(checked, failed, name);
  }
  void RunFailed(const RuntimeError& error) override {
    for (Progress* p : listeners_) p->RunFailed(error);
  }
  void AreaStarted(ScanKind scan, const Area& area) override {
    for (Progress* p : listeners_) p->AreaStarted(scan, area);
  }
  void ListingOpened(ScanKind scan, int ageDays) override {
    for (Progress* p : listeners_) p->ListingOpened(scan, ageDays);
  }
  void EntryJudged(ScanKind scan, const JudgedEntry& judged) override {
    for (Progress* p : judging_) p->EntryJudged(scan, judged);
  }
  void DeedStarted(const Deed& deed) override {
    for (Progress* p : listeners_) p->DeedStarted(deed);
  }
  void DeedDone(const Deed& deed) override {
    for (Progress* p : listeners_) p->DeedDone(deed);
  }
  void EntryPassed(const PassedEntry& passed) override {
    for (Progress* p : listeners_) p->EntryPassed(passed);
  }
  bool TakesFinishedEntries() const override {
    for (const Progress* p : listeners_) {
      if (p->TakesFinishedEntries()) return true;
    }
    return false;
  }
  void EntryFinished(const FinishedEntry& finished) override {
    for (Progress* p : listeners_) p->EntryFinished(finished);
  }
  void ListingClosing(ScanKind scan) override {
    for (Progress* p : listeners_) p->ListingClosing(scan);
  }
  void ListingStepMade(ListingStep step, std::string_view name) override {
    for (Progress* p : listeners_) p->ListingStepMade(step, name);
  }
  void ListingClosed(ScanKind scan, ListingOutcome outcome) override {
    for (Progress* p : listeners_) p->ListingClosed(scan, outcome);
  }
  void ListingFinished(std::string_view name, ListingFate fate) override {
    for (Progress* p : listeners_) p->ListingFinished(name, fate);
  }
  void RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) override {
    for (Progress* p : listeners_) p->RunEnded(counters, tally, exitCode);
  }

 private:
  std::vector<Progress*> listeners_;
  std::vector<Progress*> judging_;
};

/// Console output for the shared-file layer: its lines are failure notices, so that
/// every listener has them; the text before a line goes straight to the console.
class NoticeOutput : public ConsoleOutput {
 public:
  NoticeOutput(ConsoleOutput& console, Progress& progress)
      : console_(console), progress_(progress) {}
  void Write(std::string_view text) override { console_.Write(text); }
  void WriteLine(std::string_view text) override {
    progress_.Notice(NoticeKind::kFailure, text);
  }
  void WriteFailedCall(std::string_view text, std::string_view name) override {
    progress_.Notice(NoticeKind::kFailedCall, text, name);
  }

 private:
  ConsoleOutput& console_;
  Progress& progress_;
};

}  // namespace vnt
