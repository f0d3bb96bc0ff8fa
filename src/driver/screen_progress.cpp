/*
 * Turns the events of a run into what the operator sees, through the console and the window stack
 * passed to the constructor. Loading opens the progress window, and the events of areas, entries
 * and deeds then fill its title, its log and the counters below. Log lines go through LogMessage,
 * which writes to the screen alone, so a handler whose line belongs in the transcript passes it on
 * separately. ListingClosing and ListingClosed must come as a pair, since the first opens the
 * window that the second closes. The handlers share line_ as a text buffer and shownTitle_ as the
 * memory of which scan title is up.
 */
#include "driver/screen_progress.h"

#include <algorithm>

#include "console/colour.h"
#include "driver/screen_layout.h"
#include "driver/screens.h"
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
  // Converted on the first call and kept, because the title is asked for with every entry judged.
  // The reference handed back stays valid between calls.
  static const std::string mainBoard = Utf8ToCp437("[ φ   Reading Main Board Files   φ ]");
  static const std::string conferences = Utf8ToCp437("[ φ   Reading Conference Files   φ ]");
  return scan == ScanKind::kMainBoard ? mainBoard : conferences;
}

// What the log says first of a step or a deed, and in which colour.
struct Look {
  const char* text;
  int colour;
};

// A value that none of the cases names falls through to an empty label in white, so the name after
// it is still shown.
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

// The text lives in line_, so the reference is good until the next message is built there. An
// entry TEST.ZIP of 800 days with the verb "Moving File -> " gives "Moving File -> TEST.ZIP ***
// 800 Days Old ***".
const std::string& ScreenProgress::AgeMessage(std::string_view verb, const DirEntry& entry) {
  line_.assign(verb);
  line_ += entry.Name;
  line_ += " *** ";
  AppendInt(line_, entry.AgeDays);
  line_ += " Days Old ***";
  return line_;
}

void ScreenProgress::Loading(LoadStage stage) {
  // Each stage writes its own title over whatever stood there, so the remembered scan title is
  // forgotten first. Otherwise ShowScanTitle could take its title for still standing and leave the
  // loading title up.
  TitleChanged();
  switch (stage) {
    case LoadStage::kConfiguration:
      // The window has to be open before its title and first line are written; the later stages
      // only change the title of this same window.
      windows_.OpenWindow(kProgressWindow);
      windows_.WindowTitle(2, MakeAttr(kLightCyan, kLightMagenta),
                           Utf8ToCp437("[ φ  Loading Configuration File  φ ]"));
      console_.WriteLine(" Loading Config File Commands......");
      return;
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
    case LoadStage::kFreeSpace:
      windows_.WindowTitle(2, MakeAttr(kYellow, kCyan),
                           Utf8ToCp437("[ φ  Working Out The Free Space  φ ]"));
      return;
  }
}

// The file scan notice hides the cursor, so a run that halts has to bring it back for whoever uses
// the screen next.
void ScreenProgress::Halting() { console_.ShowCursor(); }

// Shown before every entry; written only when another title stood there.
void ScreenProgress::ShowScanTitle(ScanKind scan) {
  const Title title = scan == ScanKind::kMainBoard ? Title::kMainBoard : Title::kConferences;
  if (title == shownTitle_) return;
  windows_.WindowTitle(2, MakeAttr(kWhite, kLightBlue), ScanTitle(scan));
  shownTitle_ = title;
}

// Writes to the window without touching the transcript. The kept-entry message relies on that, and
// the other callers hand their line to Transcript themselves.
void ScreenProgress::LogMessage(std::string_view message, int colour) {
  windows_.LogLine(kLogColumn, kLogRow, message, colour, kBlack);
}

void ScreenProgress::ShowExpiredCounter(const RunCounters& counters) {
  expiredCounter_.ShowCount(console_, counters.expiredActedOn, "  ", kExpiredCounterWidth);
}

