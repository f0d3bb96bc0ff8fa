#include "driver/screen_progress.h"

#include "console/colour.h"
#include "driver/screen_layout.h"
#include "fileio/error_text.h"
#include "platform/screen.h"
#include "run/run.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

namespace {

std::string AgeMessage(std::string_view verb, const DirEntry& entry) {
  return std::string(verb) + entry.Name + " *** " + IntText(entry.AgeDays) + " Days Old ***";
}

struct StepLook {
  const char* label;
  int colour;
};

StepLook LookOf(ListingStep step) {
  switch (step) {
    case ListingStep::kClosingListing: return {"Closing : ", kYellow};
    case ListingStep::kClosingTemporary: return {"Closing : ", kLightMagenta};
    case ListingStep::kBackingUp: return {"Backing up: ", kLightRed};
    case ListingStep::kRewriting: return {"Rewriting: ", kLightBlue};
    case ListingStep::kClosingUnchanged: return {"Closing : ", kLightGreen};
    case ListingStep::kDeletingTemporary: return {"Deleting : ", kLightRed};
  }
  return {"", kWhite};
}

}  // namespace

void ScreenProgress::LoadStarted(LoadStage stage) {
  switch (stage) {
    case LoadStage::kExcludeList:
      windows_.WindowTitle(2, MakeAttr(kYellow, kLightGreen),
                           Utf8ToCp437("[ φ   Loading Exclude File List  φ ]"));
      return;
    case LoadStage::kBoardFiles:
      windows_.WindowTitle(2, MakeAttr(kYellow, kRed),
                           Utf8ToCp437("[ φ   Loading PCBoard.DAT File   φ ]"));
      return;
    case LoadStage::kConferenceFiles:
      windows_.WindowTitle(2, MakeAttr(kYellow, kLightMagenta),
                           Utf8ToCp437("[ φ Getting Conference FileNames φ ]"));
      return;
  }
}

void ScreenProgress::OpenFailed(uint16_t result, std::string_view name) {
  console_.WriteLine(OpenFailureLine(result, name));
}

void ScreenProgress::Halting() { console_.ShowCursor(); }

void ScreenProgress::ShowScanTitle(ScanKind scan) {
  const char* title = scan == ScanKind::kMainBoard ? "[ φ   Reading Main Board Files   φ ]"
                                                   : "[ φ   Reading Conference Files   φ ]";
  windows_.WindowTitle(2, MakeAttr(kWhite, kLightBlue), Utf8ToCp437(title));
}

void ScreenProgress::LogMessage(std::string_view message, int colour) {
  console_.FastWrite(kLogColumn, kLogRow, message, colour, kBlack);
  windows_.ScrollWindowUp();
}

void ScreenProgress::ShowExpiredCounter(const RunCounters& counters) {
  console_.FastWrite(
      kCounterColumn, kExpiredCounterRow,
      PadRight("Expired Files Found  : " + IntText(counters.expiredActedOn) + "  ",
               kExpiredCounterWidth),
      kYellow, kBlack);
}

void ScreenProgress::AreaStarted(ScanKind scan, const Area& area) {
  ShowScanTitle(scan);
  console_.FastWrite(kAreaColumn, kAreaRow,
                     PadRight(" Current Dir File -> " + area.description, kAreaWidth), kYellow,
                     kBrown);
}

void ScreenProgress::ExcludeHit(ExcludeHitKind kind, std::string_view name) {
  const std::string line = std::string(name) + " <- Skipping, Found In Exclude List";
  LogMessage(line, kind == ExcludeHitKind::kEntry ? kWhite : kLightGreen);
  console_.Transcript(line);
}

void ScreenProgress::ListingStarted(ScanKind scan) {
  // The conference scan's console lines (the closing window's) come in light magenta.
  if (scan == ScanKind::kConferences) console_.SetTextColor(kLightMagenta);
}

void ScreenProgress::EntryStarting(ScanKind scan) { ShowScanTitle(scan); }

void ScreenProgress::DownloadListHit(const DirEntry&) {
  // Only where the next console lines appear depends on the download list.
  console_.MoveCursor(1, 3);
  console_.SetTextColor(kLightGreen);
}

void ScreenProgress::EntryDated(const DirEntry& entry) {
  console_.FastWrite(kCounterColumn, kDateRow, "Current File Date    : " + entry.DateField,
                     kYellow, kBlack);
}

