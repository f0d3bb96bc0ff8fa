#include "dirlist/close_listing.h"

#include <string>
#include <string_view>

#include "dirlist/live_listing.h"
#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

namespace {

// A failed step ends the run; the error box names this place.
void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

void RewriteListing(Run& run, const std::function<void()>& beforeEntry) {
  OpenListing& listing = run.listing;
  const bool backup = run.settings.baks == "YES";
  // What the board's tools keep after the Ctrl-Z that ends the text stays there.
  listing.Input.CopyTailTo(listing.Output);
  run.progress.ListingStepMade(ListingStep::kClosingListing, listing.DirFileName);
  listing.Output.Sync();  // flushed first
  // The temporary file's own directory entry need not reach stable storage first: the
  // rename is the change that counts, and the directory is synced after it.
  run.progress.ListingStepMade(ListingStep::kClosingTemporary, listing.TempFileName);
  // Both files stay open: the last look comes after every flush, so that only names
  // change (the backup's and the listing's) before the rename, and lines a node puts
  // into the old text meanwhile are taken from it after the rename.
  bool live = false;
  if (!TakeAppendedLines(run, beforeEntry, live)) return;
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  if (backup) {
    run.progress.ListingStepMade(ListingStep::kBackingUp, listing.DirFileName + ".BAK");
    // The old text keeps its name until the new text takes it in one step, so that a
    // crash leaves the old listing or the new one, never neither.
    MakeBackup(run.fs, listing.DirFileName);
  }
  run.progress.ListingStepMade(ListingStep::kRewriting, listing.TempFileName);
  Check(run.fs.Replace(listing.TempFileName, listing.DirFileName));
  TakeLateLines(run, live);
  listing.Input.Close();
  listing.Output.Close();
  // The rename reaches stable storage with those of its group.
  run.commit.Renamed(run.fs, listing.DirFileName);
  ++run.tally.listingsRewritten;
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