void ScreenProgress::AreaStarted(ScanKind scan, const Area& area) {
  // Forces the scan title to be written anew for each area, even when the previous area belonged
  // to the same scan.
  TitleChanged();
  ShowScanTitle(scan);
  console_.FastWrite(kAreaColumn, kAreaRow,
                     PadRight(" Current Dir File -> " + area.description, kAreaWidth), kYellow,
                     kBrown);
}

void ScreenProgress::RunStarted(const ClockReading&, const RunOptions&,
                                const RunSettings& settings) {
  // Nothing is drawn here. This records the age that the status panel starts with, so that
  // ListingOpened can tell whether a listing's own age differs from it.
  shownAge_ = settings.numDays;
}

void ScreenProgress::ListingOpened(ScanKind scan, int ageDays) {
  // The conference scan's console lines (the closing window's) come in light magenta.
  if (scan == ScanKind::kConferences) console_.SetTextColor(kLightMagenta);
  if (ageDays == shownAge_) return;
  // A shorter line blanks what is left of the longer one.
  const std::string before = RequiredAgeText(shownAge_);
  const std::string text = RequiredAgeText(ageDays);
  // The width is that of the longer text. Going from 32767 to 730 days, the new text has 30
  // characters against 32 before, so two blanks are added to cover the old ending.
  const int width = static_cast<int>(std::max(text.size(), before.size()));
  console_.FastWrite(kSettingsColumn, kRequiredAgeRow, PadRight(text, width), kYellow, kBlack);
  shownAge_ = ageDays;
}

void ScreenProgress::EntryJudged(ScanKind scan, const JudgedEntry& judged) {
  const DirEntry& entry = judged.entry;
  ShowScanTitle(scan);
  if (judged.downloadListed) {
    // Only where the next console lines appear depends on the download list.
    console_.MoveCursor(1, 3);
    console_.SetTextColor(kLightGreen);
  }
  // The date line changes only for a verdict other than kExcluded and kMarked; for these two it
  // keeps the date of an earlier entry. An excluded entry puts its own line in the log and in the
  // transcript instead.
  if (judged.verdict == EntryVerdict::kExcluded) {
    line_.assign(entry.Name);
    line_ += kExcludedSuffix;
    LogMessage(line_, kWhite);
    console_.Transcript(line_);
  } else if (judged.verdict != EntryVerdict::kMarked) {
    dateLine_.Show(console_, entry.DateField);
  }
  entryCounter_.ShowCount(console_, judged.counters.entriesRead, "", kEntryCounterWidth);
  ShowExpiredCounter(judged.counters);
  // An entry of any other verdict gets no log line here; an expired one gets its line from
  // DeedStarted. An excluded entry goes on, so it leaves two lines in the log: the exclude
  // message, then the "Keeping file" one.
  if (judged.verdict != EntryVerdict::kYoung && judged.verdict != EntryVerdict::kExcluded) return;
  // Not in the transcript: a large board keeps millions of files. The text before the
  // name stays in place from entry to entry, with room for the longest name after it.
  constexpr size_t kMessageRoom = kKeepingLead.size() + kEntryNameWidth;
  // The string grows once, on the first kept entry, and then holds its size. The lead takes 16
  // characters, so TEST.ZIP is copied in at offset 16 and 24 characters are shown. Cutting the
  // view at the current name's length hides what a longer earlier name left behind. The copy
  // relies on names being no longer than kEntryNameWidth.
  if (keeping_.size() != kMessageRoom) keeping_.resize(kMessageRoom);
  CopyShort(keeping_.data() + kKeepingLead.size(), entry.Name);
  LogMessage(std::string_view(keeping_).substr(0, kKeepingLead.size() + entry.Name.size()),
             kLightGreen);
}

