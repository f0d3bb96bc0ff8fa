#include "dirlist/process_listing.h"

#include <string>
#include <vector>

#include "actions/actions.h"
#include "dirlist/expiry.h"
#include "run/listing_lines.h"

namespace vnt {

namespace {

// The word that begins at or after from, and where the scan stopped.
std::string_view NextWord(std::string_view line, size_t& from) {
  const size_t begin = SkipSpaces(line, from);
  from = FindSpace(line, begin);
  return line.substr(begin, from - begin);
}

}  // namespace

void TakeEntryFields(std::string_view line, DirEntry& entry) {
  if (size_t bounds[6]; FirstWordsInLead(line, bounds)) {
    // The places lie inside the line: no bounds to test.
    entry.Name.assign(std::string_view(line.data() + bounds[0], bounds[1] - bounds[0]));
    entry.DateField.assign(std::string_view(line.data() + bounds[4], bounds[5] - bounds[4]));
    return;
  }
  size_t at = 0;
  entry.Name.assign(NextWord(line, at));
  NextWord(line, at);  // the size is not used
  entry.DateField.assign(NextWord(line, at));
}

namespace {

// What the judging met, as the run's progress tells it.
EntryVerdict ToldVerdict(const Verdict& verdict) {
  switch (verdict.reason) {
    case VerdictReason::kAge: return verdict.expired ? EntryVerdict::kAged : EntryVerdict::kYoung;
    case VerdictReason::kFreeSpace: return EntryVerdict::kAged;
    case VerdictReason::kExcluded: return EntryVerdict::kExcluded;
    case VerdictReason::kDeleted:
    case VerdictReason::kOffLine: return EntryVerdict::kMarked;
  }
  return EntryVerdict::kMarked;
}

// Judges the entry just taken, counts it and tells the verdict, with whether the download
// list holds its name.
EntryVerdict JudgeEntry(Run& run, const ExpiryPolicy& policy) {
  DirEntry& entry = run.entry;
  const bool listed = !run.downloadFiles.empty() && run.downloadFiles.contains(entry.Name.str());
  const Verdict verdict = Judge(entry, policy, run.today.Get(run.clock));
  entry.Keep = !verdict.expired;
  entry.AgeDays = verdict.ageDays;
  entry.LimitDays = verdict.limitDays;
  entry.ForFreeSpace = verdict.reason == VerdictReason::kFreeSpace;
  ++run.counters.entriesRead;
  const EntryVerdict told = ToldVerdict(verdict);
  run.progress.EntryJudged(
      run.listing.IsMainBoard ? ScanKind::kMainBoard : ScanKind::kConferences,
      JudgedEntry{entry, told, listed, run.counters});
  return told;
}

// An expired entry's lines, as read and as written, while its action runs: kept only
// for a listener that takes them. The listing's files let go of them however the
// action ends.
class EntryLines {
 public:
  explicit EntryLines(OpenListing& listing) : listing_(listing) {}
  ~EntryLines() { Stop(); }

  void Start() {
    lines_.clear();
    written_.clear();
    lines_.emplace_back(listing_.Cursor.WholeLine());
    listing_.Cursor.KeepLinesIn(&lines_);
    listing_.Output.CopyLinesTo(&written_);
  }
  void Stop() {
    listing_.Cursor.KeepLinesIn(nullptr);
    listing_.Output.CopyLinesTo(nullptr);
  }
  // Tells the entry finished; an excluded entry has no lines.
  void Tell(Run& run, EntryVerdict verdict) {
    Stop();
    if (verdict == EntryVerdict::kExcluded) {
      lines_.clear();
      written_.clear();
    }
    const AreaList& side = listing_.IsMainBoard ? run.table.mainAreas : run.table.confAreas;
    const size_t at = static_cast<size_t>(listing_.Slot - 1);
    const std::string_view directory =
        at < side.size() ? side.DownloadPath(at) : std::string_view();
    run.progress.EntryFinished(
        FinishedEntry{run.entry, verdict, listing_.DirFileName, directory, lines_, written_});
  }

 private:
  OpenListing& listing_;
  std::vector<std::string> lines_;
  std::vector<std::string> written_;
};

// The lines from the current one to the end; handled: the current line is written.
void ProcessLines(Run& run, bool handled, const std::function<void()>& beforeEntry) {
  OpenListing& listing = run.listing;
  ListingCursor& cursor = listing.Cursor;
  const ExpiryPolicy policy = PolicyOf(run);
  ActionScope scope = ScopeOf(run);
  EntryLines entryLines(listing);
  const bool passing = run.progress.TakesFinishedEntries();
  for (;;) {
    beforeEntry();
    while (!IsEntryLine(cursor.Line())) {
      if (!handled) listing.Output.WriteLine(cursor.WholeLine());
      if (cursor.AtEnd()) return;
      cursor.Advance();
      handled = false;
    }
    TakeEntryFields(cursor.Line(), run.entry);
    const EntryVerdict verdict = JudgeEntry(run, policy);
    if (passing && !run.entry.Keep) entryLines.Start();
    ChooseAction(run.options, run.entry.Keep)(scope);
    if (passing && verdict != EntryVerdict::kYoung) entryLines.Tell(run, verdict);
    // The action leaves the first line after its entry unwritten.
    if (cursor.AtEnd() && cursor.Line().empty()) return;
    handled = false;
  }
}

}  // namespace

void ProcessListing(Run& run, bool writeEmptyFirstLine,
                    const std::function<void()>& beforeEntry) {
  OpenListing& listing = run.listing;
  ListingCursor& cursor = listing.Cursor;
  cursor.Advance();
  // An entry line in the first place is handled as the first entry below.
  bool handled = false;
  if (!IsEntryLine(cursor.Line())) {
    if (!cursor.Line().empty() || writeEmptyFirstLine) {
      listing.Output.WriteLine(cursor.WholeLine());
    }
    handled = true;
  }
  ProcessLines(run, handled, beforeEntry);
}

void ProcessAppendedLines(Run& run, const std::function<void()>& beforeEntry) {
  // The loop stopped on the last line, written, or past the end: the next line is new.
  run.listing.Cursor.Advance();
  ProcessLines(run, false, beforeEntry);
}

}  // namespace vnt
