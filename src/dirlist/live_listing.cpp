#include "dirlist/live_listing.h"

#include <string>

#include "dirlist/process_listing.h"
#include "fileio/run_error.h"

namespace vnt {

namespace {

// A node's append, open to close, takes far less than this.
constexpr int32_t kLateAppendPauseMs = 2;

void Check(int code, const char* operation, const std::string& name) {
  if (code != 0) RaiseRuntimeError(code, operation, name);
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
  // Only a name that is gone tells of a change; a look that fails is no verdict, and a
  // listing whose files were acted on must not be left on a guess.
  const int namedCode = run.fs.IdentifyName(listing.DirFileName, named);
  if (IsNotFound(namedCode) || namedCode == kPathLeadsOut) return ListingState::kChanged;
  Check(namedCode, "looking at", listing.DirFileName);
  Check(run.fs.IdentifyHandle(input, opened), "looking at", listing.DirFileName);
  taken = listing.Input.Offset();
  if (taken < 0) Check(run.fs.Seek(input, 0, 1, taken), "reading", listing.DirFileName);
  // Another file under the name, or a file cut below what was read.
  if (!named.SameFile(opened) || opened.size < taken) return ListingState::kChanged;
  // Reading on comes last: it finds what a node has appended since the end was reached.
  return listing.Input.AtEndNow() ? ListingState::kAsRead : ListingState::kGrown;
}

// The listing keeps its text and name; the run goes on.
void LeaveListing(Run& run, ListingLeftWhy why) {
  OpenListing& listing = run.listing;
  listing.Output.Close();
  Check(run.effects.DeleteTemporary(listing.TempFileName), "deleting", listing.TempFileName);
  listing.Input.Close();
  run.progress.Notice(NoticeKind::kListingLeft, ListingLeftLine(why, listing.DirFileName));
  run.progress.ListingFinished(listing.DirFileName, why == ListingLeftWhy::kChanged
                                                        ? ListingFate::kLeftChanged
                                                        : ListingFate::kLeftInUse);
}

// What nodes have appended to the new listing since the rename: the bytes after `from`,
// the end of the run's own text. The file position is left at `from`.
std::string NewListingTail(Run& run, int64_t from) {
  const DosHandle out = run.listing.Output.Handle();
  std::string tail;
  int64_t at = 0;
  Check(run.fs.Seek(out, from, 0, at), "reading", run.listing.DirFileName);
  char block[4096];
  for (size_t got = 1; got > 0;) {
    Check(run.fs.Read(out, block, sizeof block, got), "reading", run.listing.DirFileName);
    tail.append(block, got);
  }
  Check(run.fs.Seek(out, from, 0, at), "reading", run.listing.DirFileName);
  return tail;
}

}  // namespace

bool TakeAppendedLines(Run& run, const std::function<void()>& beforeEntry, bool& live) {
  const int64_t openedSize = run.listing.SizeWhenOpened;
  live = openedSize < 0;
  for (;;) {
    // A program that locks the listing is changing it or relies on it staying put.
    // Another file put under its name is found by the look that follows.
    if (run.fs.LockedByOthers(run.listing.DirFileName, run.listing.Input.Handle()) ==
        kLockViolation) {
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

void TakeLateLines(Run& run, bool live) {
  OpenListing& listing = run.listing;
  int64_t ours = listing.Output.Offset();  // where the run's own text ends
  if (ours < 0) Check(run.fs.Seek(listing.Output.Handle(), 0, 1, ours), "writing", listing.DirFileName);
  for (int look = 0; look < 2; ++look) {
    if (look > 0) {
      if (!live) return;
      run.clock.Sleep(kLateAppendPauseMs);
    }
    while (!listing.Input.AtEndNow()) {
      live = true;
      const std::string tail = NewListingTail(run, ours);
      // The listing has its new name: ESC here would find no temporary file to remove.
      ProcessAppendedLines(run, [] {});
      listing.Output.Flush();
      Check(run.fs.Seek(listing.Output.Handle(), 0, 1, ours), "writing", listing.DirFileName);
      listing.Output.Write(tail);
      listing.Output.Sync();
    }
  }
}

}  // namespace vnt