void ScreenProgress::DeedStarted(const Deed& deed) {
  const DirEntry& entry = deed.entry;
  ShowExpiredCounter(deed.counters);
  const Look look = LookOf(deed.kind);
  // For this deed the message quotes the entry's date field, which can hold a word such as
  // OFF-LINE, in place of an age. Both branches leave their text in line_, which is then logged
  // and passed to the transcript.
  if (deed.kind == EntryDeed::kEntryDeleted) {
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

void ScreenProgress::ListingClosed(ScanKind scan, ListingOutcome) {
  // The empty line has to be written while the closing window is still open, so that it lands
  // there and not in the progress window below. It pairs with the one ListingClosing writes for
  // the main board.
  if (scan == ScanKind::kMainBoard) console_.WriteLine("");
  windows_.CloseWindow();
  // A run stopped from outside (a time limit) keeps the log of every listing it finished.
  console_.HandOnTranscript();
  TitleChanged();
}

void ScreenProgress::Notice(NoticeKind kind, std::string_view text, std::string_view) {
  switch (kind) {
    case NoticeKind::kBoardHeld:
    case NoticeKind::kListingLeft:
      console_.SetTextColor(kLightRed);
      console_.WriteLine(text);
      return;
    case NoticeKind::kUnmappedDrive:
      // Finishes a line that is still being written, so that the notice starts in column 1. With
      // the cursor already there no empty line is added, and several notices in a row stay
      // together.
      if (console_.CursorX() != 1) console_.WriteLine("");
      console_.WriteLine(text);
      return;
    case NoticeKind::kAreaExcluded:
      LogMessage(text, kLightGreen);
      console_.Transcript(text);
      return;
    case NoticeKind::kTestRunStarted:
      LogMessage(text, kYellow);
      console_.Transcript(text);
      return;
    case NoticeKind::kTestRunEnded:
      console_.Transcript(text);
      return;
    case NoticeKind::kUndone:
      LogMessage(text, kLightCyan);
      console_.Transcript(text);
      return;
    case NoticeKind::kAborted:
      Aborted(text);
      return;
    case NoticeKind::kRefused:
      console_.SetTextColor(kBlink + kLightRed);
      console_.WriteLine(text);
      return;
    case NoticeKind::kScanningFiles:
      console_.HideCursor();
      console_.MoveCursor(1, 3);
      console_.SetTextColor(kLightMagenta);
      console_.SetTextBackground(kBlack);
      console_.Write(" Scanning ");
      console_.Write(text);
      console_.ClearToEndOfLine();
      return;
    case NoticeKind::kFilesFound:
      ShowFoundCount(text);
      return;
    case NoticeKind::kFailure:
    case NoticeKind::kFailedCall:
    case NoticeKind::kKeywordRefused:
    case NoticeKind::kFileKept:
    case NoticeKind::kGuidance:
      console_.WriteLine(text);
      return;
  }
}

// The download list's size on window line 2, put straight into screen memory, cursor
// after it as if written there, so that a headless run's transcript does not get one
// line per directory read.
void ScreenProgress::ShowFoundCount(std::string_view count) {
  const int col = console_.WindowLeft();
  const int row = console_.WindowTop() + 1;
  const int width = static_cast<int>(count.size());
  console_.FastWrite(col, row, " Found (", kYellow, kBlack);
  console_.FastWrite(col + 8, row, count, kLightRed, kBlack);
  console_.FastWrite(col + 8 + width, row, ") Files.", kYellow, kBlack);
  // FastWrite takes screen coordinates and leaves the cursor alone, while MoveCursor counts from
  // the window's corner. The two fixed parts have 8 characters each, so a count of 4 digits fills
  // window columns 1 to 20 and the cursor goes to 21. Clearing from there removes the rest of an
  // older line.
  console_.MoveCursor(17 + width, 2);
  console_.SetTextColor(kYellow);
  console_.ClearToEndOfLine();
}

void ScreenProgress::Aborted(std::string_view line) {
  TitleChanged();
  // The window is closed and the screen cleared before the message is written, since either step
  // afterwards could wipe it. The centred write goes straight to the screen, so the transcript
  // gets the plain line separately.
  windows_.CloseWindow();
  console_.ClearScreen();
  windows_.WriteCentred(24, 2, 78, Centre(line, 39),
                        MakeAttr(kBlink + kLightRed, kBlack));
  console_.Transcript(line);
  console_.ShowCursor();
}

}  // namespace vnt
