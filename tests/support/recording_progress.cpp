/*
 * Turns each progress call into one line of text appended to events, so that a test can compare a
 * run's course as plain strings. The Name overloads give the fixed words for the enumerators,
 * Bracketed joins lists of lines, and the handlers build their line from these and the values
 * passed in. Lines then picks events by how they begin. The wording is therefore what tests match
 * on, and a changed word or separator changes what they see.
 */
#include "support/recording_progress.h"

#include "fileio/run_error.h"
#include "run/run.h"

namespace vnt::test {

namespace {

// Any kind other than kMainBoard is worded as the conferences.
const char* Name(ScanKind scan) { return scan == ScanKind::kMainBoard ? "main" : "conferences"; }

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind without a word here. A value outside the enumeration falls through to "?". The other
// switches below work the same way.
const char* Name(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::kFailure: return "failure";
    case NoticeKind::kFailedCall: return "failed call";
    case NoticeKind::kRefused: return "refused";
    case NoticeKind::kKeywordRefused: return "keyword refused";
    case NoticeKind::kBoardHeld: return "board held";
    case NoticeKind::kListingLeft: return "listing left";
    case NoticeKind::kFileKept: return "file kept";
    case NoticeKind::kUnmappedDrive: return "unmapped drive";
    case NoticeKind::kAreaExcluded: return "area excluded";
    case NoticeKind::kTestRunStarted: return "test run started";
    case NoticeKind::kTestRunEnded: return "test run ended";
    case NoticeKind::kUndone: return "undone";
    case NoticeKind::kAborted: return "aborted";
    case NoticeKind::kGuidance: return "guidance";
    case NoticeKind::kScanningFiles: return "scanning files";
    case NoticeKind::kFilesFound: return "files found";
  }
  return "?";
}

const char* Name(EntryVerdict verdict) {
  switch (verdict) {
    case EntryVerdict::kYoung: return "young";
    case EntryVerdict::kExcluded: return "excluded";
    case EntryVerdict::kAged: return "aged";
    case EntryVerdict::kMarked: return "marked";
  }
  return "?";
}

const char* Name(EntryDeed deed) {
  switch (deed) {
    case EntryDeed::kReported: return "reported";
    case EntryDeed::kMoved: return "moved";
    case EntryDeed::kFileDeleted: return "file deleted";
    case EntryDeed::kEntryDeleted: return "entry deleted";
    case EntryDeed::kTruncated: return "truncated";
  }
  return "?";
}

const char* Name(DeedResult result) {
  switch (result) {
    case DeedResult::kPending: return "pending";
    case DeedResult::kDone: return "done";
    case DeedResult::kNoFile: return "no file";
    case DeedResult::kFileLeft: return "file left";
    case DeedResult::kKept: return "kept";
  }
  return "?";
}

const char* Name(PassedWhy why) {
  switch (why) {
    case PassedWhy::kOffLine: return "off-line already";
    case PassedWhy::kEmptied: return "emptied already";
    case PassedWhy::kGone: return "file gone already";
  }
  return "?";
}

const char* Name(ListingStep step) {
  switch (step) {
    case ListingStep::kClosingListing: return "closing listing";
    case ListingStep::kClosingTemporary: return "closing temporary";
    case ListingStep::kBackingUp: return "backing up";
    case ListingStep::kRewriting: return "rewriting";
    case ListingStep::kClosingUnchanged: return "closing unchanged";
    case ListingStep::kDeletingTemporary: return "deleting temporary";
  }
  return "?";
}

const char* Name(LoadStage stage) {
  switch (stage) {
    case LoadStage::kConfiguration: return "configuration";
    case LoadStage::kExcludeList: return "exclude list";
    case LoadStage::kBoardFiles: return "board files";
    case LoadStage::kConferenceFiles: return "conference files";
    case LoadStage::kFreeSpace: return "free space";
  }
  return "?";
}

// Both kUnchanged and kSameText begin with "unchanged", so a test that must tell them apart has to
// compare the whole text.
const char* Name(ListingFate fate) {
  switch (fate) {
    case ListingFate::kRewritten: return "rewritten";
    case ListingFate::kUnchanged: return "unchanged";
    case ListingFate::kSameText: return "unchanged, the same text";
    case ListingFate::kLeftChanged: return "left, changed";
    case ListingFate::kLeftInUse: return "left, in use";
    case ListingFate::kLeftStopped: return "left, stopped";
  }
  return "?";
}

// The lines "A" and "B" become "[A|B]", and an empty list becomes "[]". The bar goes in once the
// text holds more than its opening bracket.
std::string Bracketed(const std::vector<std::string>& lines) {
  std::string text = "[";
  for (const std::string& line : lines) {
    if (text.size() > 1) text += "|";
    text += line;
  }
  return text + "]";
}

}  // namespace

// The clock reading and the options are left out of the line, so it depends only on the
// configuration file's name and the number of days.
void RecordingProgress::RunStarted(const ClockReading&, const RunOptions&,
                                   const RunSettings& settings) {
  events.push_back("run started " + settings.configFile + " NUMDAYS " +
                   std::to_string(settings.numDays));
}

void RecordingProgress::FreeSpaceTargeted(const FreeSpaceTarget& target) {
  events.push_back("free space " + target.name + " lowered to " +
                   std::to_string(target.loweredTo));
}

