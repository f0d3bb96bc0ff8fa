#include "dirlist/close_listing.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "actions/file_ops.h"
#include "dirlist/backup.h"
#include "dirlist/live_listing.h"
#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {
namespace {

// A failed step ends the run; the error box names this place.
void Check(int code, const char* operation, const std::string& name) {
  if (code != 0) RaiseRuntimeError(code, operation, name);
}

// The steps are shown as the listing closes, so that the log reads as each listing's
// own; they are made when its group is committed. The new text is whole and flushed.
void SetAside(Run& run) {
  OpenListing& listing = run.listing;
  const bool backup = run.settings.baks == "YES";
  run.progress.ListingStepMade(ListingStep::kClosingListing, listing.DirFileName);
  run.progress.ListingStepMade(ListingStep::kClosingTemporary, listing.TempFileName);
  // BAKS is YES or NO here: the configuration stops the run on any other value.
  if (backup) run.progress.ListingStepMade(ListingStep::kBackingUp, listing.DirFileName + ".BAK");
  run.progress.ListingStepMade(ListingStep::kRewriting, listing.TempFileName);
  // Both files stay open: the last look comes after every flush, so that only names
  // change (the backup's and the listing's) before the rename, and lines a node puts
  // into the old text meanwhile are taken from it after the rename.
  auto aside = std::make_unique<OpenListing>(run.files);
  aside->SwapWith(listing);
  aside->Input.Park();
  aside->Output.Park();
  // The run's listing still names what it was, its files closed.
  listing.IsMainBoard = aside->IsMainBoard;
  listing.Slot = aside->Slot;
  listing.DirFileName = aside->DirFileName;
  listing.TempFileName = aside->TempFileName;
  listing.Input.AssignShared(aside->Input.Name());
  listing.Output.AssignShared(aside->Output.Name());
  run.parked.push_back(std::move(aside));
}

// run.listing, set aside and its new text on stable storage: the last looks, the backup
// and the rename.
void RewriteListing(Run& run, const std::function<void()>& beforeEntry) {
  OpenListing& listing = run.listing;
  bool live = false;
  if (!TakeAppendedLines(run, beforeEntry, live)) return;
  // With BAKS YES the old text keeps a second name until the new text takes its own.
  Check(run.effects.ReplaceListing(listing.TempFileName, listing.DirFileName,
                                   run.settings.baks == "YES"), "replacing", listing.DirFileName);
  TakeLateLines(run, live);
  listing.Input.Close();
  listing.Output.Close();
  // The rename reaches stable storage with those of its group.
  run.commit.Renamed(run.fs, listing.DirFileName);
  ++run.tally.listingsRewritten;
  run.progress.ListingFinished(listing.DirFileName, ListingFate::kRewritten);
}

// Whether the new text, its tail copied and flushed, holds the old text's bytes and no
// others, so that the listing can stay as it is. A read that fails says no: the listing
// is rewritten as it would be otherwise. Both handles are left where they stood.
bool NewTextIsOld(Run& run) {
  OpenListing& listing = run.listing;
  FileSystem& fs = run.fs;
  const int64_t size = listing.Output.Offset();
  if (size < 0 || size != listing.Input.Offset()) return false;
  const DosHandle in = listing.Input.Handle(), out = listing.Output.Handle();
  // Lines a node appended since the text was read make it another text.
  FileIdentity old;
  if (fs.IdentifyHandle(in, old) != 0 || old.size != size) return false;
  int64_t at = 0;
  if (fs.Seek(in, 0, 0, at) != 0) return false;
  const bool same = fs.Seek(out, 0, 0, at) == 0 && SameBytes(fs, in, out);
  // Both go back to the ends of their texts, where the rest of the run reads and writes.
  Check(fs.Seek(in, size, 0, at), "reading", listing.DirFileName);
  Check(fs.Seek(out, size, 0, at), "writing", listing.TempFileName);
  return same;
}

void DiscardTemporaryFile(Run& run) {
  OpenListing& listing = run.listing;
  run.progress.ListingStepMade(ListingStep::kClosingUnchanged, listing.DirFileName);
  listing.Input.Close();
  run.progress.ListingStepMade(ListingStep::kDeletingTemporary, listing.TempFileName);
  listing.Output.Close();
  Check(run.effects.DeleteTemporary(listing.TempFileName), "deleting", listing.TempFileName);
}

}  // namespace

void CloseListing(Run& run, ScanKind scan, const std::function<void()>& beforeEntry) {
  run.progress.ListingClosing(scan);
  OpenListing& listing = run.listing;
  const bool acted = run.counters.pendingChanges != 0;
  bool changed = acted;
  if (changed) {
    // What the board's tools keep after the Ctrl-Z that ends the text stays there.
    listing.Input.CopyTailTo(listing.Output);
    listing.Output.Flush();
    // Entries acted on may still leave every byte as it was: the listing stays then.
    changed = !NewTextIsOld(run);
  }
  const ListingOutcome outcome = changed ? ListingOutcome::kSetAside : ListingOutcome::kUnchanged;
  if (outcome == ListingOutcome::kUnchanged) {
    DiscardTemporaryFile(run);
  } else {
    SetAside(run);
  }
  run.counters.pendingChanges = 0;
  run.progress.ListingClosed(scan, outcome);
  if (outcome == ListingOutcome::kUnchanged) {
    run.progress.ListingFinished(run.listing.DirFileName,
                                 acted ? ListingFate::kSameText : ListingFate::kUnchanged);
  }
  if (run.parked.size() >= ListingCommit::kGroup) CommitSetAside(run, beforeEntry);
}

bool ListingSetAside(const Run& run, const std::string& name, const FileIdentity* opened) {
  const std::string folded = FoldDosName(name);
  for (const auto& aside : run.parked) {
    if (FoldDosName(aside->DirFileName) == folded) return true;
    if (opened != nullptr && (aside->Opened.device != 0 || aside->Opened.inode != 0) &&
        aside->Opened.SameFile(*opened)) {
      return true;
    }
  }
  return false;
}

void CommitSetAside(Run& run, const std::function<void()>& beforeEntry) {
  if (run.parked.empty()) return;
  // A group whose commit fails is given up whole: its listings keep their old texts,
  // and the stop is what the run reports.
  struct GiveUp {
    Run& run;
    bool done = false;
    ~GiveUp() {
      if (!done) run.parked.clear();
    }
  } giveUp{run};
  // The new texts reach stable storage in one step; where that fails, one by one, so
  // that the failure is told of the listing it hit.
  if (run.fs.SyncFileSystemOf(run.parked.front()->Output.Handle()) != 0) {
    for (const auto& aside : run.parked) {
      aside->Output.Resume();
      aside->Output.Sync();
    }
  }
  // The listing in progress, if any (a run stopped in one), waits meanwhile.
  OpenListing current(run.files);
  current.SwapWith(run.listing);
  const int pending = run.counters.pendingChanges;
  struct Restore {
    Run& run;
    OpenListing& current;
    int pending;
    ~Restore() {
      run.listing.SwapWith(current);
      run.counters.pendingChanges = pending;
    }
  } restore{run, current, pending};
  while (!run.parked.empty()) {
    // Taken off first: a stop while it is committed leaves it as it is.
    std::unique_ptr<OpenListing> aside = std::move(run.parked.front());
    run.parked.erase(run.parked.begin());
    run.listing.SwapWith(*aside);
    run.listing.Input.Resume();
    run.listing.Output.Resume();
    run.counters.pendingChanges = 0;
    RewriteListing(run, beforeEntry);
    run.listing.SwapWith(*aside);
  }
  giveUp.done = true;
}

}  // namespace vnt
