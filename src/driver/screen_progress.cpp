#include "driver/screen_progress.h"

#include "console/colour.h"
#include "driver/screen_layout.h"
#include "fileio/error_text.h"
#include "platform/screen.h"
#include "run/run.h"
#include "util/general.h"
#include "util/short_copy.h"
#include "util/text.h"

namespace vnt {

namespace {

// The progress window's two scan titles, in the screen's code page.
const std::string& ScanTitle(ScanKind scan) {
  static const std::string mainBoard = Utf8ToCp437("[ φ   Reading Main Board Files   φ ]");
  static const std::string conferences = Utf8ToCp437("[ φ   Reading Conference Files   φ ]");
  return scan == ScanKind::kMainBoard ? mainBoard : conferences;
}

// What the log says first of a step or a deed, and in which colour.
struct Look {
  const char* text;
  int colour;
};

Look LookOf(ListingStep step) {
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

// Of an expired entry, before its name.
Look LookOf(EntryDeed deed) {
  switch (deed) {
    case EntryDeed::kReported: return {"Reporting File -> ", kLightMagenta};
    case EntryDeed::kMoved: return {"Moving File -> ", kLightCyan};
    case EntryDeed::kFileDeleted: return {"Deleting File -> ", kLightRed};
    case EntryDeed::kEntryDeleted: return {"Deleting Entry -> ", kLightRed};
    case EntryDeed::kTruncated: return {"Truncating File  -> ", kLightBlue};
  }
  return {"", kWhite};
}

}  // namespace

void ScreenProgress::RunStarted(const ClockReading& now, std::string_view configFile,
                                const RunOptions& options, int numDays) {
  if (log_ != nullptr) log_->Started(now, configFile, options, numDays);
}

void ScreenProgress::Failure(std::string_view line) {
  console_.WriteLine(line);
  if (log_ != nullptr) log_->Failure(line);
}

void ScreenProgress::LineRefused(std::string_view line, std::string_view where) {
  console_.WriteLine(line);
  if (log_ != nullptr) log_->Failure(line, where);
}

const std::string& ScreenProgress::AgeMessage(std::string_view verb, const DirEntry& entry) {
  line_.assign(verb);
  line_ += entry.Name;
  line_ += " *** ";
  AppendInt(line_, entry.AgeDays);
  line_ += " Days Old ***";
  return line_;
}

void ScreenProgress::LoadStarted(LoadStage stage) {
  TitleChanged();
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
  const std::string line = OpenFailureLine(result, name);
  console_.WriteLine(line);
  if (log_ != nullptr) log_->FailureOn(line, name);
}

void ScreenProgress::Halting() { console_.ShowCursor(); }

void ScreenProgress::ChangesChecked(std::string_view checked, std::string_view failed,
                                    std::string_view name) {
  if (log_ != nullptr) log_->Checked(checked, failed, name);
}

// Shown before every entry; written only when another title stood there.
void ScreenProgress::ShowScanTitle(ScanKind scan) {
  const Title title = scan == ScanKind::kMainBoard ? Title::kMainBoard : Title::kConferences;
  if (title == shownTitle_) return;
  windows_.WindowTitle(2, MakeAttr(kWhite, kLightBlue), ScanTitle(scan));
  shownTitle_ = title;
}

void ScreenProgress::LogMessage(std::string_view message, int colour) {
  windows_.LogLine(kLogColumn, kLogRow, message, colour, kBlack);
}

void ScreenProgress::ShowExpiredCounter(const RunCounters& counters) {
  expiredCounter_.ShowCount(console_, counters.expiredActedOn, "  ", kExpiredCounterWidth);
}

void ScreenProgress::AreaStarted(ScanKind scan, const Area& area) {
  TitleChanged();
  ShowScanTitle(scan);
  console_.FastWrite(kAreaColumn, kAreaRow,
                     PadRight(" Current Dir File -> " + area.description, kAreaWidth), kYellow,
                     kBrown);
}

void ScreenProgress::ExcludeHit(ExcludeHitKind kind, std::string_view name) {
  line_.assign(name);
  line_ += " <- Skipping, Found In Exclude List";
  LogMessage(line_, kind == ExcludeHitKind::kEntry ? kWhite : kLightGreen);
  console_.Transcript(line_);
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

void ScreenProgress::EntryDated(const DirEntry& entry) { dateLine_.Show(console_, entry.DateField); }

void ScreenProgress::EntryCounted(const RunCounters& counters) {
  entryCounter_.ShowCount(console_, counters.entriesRead, "", kEntryCounterWidth);
  ShowExpiredCounter(counters);
}

void ScreenProgress::EntryKept(const DirEntry& entry) {
  // Not in the transcript: a large board keeps millions of files. The text before the
  // name stays in place from entry to entry, with room for the longest name after it.
  constexpr size_t kMessageRoom = kKeepingLead.size() + kEntryNameWidth;
  if (keeping_.size() != kMessageRoom) keeping_.resize(kMessageRoom);
  CopyShort(keeping_.data() + kKeepingLead.size(), entry.Name);
  LogMessage(std::string_view(keeping_).substr(0, kKeepingLead.size() + entry.Name.size()),
             kLightGreen);
}

void ScreenProgress::EntryActedOn(EntryDeed deed, const DirEntry& entry,
                                  const RunCounters& counters) {
  ShowExpiredCounter(counters);
  const Look look = LookOf(deed);
  if (deed == EntryDeed::kEntryDeleted) {
    line_.assign(look.text);
    line_ += entry.Name;
    line_ += " *** File is ";
    line_ += entry.DateField;
    line_ += " ***";
  } else {
    AgeMessage(look.text, entry);
  }
  LogMessage(line_, look.colour);
  console_.Transcript(line_);
}

void ScreenProgress::FileKept(KeptFile reason, std::string_view name) {
  const char* label = "";
  switch (reason) {
    case KeptFile::kUnsafeName: label = "Unsafe file name skipped : "; break;
    case KeptFile::kNotRegular: label = "Not a regular file, kept : "; break;
    case KeptFile::kSameFile: label = "Same file as its off-line copy, kept : "; break;
    case KeptFile::kNotLookedAt: label = "Existence test failed, kept : "; break;
    case KeptFile::kOtherNames: label = "Has other names, kept : "; break;
    case KeptFile::kOtherOffline: label = "Another file of that name is off-line, kept : "; break;
    case KeptFile::kChanged: label = "Changed during its move, kept : "; break;
    case KeptFile::kAmbiguous: label = "Several files of that name, kept : "; break;
  }
  // Also in the run's log: the sysop should learn that a file was refused.
  Failure(label + std::string(name));
}

void ScreenProgress::DeleteFailed(std::string_view name) {
  Failure("Could not delete file : " + std::string(name));
}

void ScreenProgress::ListingClosing(ScanKind scan) {
  TitleChanged();
  windows_.OpenWindow(kClosingWindow);
  static const std::string title = Utf8ToCp437("[ φ   Closing/Backing Up Files   φ ]");
  windows_.WindowTitle(2,
                       scan == ScanKind::kConferences ? MakeAttr(kWhite, kGreen)
                                                      : MakeAttr(kWhite, kMagenta),
                       title);
  if (scan == ScanKind::kMainBoard) console_.WriteLine("");
}

void ScreenProgress::ListingStepMade(ListingStep step, std::string_view name) {
  // The label in its colour, the file name in white.
  const Look look = LookOf(step);
  console_.SetTextColor(look.colour);
  console_.WriteConsole(look.text);
  console_.SetTextColor(kWhite);
  console_.WriteLine(name);
}

void ScreenProgress::ListingClosed(ScanKind scan) {
  if (scan == ScanKind::kMainBoard) console_.WriteLine("");
  windows_.CloseWindow();
  // A run stopped from outside (a time limit) keeps the log of every listing it finished.
  console_.HandOnTranscript();
  TitleChanged();
}

// These lines also reach the run's log: cron mail should tell what was left, and why.
void ScreenProgress::BoardHeldElsewhere(std::string_view name) {
  console_.SetTextColor(kLightRed);
  Failure("Another run holds the board, stopped: " + std::string(name));
}

void ScreenProgress::ListingLeft(ListingLeftWhy why, std::string_view name) {
  console_.SetTextColor(kLightRed);
  Failure((why == ListingLeftWhy::kChanged ? "Listing changed during the run, left as it was: "
                                           : "Listing in use, left as it was: ") +
          std::string(name));
}

void ScreenProgress::FileInUse(std::string_view name) {
  Failure("File in use, left as it is: " + std::string(name));
}

void ScreenProgress::TestRunStarted() {
  const std::string line = "Test run: nothing on disk is changed";
  LogMessage(line, kYellow);
  console_.Transcript(line);
}

void ScreenProgress::TestRunEnded() {
  console_.Transcript("Test run ended: nothing on disk was changed");
}

void ScreenProgress::Aborted() {
  TitleChanged();
  windows_.CloseWindow();
  console_.ClearScreen();
  const std::string line = Utf8ToCp437("[φ <ESC> Pressed...Program Aborted! φ]");
  windows_.WriteCentred(24, 2, 78, Centre(line, 39), MakeAttr(kBlink + kLightRed, kBlack));
  console_.Transcript(line);
  console_.ShowCursor();
}

}  // namespace vnt
