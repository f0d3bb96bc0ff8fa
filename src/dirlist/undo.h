#pragma once
// Taking back what a recorded run did to one listing: each moved file comes back from
// the off-line directory with the care of a move, and the lines the run wrote in place
// of its entry give way to the lines that stood there, the listing rewritten as a run
// rewrites one (temporary file, lines appended meanwhile, locks, backup). What cannot be
// taken back is said, one line each, and left as it is.

#include <span>
#include <string>
#include <string_view>

#include "run/run.h"
#include "run/recorded_runs.h"

namespace vnt {

/// Why an entry of the run is not taken back.
enum class NotUndone {
  kRemoved,      ///< the run deleted its file
  kTruncated,    ///< the run cut its file to zero bytes
  kCopyGone,     ///< the off-line copy is not there
  kCopyChanged,  ///< the off-line copy's size is not the size moved
  kNameTaken,    ///< a file of its name stands in the download directory again
  kNotFound,     ///< its listing no longer holds the lines the run wrote
  kListingGone,  ///< its listing cannot be opened
  kListingLeft,  ///< its listing was in use or changed and keeps its text (a file may be back)
  kFileKept,     ///< the move back was given up (a line before said why)
  kStopped,      ///< the run stopped before it came to the entry
  kNotOffline,   ///< the copy the record names is not the entry's name in OFFLINE_DIR
};

/// The words of the record for why, and the line that says it of the entry's file.
std::string_view NotUndoneWhy(NotUndone why);
std::string NotUndoneLine(NotUndone why, std::string_view name);

/// An entry of the run being taken back, and how that went.
struct UndoneEntry {
  RecordedEntry recorded;
  bool restored = false;
  NotUndone why = NotUndone::kStopped;  ///< when not restored
};

/// Takes back the run's entries of one listing (every one given names the same
/// listing), setting restored or why of each; the listing, when it changes, is in its
/// place before this returns. beforeEntry: the ESC test.
void UndoListing(Run& run, std::span<UndoneEntry*> entries,
                 const std::function<void()>& beforeEntry);

}  // namespace vnt
