#include "dirlist/scan.h"

#include <optional>
#include <string>
#include <vector>

#include "dirlist/close_listing.h"
#include "dirlist/conference_listings.h"
#include "dirlist/expiry.h"
#include "dirlist/live_listing.h"
#include "dirlist/process_listing.h"
#include "fileio/run_error.h"
#include "run/exclude_list.h"
#include "run/exit_codes.h"
#include "util/text.h"
#include "platform/dos_codes.h"

namespace vnt {

namespace {

constexpr int kEscape = 27;
// Larger blocks than a DOS buffer only save system calls; one pair serves the whole run.
constexpr size_t kListingBufferSize = 64 * 1024;

// Where the two scans differ; everything else is one walk.
struct ScanVariant {
  ScanKind kind;
  bool writeEmptyFirstLine;
};

constexpr ScanVariant kMainBoardScan{ScanKind::kMainBoard, false};
constexpr ScanVariant kConferenceScan{ScanKind::kConferences, true};

}  // namespace

void OpenListingFiles(Run& run, const Area& area, int slot, bool isMainBoard, DosHandle opened,
                      const std::optional<FileIdentity>& seen) {
  OpenListing& listing = run.listing;
  listing.IsMainBoard = isMainBoard;
  listing.Slot = slot;
  listing.DirFileName = area.dirFile;
  listing.TempFileName = TemporaryListingName(area.dirFile);
  listing.Cursor.Reset();

  // A temporary file left by an earlier run is removed, not followed (it may be a link
  // to the listing itself), and the new one is made where nothing stands. The creation,
  // which refuses any name that is taken, is the first look; a failed one is reported
  // only when it fails again after the look.
  listing.Output.AssignShared(listing.TempFileName);
  listing.Output.SetBufferSize(kListingBufferSize);
  if (listing.Output.OpenWriteNew(true) != 0) {
    FileIdentity stale;
    if (run.fs.Identify(listing.TempFileName, stale) == 0) {
      run.effects.DeleteTemporary(listing.TempFileName);
    }
    if (uint16_t result = listing.Output.OpenWriteNew(); result != 0) {
      if (opened != kNoHandle) run.fs.Close(opened);
      HaltOnFailedOpen(run, result, listing.TempFileName, kExitFailure);
    }
  }
  listing.Input.AssignShared(listing.DirFileName);
  listing.Input.SetBufferSize(kListingBufferSize);
  const uint16_t read =
      opened != kNoHandle ? listing.Input.OpenReadFrom(opened) : listing.Input.OpenRead();
  if (uint16_t result = read; result != 0) {
    // The empty temporary file stays behind.
    HaltOnFailedOpen(run, result, listing.DirFileName, kExitListingMissing);
  }
  // What a node appends from here on is told from the size of the listing that was
  // opened. The first open's own look serves: lines appended since then count as
  // appended, which costs at most one more look for late lines.
  FileIdentity input, temporary;
  bool known = seen.has_value();
  if (known) {
    input = *seen;
  } else {
    known = run.fs.IdentifyHandle(listing.Input.Handle(), input) == 0;
  }
  // Whatever names reached them, the new text is never written into the old. A listing
  // opened before the temporary file was created is another file: a creation that
  // refuses a name already taken makes a new one.
  if (known && opened == kNoHandle &&
      run.fs.IdentifyHandle(listing.Output.Handle(), temporary) == 0 &&
      temporary.SameFile(input)) {
    HaltOnFailedOpen(run, kAccessDenied, listing.TempFileName, kExitFailure);
  }
  listing.SizeWhenOpened = known ? input.size : -1;
  listing.Opened = known ? input : FileIdentity{FileKind::kRegular, 0, 0};
}

namespace {

void WalkAreasInOrder(Run& run, const ScanVariant& variant) {
  const bool isMainBoard = variant.kind == ScanKind::kMainBoard;
  const AreaList& areas = isMainBoard ? run.table.mainAreas : run.table.confAreas;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    run.progress.AreaStarted(variant.kind, area);
    if (ExcludeLookup(run, area.downloadPath)) {
      run.progress.Notice(NoticeKind::kAreaExcluded,
                          area.downloadPath + std::string(kExcludedSuffix));
      continue;
    }
    CheckEscape(run, false);
    const auto beforeEntry = [&] { CheckEscape(run, true); };
    // A listing that another program holds a lock on is left as it is, and its files too.
    // The look is made through the handle the listing is then read by; a listing that
    // does not open quietly is looked at by its name, and opened later as before.
    DosHandle opened = kNoHandle;
    std::optional<FileIdentity> seen;
    const std::string readName = SharedFile::PreparedName(area.dirFile);
    auto openQuietly = [&] {
      if (readName.empty() || run.fs.OpenIdentified(readName, 0, opened, seen) != 0) {
        opened = kNoHandle;
      }
    };
    openQuietly();
    // A listing set aside for its group's commit (by this name or another) is read again
    // only once it is renamed: two areas that share one listing see each other's changes.
    if (ListingSetAside(run, area.dirFile, seen ? &*seen : nullptr)) {
      if (opened != kNoHandle) run.fs.Close(opened);
      CommitSetAside(run, beforeEntry);
      openQuietly();
    }
    if (run.fs.LockedByOthers(area.dirFile, opened) == kLockViolation) {
      if (opened != kNoHandle) run.fs.Close(opened);
      run.progress.Notice(NoticeKind::kListingLeft,
                          ListingLeftLine(ListingLeftWhy::kInUse, area.dirFile));
      run.progress.ListingFinished(area.dirFile, ListingFate::kLeftInUse);
      continue;
    }
    OpenListingFiles(run, area, static_cast<int>(i + 1), isMainBoard, opened, seen);
    run.progress.ListingOpened(variant.kind, PolicyOf(run).numDays);
    ProcessListing(run, variant.writeEmptyFirstLine, beforeEntry);
    // Lines appended meanwhile are taken while the closing window is up: ESC only.
    CloseListing(run, variant.kind, [&] { CheckEscape(run, true); });
  }
}

void WalkAreas(Run& run, const ScanVariant& variant) {
  try {
    WalkAreasInOrder(run, variant);
    CommitSetAside(run, [&] { CheckEscape(run, true); });
  } catch (...) {
    // The listing being read when the run stopped keeps its old text.
    if (run.listing.Input.IsOpen()) {
      run.progress.ListingFinished(run.listing.DirFileName, ListingFate::kLeftStopped);
    }
    // A listing finished before the stop is put in place as it would have been had its
    // steps been taken at once; a failure of them is the one reported.
    CommitSetAside(run);
    run.commit.Finish();
    throw;
  }
  // The scan is done only with every listing in place.
  run.commit.Finish();
}

}  // namespace

void ScanMainBoard(Run& run) { WalkAreas(run, kMainBoardScan); }

void ScanConferences(Run& run) {
  if (run.options.noConf) {
    run.table.confAreas.clear();
    return;
  }
  BuildConferenceListings(run);
  WalkAreas(run, kConferenceScan);
}

void CheckEscape(Run& run, bool insideListing) {
  if (!run.console.KeyWaiting() || run.console.ReadKey() != kEscape) return;
  run.progress.Notice(NoticeKind::kAborted, AbortedLine());
  if (insideListing) {
    OpenListing& listing = run.listing;
    listing.Output.Close();
    const int code = run.effects.DeleteTemporary(listing.TempFileName);
    if (code != 0) RaiseRuntimeError(code, "deleting", listing.TempFileName);
  }
  HaltRun(kExitFailure);
}

std::string TemporaryListingName(std::string_view dirFile) {
  return Cut(std::string(dirFile) + ".$$$", 100);
}

}  // namespace vnt
