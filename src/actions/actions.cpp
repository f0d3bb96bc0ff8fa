#include "actions/actions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/file_ops.h"
#include "actions/report.h"
#include "platform/dos_codes.h"
#include "run/listing_lines.h"
#include "util/text.h"

namespace vnt {

namespace {

constexpr int kDateColumn = 24;

// Counts the expired entry and tells what is to be done to it; the tally as it stood is
// the deed's start.
RunTally Announce(Run& run, EntryDeed deed) {
  RunCounters& counters = run.counters;
  // A reported entry stays as it stands: it is no change to its listing. Saturates: a
  // wrap back to 0 would leave a listing whose files were acted on unwritten.
  if (deed != EntryDeed::kReported && counters.pendingChanges < INT16_MAX) {
    ++counters.pendingChanges;
  }
  ++counters.expiredActedOn;
  run.progress.DeedStarted(Deed{deed, run.entry, counters});
  return run.tally;
}

// Tells how the deed ended. A deed that reached the file did to it what the tally has
// counted since its start; one that counted nothing left the file where it was.
void Done(Run& run, EntryDeed deed, const RunTally& start, DeedResult result) {
  const RunTally& now = run.tally;
  const bool counted = now.filesRemoved != start.filesRemoved ||
                       now.filesMoved != start.filesMoved ||
                       now.filesTruncated != start.filesTruncated;
  if (result == DeedResult::kDone && !counted) result = DeedResult::kFileLeft;
  run.progress.DeedDone(
      Deed{deed, run.entry, run.counters, result, now.bytesFreed - start.bytesFreed});
}

// What the deeds on the entry's file reach of the run.
ListedFileDeeds DeedsOf(Run& run) {
  return ListedFileDeeds{run.fs,      run.files,           run.effects, run.progress,
                         run.options, run.settings.offlineDir, run.tally};
}

// The entry's file: its area's download directory joined with its name.
std::string SourcePath(const Run& run) {
  return vnt::SourcePath(run.table, run.listing, run.entry.Name);
}

enum class Keep { kLines, kNothing };

// The lines of an expired entry: to the report as read when it is on, and to the
// temporary file with the entry line marked (an empty mark leaves it as read), or
// not at all.
void PassExpiredEntry(Run& run, std::string_view mark, Keep keep) {
  OpenListing& listing = run.listing;
  const bool report = run.options.report;
  const ReportPages pages = PagesOf(run);
  if (report) ReportLine(pages, listing.Cursor.Line());
  if (keep == Keep::kLines) {
    if (mark.empty()) {
      listing.Output.WriteLine(listing.Cursor.WholeLine());
    } else {
      std::string line(listing.Cursor.WholeLine());
      Overlay(line, mark, kDateColumn);
      listing.Output.WriteLine(line);
    }
  }
  listing.Cursor.TakeContinuationLines([&](std::string_view line) {
    if (report) ReportLine(pages, line);
    if (keep == Keep::kLines) listing.Output.WriteLine(listing.Cursor.WholeLine());
  });
}

void FinishReportedEntry(Run& run) {
  if (run.options.report) WriteAgeLine(PagesOf(run), run.entry.AgeDays);
}

// A name that could reach outside the download directory is never handed to a
// file operation; the listing is changed all the same.
bool FileNameUsable(Run& run) {
  if (IsSafeFileName(run.entry.Name)) return true;
  KeepFile(run.progress, run.entry.Name, KeptFile::kUnsafeName);
  return false;
}

// The listed file is looked at before its entry changes. One that must be left keeps
// its entry as it stands: nothing is announced, marked or dropped, and the run goes on
// with the next entry.
FileLook LookFirst(Run& run) {
  FileLook look = LookAtListedFile(DeedsOf(run), run.entry.Name, SourcePath(run));
  if (look.state == ListedFile::kKept) CopyEntryUnchanged(run);
  return look;
}

// The action on the file itself, when the look found it and its name is safe.
bool FileToActOn(Run& run, const FileLook& look) {
  return FileNameUsable(run) && look.state == ListedFile::kThere;
}

// How a deed ends whose file was not acted on: not there, or kept by its unsafe name
// (a line has said so).
DeedResult NotActedOn(const FileLook& look) {
  return look.state == ListedFile::kMissing ? DeedResult::kNoFile : DeedResult::kFileLeft;
}

// An entry whose deed an earlier run did is written through as it stands, to the report
// too when it is on, and told without a deed: the listing does not change for it.
void PassEntry(Run& run, EntryDeed deed, PassedWhy why) {
  PassExpiredEntry(run, "", Keep::kLines);
  FinishReportedEntry(run);
  run.progress.EntryPassed(PassedEntry{deed, why, run.entry, run.options.report});
}

// A DELETED entry whose file is empty or not there has been cut already. Looked at
// without a word: anything else it finds is for the usual look to tell.
std::optional<PassedWhy> CutBefore(Run& run) {
  if (run.entry.DateField != "DELETED" || !IsSafeFileName(run.entry.Name)) return std::nullopt;
  FileIdentity file;
  const int code = run.fs.Identify(SharedFile::PreparedName(SourcePath(run)), file);
  if (IsNotFound(code)) return PassedWhy::kGone;
  if (code == 0 && file.kind == FileKind::kRegular && file.spellings == 1 && file.size == 0) {
    return PassedWhy::kEmptied;
  }
  return std::nullopt;
}

}  // namespace

void KeepEntry(Run& run) {
  OpenListing& listing = run.listing;
  listing.Output.WriteLine(listing.Cursor.WholeLine());
  // A bar with nothing after it is an empty description line, dropped on the way; text
  // past the 100th character still counts.
  listing.Cursor.TakeContinuationLines([&](std::string_view) {
    if (ContinuationHasText(listing.Cursor.WholeLine())) {
      listing.Output.WriteLine(listing.Cursor.WholeLine());
    }
  });
}

void CopyEntryUnchanged(Run& run) {
  OpenListing& listing = run.listing;
  listing.Output.WriteLine(listing.Cursor.WholeLine());
  listing.Cursor.TakeContinuationLines(
      [&](std::string_view) { listing.Output.WriteLine(listing.Cursor.WholeLine()); });
}

void ReportEntry(Run& run) {
  Announce(run, EntryDeed::kReported);
  PassExpiredEntry(run, "", Keep::kLines);
  FinishReportedEntry(run);
  run.progress.DeedDone(Deed{EntryDeed::kReported, run.entry, run.counters, DeedResult::kDone});
}

void MoveEntry(Run& run) {
  // Its file went off-line in an earlier run; another file of its name stays where it is.
  if (run.entry.DateField == "OFF-LINE") {
    PassEntry(run, EntryDeed::kMoved, PassedWhy::kOffLine);
    return;
  }
  const FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  const RunTally start = Announce(run, EntryDeed::kMoved);
  const RunSettings& settings = run.settings;
  // The file is moved before its entry is written: a move given up (the file changed
  // while it was copied, another file took its name off-line) keeps the entry as it
  // stands, and a listing with nothing else acted on is left as it is.
  const bool acted = FileToActOn(run, file);
  if (acted && !RetireFile(DeedsOf(run), run.entry.Name, SourcePath(run), file)) {
    --run.counters.pendingChanges;
    CopyEntryUnchanged(run);
    Done(run, EntryDeed::kMoved, start, DeedResult::kKept);
    return;
  }
  PassExpiredEntry(run, "OFF-LINE", Keep::kLines);
  if (run.options.appDesc && !settings.reason.empty()) {
    run.listing.Output.WriteLine(settings.pipeIndent + "| " + settings.reason);
  }
  FinishReportedEntry(run);
  Done(run, EntryDeed::kMoved, start, acted ? DeedResult::kDone : NotActedOn(file));
}

void RemoveEntry(Run& run) {
  const FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  const DirEntry& entry = run.entry;
  const bool marked = entry.DateField == "DELETED" || entry.DateField == "OFF-LINE";
  const EntryDeed deed = marked ? EntryDeed::kEntryDeleted : EntryDeed::kFileDeleted;
  const RunTally start = Announce(run, deed);
  PassExpiredEntry(run, "", Keep::kNothing);
  FinishReportedEntry(run);
  const bool acted = FileToActOn(run, file);
  if (acted) RetireFile(DeedsOf(run), run.entry.Name, SourcePath(run), file);
  Done(run, deed, start, acted ? DeedResult::kDone : NotActedOn(file));
}

void TruncateEntry(Run& run) {
  if (const std::optional<PassedWhy> why = CutBefore(run)) {
    PassEntry(run, EntryDeed::kTruncated, *why);
    return;
  }
  FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  const RunTally start = Announce(run, EntryDeed::kTruncated);
  PassExpiredEntry(run, "DELETED ", Keep::kLines);
  FinishReportedEntry(run);
  const bool acted = FileToActOn(run, file);
  if (acted) TruncateFile(DeedsOf(run), SourcePath(run), file);
  Done(run, EntryDeed::kTruncated, start, acted ? DeedResult::kDone : NotActedOn(file));
}

}  // namespace vnt
