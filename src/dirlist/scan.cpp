#include "dirlist/scan.h"

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/windows.h"
#include "dirlist/close_listing.h"
#include "dirlist/conference_listings.h"
#include "dirlist/exclude_list.h"
#include "dirlist/process_listing.h"
#include "driver/finish_run.h"
#include "fileio/run_error.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

namespace {

enum Colour : int {
  kBlack = 0,
  kBrown = 6,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15
};
constexpr int kEscape = 27;
constexpr int kExitFailure = 1;
constexpr int kExitListingMissing = 3;
constexpr int kAccessDenied = 5;
// Larger blocks than a DOS buffer only save system calls; one pair serves the whole run.
constexpr size_t kListingBufferSize = 64 * 1024;

// Where the two scans differ; everything else is one walk.
struct ScanVariant {
  bool isMainBoard;
  const char* title;  // UTF-8
  bool writeEmptyFirstLine;
  bool colourDuringListing;  // console lines of the actions in light magenta
  void (*afterLastArea)(Run&);
};

const ScanVariant kMainBoardScan{true, "[ φ   Reading Main Board Files   φ ]", false, false,
                                 ScanConferences};
const ScanVariant kConferenceScan{false, "[ φ   Reading Conference Files   φ ]", true, true,
                                  FinishRun};

void OpenListingFiles(Run& run, const Area& area, int slot, bool isMainBoard) {
  OpenListing& listing = run.listing;
  listing.IsMainBoard = isMainBoard;
  listing.Slot = slot;
  listing.DirFileName = area.dirFile;
  listing.TempFileName = Cut(area.dirFile + ".$$$", 100);
  listing.CurrentLine.clear();
  listing.WholeLine.clear();

  // A temporary file left by an earlier run is removed, not followed (it may be a link
  // to the listing itself), and the new one is made where nothing stands.
  FileIdentity stale;
  if (run.fs.Identify(listing.TempFileName, stale) == 0) run.fs.Delete(listing.TempFileName);
  listing.Output.AssignShared(listing.TempFileName);
  listing.Output.SetBufferSize(kListingBufferSize);
  if (uint16_t result = listing.Output.OpenWriteNew(); result != 0) {
    HaltOnFailedOpen(run, result, listing.TempFileName, kExitFailure);
  }
  listing.Input.AssignShared(listing.DirFileName);
  listing.Input.SetBufferSize(kListingBufferSize);
  if (uint16_t result = listing.Input.OpenRead(); result != 0) {
    // The empty temporary file stays behind.
    HaltOnFailedOpen(run, result, listing.DirFileName, kExitListingMissing);
  }
  // Whatever names reached them, the new text is never written into the old.
  if (listing.Output.SameFileAs(listing.Input)) {
    HaltOnFailedOpen(run, kAccessDenied, listing.TempFileName, kExitFailure);
  }
}

void WalkAreas(Run& run, const ScanVariant& variant) {
  const std::string title = Utf8ToCp437(variant.title);
  auto showTitle = [&] { run.windows.WindowTitle(2, MakeAttr(kWhite, kLightBlue), title); };
  const std::vector<Area>& areas = variant.isMainBoard ? run.table.mainAreas : run.table.confAreas;
  for (size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    showTitle();
    run.console.FastWrite(11, 15, PadRight(" Current Dir File -> " + area.description, 58), kYellow,
                          kBrown);
    if (!run.settings.excludeFile.empty() && ExcludeLookup(run, area.downloadPath)) {
      const std::string line = area.downloadPath + " <- Skipping, Found In Exclude List";
      run.console.FastWrite(12, 14, line, kLightGreen, kBlack);
      run.windows.ScrollWindowUp();
      run.console.Transcript(line);
      continue;
    }
    CheckEscape(run, false);
    OpenListingFiles(run, area, static_cast<int>(i + 1), variant.isMainBoard);
    if (variant.colourDuringListing) run.console.SetTextColor(kLightMagenta);
    ProcessListing(run, variant.writeEmptyFirstLine, [&] {
      showTitle();
      CheckEscape(run, true);
    });
    CloseListing(run, !variant.isMainBoard);
  }
  variant.afterLastArea(run);
}

}  // namespace

void ScanMainBoard(Run& run) { WalkAreas(run, kMainBoardScan); }

void ScanConferences(Run& run) {
  if (run.options.noConf) {
    run.table.confAreas.clear();
    FinishRun(run);
    return;
  }
  BuildConferenceListings(run);
  WalkAreas(run, kConferenceScan);
}

void ShowEntryProgress(Run& run) {
  RunCounters& counters = run.counters;
  ++counters.entriesRead;
  run.console.FastWrite(4, 19,
                        PadRight("Reading File Entry # : " + IntText(counters.entriesRead), 31),
                        kYellow, kBlack);
  run.console.FastWrite(
      4, 20, PadRight("Expired Files Found  : " + IntText(counters.expiredActedOn) + "  ", 27),
      kYellow, kBlack);
}

void CheckEscape(Run& run, bool insideListing) {
  if (!run.console.KeyWaiting() || run.console.ReadKey() != kEscape) return;
  run.windows.CloseWindow();
  run.console.ClearScreen();
  const std::string line = Utf8ToCp437("[φ <ESC> Pressed...Program Aborted! φ]");
  run.windows.WriteCentred(24, 2, 78, Centre(line, 39), MakeAttr(28, 0));
  run.console.Transcript(line);
  if (insideListing) {
    OpenListing& listing = run.listing;
    listing.Output.Close();
    if (int code = run.fs.Delete(listing.TempFileName); code != 0) RaiseRuntimeError(code);
  }
  run.console.ShowCursor();
  HaltRun(kExitFailure);
}

}  // namespace vnt
