#include "dirlist/close_listing.h"

#include <string>
#include <string_view>

#include "dirlist/process_listing.h"
#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

namespace {

constexpr int32_t kLateAppendPauseMs = 2;

void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

// What became of the listing since it was opened.
enum class ListingState { kAsRead, kGrown, kChanged };

// taken: the bytes read from the listing so far.
ListingState LookAtListing(Run& run, int64_t& taken) {
  OpenListing& listing = run.listing;
  // A listing no longer open (the run is ending) has been read to its end.
  if (!listing.Input.IsOpen()) return ListingState::kAsRead;
  FileIdentity opened, named;
  const DosHandle input = listing.Input.Handle();
  if (run.fs.IdentifyName(listing.DirFileName, named) != 0 ||
      run.fs.Identify(input, opened) != 0 || run.fs.Seek(input, 0, 1, taken) != 0) {
    return ListingState::kChanged;
  }
  // Another file under the name, or a file cut below what was read.
  if (!named.SameFile(opened) || opened.size < taken) return ListingState::kChanged;
  // Reading on comes last: it finds what a node has appended since the end was reached.
  return listing.Input.AtEnd() ? ListingState::kAsRead : ListingState::kGrown;
}

// The listing keeps its text and name; the run goes on.
void LeaveListing(Run& run, ListingLeftWhy why) {
  OpenListing& listing = run.listing;
  listing.Output.Close();
  Check(run.fs.Delete(listing.TempFileName));
  listing.Input.Close();
  run.progress.ListingLeft(why, listing.DirFileName);
}

// Before the new text takes the listing's name, what nodes appended in the meantime is
// handled like the rest, until nothing more has come. Returns false when the listing was
// changed otherwise and is left as it is. live: nodes appended to it during the run.
bool TakeAppendedLines(Run& run, const std::function<void()>& beforeEntry, bool& live) {
  const int64_t openedSize = run.listing.SizeWhenOpened;
  live = openedSize < 0;
  for (;;) {
    // A program that locks the listing is changing it or relies on it staying put.
    if (run.fs.LockedByOthers(run.listing.DirFileName) == kLockViolation) {
      LeaveListing(run, ListingLeftWhy::kInUse);
      return false;
    }
    int64_t taken = 0;
    const ListingState state = LookAtListing(run, taken);
    if (state == ListingState::kAsRead) {
      live = live || taken > openedSize;
      return true;
    }
    if (state == ListingState::kChanged) {
      LeaveListing(run, ListingLeftWhy::kChanged);
      return false;
    }
    live = true;
    ProcessAppendedLines(run, beforeEntry);
    run.listing.Output.Sync();
  }
}

// What nodes have appended to the new listing since the rename: the bytes after `from`,
// the end of the run's own text. The file position is left at `from`.
std::string NewListingTail(Run& run, int64_t from) {
  const DosHandle out = run.listing.Output.Handle();
  std::string tail;
  int64_t at = 0;
  Check(run.fs.Seek(out, from, 0, at));
  char block[4096];
  for (size_t got = 1; got > 0;) {
    Check(run.fs.Read(out, block, sizeof block, got));
    tail.append(block, got);
  }
  Check(run.fs.Seek(out, from, 0, at));
  return tail;
}

// A node that opened the listing before the rename may have appended to the old text
// after the last look: those lines are handled and go in after the new text, before
// what nodes appended to the new listing since. A node's append takes far less than the
// pause, so on a listing that nodes append to, a second look after it finds the last
// of them; a quiet listing is spared the wait.
void TakeLateLines(Run& run, const std::function<void()>& beforeEntry, bool live) {
  OpenListing& listing = run.listing;
  int64_t ours = 0;  // where the run's own text ends
  Check(run.fs.Seek(listing.Output.Handle(), 0, 1, ours));
  for (int look = 0; look < 2; ++look) {
    if (look > 0) {
      if (!live) return;
      run.clock.Sleep(kLateAppendPauseMs);
    }
    while (!listing.Input.AtEnd()) {
      live = true;
      const std::string tail = NewListingTail(run, ours);
      ProcessAppendedLines(run, beforeEntry);
      listing.Output.Flush();
      Check(run.fs.Seek(listing.Output.Handle(), 0, 1, ours));
      listing.Output.Write(tail);
      listing.Output.Sync();
    }
  }
}

void RewriteListing(Run& run, const std::function<void()>& beforeEntry) {
  OpenListing& listing = run.listing;
  const std::string& baks = run.settings.baks;
  run.progress.ListingStepMade(ListingStep::kClosingListing, listing.DirFileName);
  listing.Output.Flush();
  listing.Output.Sync();
  Check(run.fs.SyncDirectoryOf(listing.TempFileName));
  run.progress.ListingStepMade(ListingStep::kClosingTemporary, listing.TempFileName);
  // Both files stay open for the last look; from there to the rename only names change
  // (the backup's and the listing's): a line a node appends in between is all that can
  // still miss the new text.
  bool live = false;
  if (!TakeAppendedLines(run, beforeEntry, live)) return;
  if (baks == "YES") {
    run.progress.ListingStepMade(ListingStep::kBackingUp, listing.DirFileName + ".BAK");
    // The old text keeps its name until the new text takes it in one step, so that a
    // crash leaves the old listing or the new one, never neither.
    MakeBackup(run.fs, listing.DirFileName);
  }
  run.progress.ListingStepMade(ListingStep::kRewriting, listing.TempFileName);
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  Check(run.fs.Replace(listing.TempFileName, listing.DirFileName));
  TakeLateLines(run, beforeEntry, live);
  listing.Input.Close();
  listing.Output.Close();
  Check(run.fs.SyncDirectoryOf(listing.DirFileName));
}

void DiscardTemporaryFile(Run& run) {
  OpenListing& listing = run.listing;
  run.progress.ListingStepMade(ListingStep::kClosingUnchanged, listing.DirFileName);
  listing.Input.Close();
  run.progress.ListingStepMade(ListingStep::kDeletingTemporary, listing.TempFileName);
  listing.Output.Close();
  Check(run.fs.Delete(listing.TempFileName));
}

}  // namespace

void CloseListing(Run& run, ScanKind scan, const std::function<void()>& beforeEntry) {
  run.progress.ListingClosing(scan);
  if (run.counters.pendingChanges == 0) {
    DiscardTemporaryFile(run);
  } else {
    RewriteListing(run, beforeEntry);
  }
  run.counters.pendingChanges = 0;
  run.progress.ListingClosed(scan);
}

}  // namespace vnt
