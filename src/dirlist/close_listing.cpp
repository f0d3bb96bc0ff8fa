#include "dirlist/close_listing.h"

#include <string>
#include <string_view>

#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

namespace {


void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

void RewriteListing(Run& run) {
  OpenListing& listing = run.listing;
  const std::string& baks = run.settings.baks;
  // What the board's tools keep after the Ctrl-Z that ends the text stays there.
  listing.Input.CopyTailTo(listing.Output);
  listing.Input.Close();
  run.progress.ListingStepMade(ListingStep::kClosingListing, listing.DirFileName);
  listing.Output.Flush();
  listing.Output.Sync();
  listing.Output.Close();
  Check(run.fs.SyncDirectoryOf(listing.TempFileName));
  run.progress.ListingStepMade(ListingStep::kClosingTemporary, listing.TempFileName);
  if (baks == "YES") {
    run.progress.ListingStepMade(ListingStep::kBackingUp, listing.DirFileName + ".BAK");
    // The old text keeps its name until the new text takes it in one step, so that a
    // crash leaves the old listing or the new one, never neither.
    MakeBackup(run.fs, listing.DirFileName);
  }
  run.progress.ListingStepMade(ListingStep::kRewriting, listing.TempFileName);
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  Check(run.fs.Replace(listing.TempFileName, listing.DirFileName));
  Check(run.fs.SyncDirectoryOf(listing.DirFileName));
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

void CloseListing(Run& run, ScanKind scan) {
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
