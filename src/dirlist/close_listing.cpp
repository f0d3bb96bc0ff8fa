#include "dirlist/close_listing.h"

#include <string>
#include <string_view>

#include "fileio/run_error.h"

namespace vnt {

namespace {

// A failed step ends the run; the error box names this place.
void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

void RewriteListing(Run& run) {
  OpenListing& listing = run.listing;
  const bool backup = run.settings.baks == "YES";
  listing.Input.Close();
  run.progress.ListingStepMade(ListingStep::kClosingListing, listing.DirFileName);
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  run.commit.Begin(run.fs, listing.Output.Release(), listing.TempFileName, listing.DirFileName,
                   backup, Check);
  run.progress.ListingStepMade(ListingStep::kClosingTemporary, listing.TempFileName);
  if (backup) {
    run.progress.ListingStepMade(ListingStep::kBackingUp, listing.DirFileName + ".BAK");
  }
  run.progress.ListingStepMade(ListingStep::kRewriting, listing.TempFileName);
  // Deferred, the steps are finished when the next listing needs it, or at the end of
  // the scan, while the temporary file goes to stable storage in the background.
  if (!run.commit.Deferred()) run.commit.Finish();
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

void CloseListing(Run& run, ScanKind scan) {
  run.commit.PutInPlace();  // at most one listing is on its way
  run.progress.ListingClosing(scan);
  if (run.counters.pendingChanges == 0) {
    DiscardTemporaryFile(run);
  } else {
    RewriteListing(run);
  }
  run.counters.pendingChanges = 0;
  run.progress.ListingClosed(scan);
}

}  // namespace vnt