void RecordingProgress::Loading(LoadStage stage) {
  events.push_back(std::string("loading ") + Name(stage));
}

// The place is added only when there is one: a refused notice with text X reads "notice refused:
// X", and with where Y it reads "notice refused: X (at Y)".
void RecordingProgress::Notice(NoticeKind kind, std::string_view text, std::string_view where) {
  events.push_back(std::string("notice ") + Name(kind) + ": " + std::string(text) +
                   (where.empty() ? "" : " (at " + std::string(where) + ")"));
}

void RecordingProgress::Halting() { events.push_back("halting"); }

// The name appears only together with a failure. With failed empty the line stops after the
// checked text, even if a name was given.
void RecordingProgress::ChangesChecked(std::string_view checked, std::string_view failed,
                                       std::string_view name) {
  events.push_back("checked " + std::string(checked) +
                   (failed.empty() ? "" : "; failed: " + std::string(failed) + " " +
                                              std::string(name)));
}

void RecordingProgress::RunFailed(const RuntimeError& error) {
  events.push_back("run-time error " + std::to_string(error.code));
}

void RecordingProgress::AreaStarted(ScanKind scan, const vnt::Area& area) {
  events.push_back(std::string("area ") + Name(scan) + ": " + area.dirFile);
}

// The age in days is passed in but not recorded.
void RecordingProgress::ListingOpened(ScanKind scan, int) {
  events.push_back(std::string("listing opened ") + Name(scan));
}

// The age is written only for young and aged entries; an excluded or marked one goes without. An
// aged A.ZIP of 800 days that is download-listed, with three entries read so far, gives "judged
// A.ZIP aged 800 listed #3".
void RecordingProgress::EntryJudged(ScanKind, const JudgedEntry& judged) {
  std::string line = "judged " + judged.entry.Name.str() + " " + Name(judged.verdict);
  if (judged.verdict == EntryVerdict::kYoung || judged.verdict == EntryVerdict::kAged) {
    line += " " + std::to_string(judged.entry.AgeDays);
  }
  if (judged.downloadListed) line += " listed";
  line += " #" + std::to_string(judged.counters.entriesRead);
  events.push_back(std::move(line));
}

// The number after # is the count of expired entries acted on, as it stands when the deed starts;
// EntryJudged uses the same sign for the count of entries read.
void RecordingProgress::DeedStarted(const Deed& deed) {
  events.push_back(std::string("deed ") + Name(deed.kind) + " " + deed.entry.Name.str() + " #" +
                   std::to_string(deed.counters.expiredActedOn));
}

// The result and the freed bytes are both written, so a deed that left its file can be told from a
// completed one, as in "done moved A.ZIP: file left, 0 bytes".
void RecordingProgress::DeedDone(const Deed& deed) {
  events.push_back(std::string("done ") + Name(deed.kind) + " " + deed.entry.Name.str() + ": " +
                   Name(deed.result) + ", " + std::to_string(deed.bytesFreed) + " bytes");
}

void RecordingProgress::EntryPassed(const PassedEntry& passed) {
  events.push_back(std::string("passed ") + Name(passed.deed) + " " + passed.entry.Name.str() +
                   ": " + Name(passed.why) + (passed.reported ? ", reported" : ""));
}

// Reached only when takesFinishedEntries is set, provided the caller asks TakesFinishedEntries
// first. The entry's lines and the lines written for it stand side by side in brackets, so a test
// sees both in one event.
void RecordingProgress::EntryFinished(const FinishedEntry& finished) {
  events.push_back("finished " + finished.entry.Name.str() + " " + Name(finished.verdict) + " in " +
                   std::string(finished.listing) + " at " + std::string(finished.directory) +
                   ": lines " + Bracketed(finished.lines) + " written " +
                   Bracketed(finished.written));
}

void RecordingProgress::ListingClosing(ScanKind scan) {
  events.push_back(std::string("closing ") + Name(scan));
}

void RecordingProgress::ListingStepMade(ListingStep step, std::string_view name) {
  events.push_back(std::string("step ") + Name(step) + ": " + std::string(name));
}

// Any outcome other than kSetAside is recorded as unchanged. What finally became of the listing is
// told separately by ListingFinished.
void RecordingProgress::ListingClosed(ScanKind scan, ListingOutcome outcome) {
  events.push_back(std::string("closed ") + Name(scan) +
                   (outcome == ListingOutcome::kSetAside ? ", set aside" : ", unchanged"));
}

void RecordingProgress::ListingFinished(std::string_view name, ListingFate fate) {
  events.push_back("listing finished " + std::string(name) + ": " + Name(fate));
}

// The entries read come from the counters and the freed bytes from the tally; other totals are not
// recorded.
void RecordingProgress::RunEnded(const RunCounters& counters, const RunTally& tally,
                                 int exitCode) {
  events.push_back("run ended " + std::to_string(exitCode) + ": " +
                   std::to_string(counters.entriesRead) + " read, " +
                   std::to_string(tally.bytesFreed) + " bytes freed");
}

// Matches come back as copies in the order they were told. The empty prefix matches every event,
// and a short one can take in several kinds: "listing" finds both "listing opened" and "listing
// finished", while "closed" leaves out "closing".
std::vector<std::string> RecordingProgress::Lines(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& event : events) {
    if (event.starts_with(prefix)) lines.push_back(event);
  }
  return lines;
}

}  // namespace vnt::test
