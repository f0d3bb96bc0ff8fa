#pragma once
// What the judging and acting code tells about its work. It counts and decides; an
// implementation of Progress owns every row, column, colour and text that shows it
// (the screen, and through it the headless transcript).

#include <cstdint>
#include <string_view>

#include "platform/clock.h"

namespace vnt {

struct Area;
struct DirEntry;
struct RunCounters;
struct RunOptions;

/// The two walks over the areas.
enum class ScanKind { kMainBoard, kConferences };

/// The steps of loading that show in the progress window's title.
enum class LoadStage { kExcludeList, kBoardFiles, kConferenceFiles };

/// What was done to an expired entry.
enum class EntryDeed {
  kReported,
  kMoved,
  kFileDeleted,   ///< removed with its file, for its age
  kEntryDeleted,  ///< removed, its file already marked DELETED or OFF-LINE
  kTruncated,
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

/// Why an entry or an area is not acted on although the exclude list names it.
enum class ExcludeHitKind { kEntry, kArea };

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

class Progress {
 public:
  virtual ~Progress() = default;

  /// The configuration is read: when the run started, its file, switches and NUMDAYS.
  virtual void RunStarted(const ClockReading& now, std::string_view configFile,
                          const RunOptions& options, int numDays) = 0;
  /// A stage of loading starts.
  virtual void LoadStarted(LoadStage stage) = 0;
  /// A file that will not open: its failure line.
  virtual void OpenFailed(uint16_t result, std::string_view name) = 0;
  /// A line that tells why the run cannot go on, or what it could not do, written at the
  /// console in the colour set before.
  virtual void Failure(std::string_view line) = 0;
  /// A line of a file the run reads is refused: its failure line as Failure takes it, and
  /// where the line stands ("VNT.CFG:3"), which the run's log names before it.
  virtual void LineRefused(std::string_view line, std::string_view where) = 0;
  /// Another run holds the board's lock; this one stops.
  virtual void BoardHeldElsewhere(std::string_view name) = 0;
  /// The run stops early (a failure or ESC); called before the stop.
  virtual void Halting() = 0;
  /// A run that changes files has looked at what it needs before its first change:
  /// what it checked and, when one failed, that check and the DOS name it was about.
  /// Nothing shows on the screen; the failure's own line follows.
  virtual void ChangesChecked(std::string_view checked, std::string_view failed,
                              std::string_view name) = 0;

  /// An area of a scan is next.
  virtual void AreaStarted(ScanKind scan, const Area& area) = 0;
  /// An area, or an entry, that the exclude list names.
  virtual void ExcludeHit(ExcludeHitKind kind, std::string_view name) = 0;
  /// The area's listing and temporary file are open; its lines follow.
  virtual void ListingStarted(ScanKind scan) = 0;
  /// The next entry of the listing is looked for.
  virtual void EntryStarting(ScanKind scan) = 0;

  /// The entry's name is in the download list.
  virtual void DownloadListHit(const DirEntry& entry) = 0;
  /// The entry is being dated: its date field is judged for its age.
  virtual void EntryDated(const DirEntry& entry) = 0;
  /// The entry is judged and counted.
  virtual void EntryCounted(const RunCounters& counters) = 0;
  /// The entry stays as it is.
  virtual void EntryKept(const DirEntry& entry) = 0;
  /// The expired entry is acted on (the counters already count it).
  virtual void EntryActedOn(EntryDeed deed, const DirEntry& entry,
                            const RunCounters& counters) = 0;
  /// A listed file is not touched, for the reason given.
  virtual void FileKept(KeptFile reason, std::string_view name) = 0;
  /// The expired entry's file is locked by another program: neither it nor its entry
  /// is changed.
  virtual void FileInUse(std::string_view name) = 0;
  /// A moved file's source could not be deleted after its copy was made.
  virtual void DeleteFailed(std::string_view name) = 0;

  /// The listing is closed: its steps follow, then ListingClosed.
  virtual void ListingClosing(ScanKind scan) = 0;
  virtual void ListingStepMade(ListingStep step, std::string_view name) = 0;
  virtual void ListingClosed(ScanKind scan) = 0;
  /// The listing is not rewritten: its temporary file is gone, the run goes on.
  virtual void ListingLeft(ListingLeftWhy why, std::string_view name) = 0;

  /// A test run (/TEST) starts its scans, and has ended them: nothing on disk changes.
  virtual void TestRunStarted() = 0;
  virtual void TestRunEnded() = 0;

  /// ESC ended the run.
  virtual void Aborted() = 0;
};

}  // namespace vnt