void ScreenProgress::EntryCounted(const RunCounters& counters) {
  console_.FastWrite(
      kCounterColumn, kEntryCounterRow,
      PadRight("Reading File Entry # : " + IntText(counters.entriesRead), kEntryCounterWidth),
      kYellow, kBlack);
  ShowExpiredCounter(counters);
}

void ScreenProgress::EntryKept(const DirEntry& entry) {
  // Not in the transcript: a large board keeps millions of files.
  LogMessage("Keeping file -> " + entry.Name, kLightGreen);
}

void ScreenProgress::EntryActedOn(EntryDeed deed, const DirEntry& entry,
                                  const RunCounters& counters) {
  std::string message;
  int colour = kWhite;
  switch (deed) {
    case EntryDeed::kReported:
      message = AgeMessage("Reporting File -> ", entry);
      colour = kLightMagenta;
      break;
    case EntryDeed::kMoved:
      message = AgeMessage("Moving File -> ", entry);
      colour = kLightCyan;
      break;
    case EntryDeed::kFileDeleted:
      message = AgeMessage("Deleting File -> ", entry);
      colour = kLightRed;
      break;
    case EntryDeed::kEntryDeleted:
      message = "Deleting Entry -> " + entry.Name + " *** File is " + entry.DateField + " ***";
      colour = kLightRed;
      break;
    case EntryDeed::kTruncated:
      message = AgeMessage("Truncating File  -> ", entry);
      colour = kLightBlue;
      break;
  }
  ShowExpiredCounter(counters);
  LogMessage(message, colour);
  console_.Transcript(message);
}

void ScreenProgress::UnsafeNameSkipped(std::string_view name) {
  console_.WriteLine("Unsafe file name skipped : " + std::string(name));
}

void ScreenProgress::DeleteFailed(std::string_view name) {
  console_.WriteLine("Could not delete file : " + std::string(name));
}

void ScreenProgress::ListingClosing(ScanKind scan) {
  windows_.OpenWindow(kClosingWindow);
  windows_.WindowTitle(2,
                       scan == ScanKind::kConferences ? MakeAttr(kWhite, kGreen)
                                                      : MakeAttr(kWhite, kMagenta),
                       Utf8ToCp437("[ φ   Closing/Backing Up Files   φ ]"));
  if (scan == ScanKind::kMainBoard) console_.WriteLine("");
}

void ScreenProgress::ListingStepMade(ListingStep step, std::string_view name) {
  // The label in its colour, the file name in white.
  const StepLook look = LookOf(step);
  console_.SetTextColor(look.colour);
  console_.WriteConsole(look.label);
  console_.SetTextColor(kWhite);
  console_.WriteLine(name);
}

void ScreenProgress::ListingClosed(ScanKind scan) {
  if (scan == ScanKind::kMainBoard) console_.WriteLine("");
  windows_.CloseWindow();
}

void ScreenProgress::BoardHeldElsewhere(std::string_view name) {
  console_.SetTextColor(kLightRed);
  console_.WriteLine("Another run holds the board, stopped: " + std::string(name));
}

void ScreenProgress::ListingLeft(ListingLeftWhy why, std::string_view name) {
  console_.SetTextColor(kLightRed);
  console_.WriteLine((why == ListingLeftWhy::kChanged ? "Listing changed during the run, left as it was: "
                                                      : "Listing in use, left as it was: ") +
                     std::string(name));
}

void ScreenProgress::FileInUse(std::string_view name) {
  console_.WriteLine("File in use, left as it is: " + std::string(name));
}

void ScreenProgress::TestRunStarted() {
  const std::string line = "Test run: nothing on disk is changed";
  LogMessage(line, kYellow);
  console_.Transcript(line);
}

void ScreenProgress::TestRunEnded() { console_.Transcript("Test run ended: nothing on disk was changed"); }

void ScreenProgress::Aborted() {
  windows_.CloseWindow();
  console_.ClearScreen();
  const std::string line = Utf8ToCp437("[φ <ESC> Pressed...Program Aborted! φ]");
  windows_.WriteCentred(24, 2, 78, Centre(line, 39), MakeAttr(kBlink + kLightRed, kBlack));
  console_.Transcript(line);
  console_.ShowCursor();
}

}  // namespace vnt
