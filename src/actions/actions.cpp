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
RunTally Announce(ActionScope& scope, EntryDeed deed) {
  RunCounters& counters = scope.counters;
  // A reported entry stays as it stands: it is no change to its listing. Saturates: a
  // wrap back to 0 would leave a listing whose files were acted on unwritten.
  if (deed != EntryDeed::kReported && counters.pendingChanges < INT16_MAX) {
    ++counters.pendingChanges;
  }
  ++counters.expiredActedOn;
  scope.deeds.progress.DeedStarted(Deed{deed, scope.entry, counters});
  return scope.deeds.tally;
}

// Tells how the deed ended. A deed that reached the file did to it what the tally has
// counted since its start; one that counted nothing left the file where it was.
void Done(ActionScope& scope, EntryDeed deed, const RunTally& start, DeedResult result) {
  const RunTally& now = scope.deeds.tally;
  const bool counted = now.filesRemoved != start.filesRemoved ||
                       now.filesMoved != start.filesMoved ||
                       now.filesTruncated != start.filesTruncated;
  if (result == DeedResult::kDone && !counted) result = DeedResult::kFileLeft;
  scope.deeds.progress.DeedDone(
      Deed{deed, scope.entry, scope.counters, result, now.bytesFreed - start.bytesFreed});
}

// The entry's file: its area's download directory joined with its name.
std::string SourcePath(const ActionScope& scope) {
  return vnt::SourcePath(scope.table, scope.listing, scope.entry.Name);
}

enum class Keep { kLines, kNothing };

// The lines of an expired entry: to the report as read when it is on, and to the
// temporary file with the entry line marked (an empty mark leaves it as read), or
// not at all.
void PassExpiredEntry(ActionScope& scope, std::string_view mark, Keep keep) {
  OpenListing& listing = scope.listing;
  const bool report = scope.deeds.options.report;
  const ReportPages& pages = scope.pages;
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

void FinishReportedEntry(ActionScope& scope) {
  if (scope.deeds.options.report) WriteAgeLine(scope.pages, scope.entry.AgeDays);
}

// A name that could reach outside the download directory is never handed to a
// file operation; the listing is changed all the same.
bool FileNameUsable(ActionScope& scope) {
  if (IsSafeFileName(scope.entry.Name)) return true;
  KeepFile(scope.deeds.progress, scope.entry.Name, KeptFile::kUnsafeName);
  return false;
}

// The listed file is looked at before its entry changes. One that must be left keeps
// its entry as it stands: nothing is announced, marked or dropped, and the run goes on
// with the next entry.
FileLook LookFirst(ActionScope& scope) {
  FileLook look = LookAtListedFile(scope.deeds, scope.entry.Name, SourcePath(scope));
  if (look.state == ListedFile::kKept) CopyEntryUnchanged(scope);
  return look;
}

// The action on the file itself, when the look found it and its name is safe.
bool FileToActOn(ActionScope& scope, const FileLook& look) {
  return FileNameUsable(scope) && look.state == ListedFile::kThere;
}

// How a deed ends whose file was not acted on: not there, or kept by its unsafe name
// (a line has said so).
DeedResult NotActedOn(const FileLook& look) {
  return look.state == ListedFile::kMissing ? DeedResult::kNoFile : DeedResult::kFileLeft;
}

// An entry whose deed an earlier run did is written through as it stands, to the report
// too when it is on, and told without a deed: the listing does not change for it.
void PassEntry(ActionScope& scope, EntryDeed deed, PassedWhy why) {
  PassExpiredEntry(scope, "", Keep::kLines);
  FinishReportedEntry(scope);
  scope.deeds.progress.EntryPassed(PassedEntry{deed, why, scope.entry, scope.deeds.options.report});
}

// A DELETED entry whose file is empty or not there has been cut already. Looked at
// without a word: anything else it finds is for the usual look to tell.
std::optional<PassedWhy> CutBefore(ActionScope& scope) {
  if (scope.entry.DateField != "DELETED" || !IsSafeFileName(scope.entry.Name)) return std::nullopt;
  FileIdentity file;
  const int code = scope.deeds.fs.Identify(SharedFile::PreparedName(SourcePath(scope)), file);
  if (IsNotFound(code)) return PassedWhy::kGone;
  if (code == 0 && file.kind == FileKind::kRegular && file.spellings == 1 && file.size == 0) {
    return PassedWhy::kEmptied;
  }
  return std::nullopt;
}

}  // namespace

ActionScope ScopeOf(Run& run) {
  return ActionScope{run.entry,
                     run.listing,
                     run.table,
                     run.counters,
                     run.settings,
                     PagesOf(run),
                     ListedFileDeeds{run.fs, run.files, run.effects, run.progress, run.options,
                                     run.settings.offlineDir, run.tally}};
}

void KeepEntry(ActionScope& scope) {
  OpenListing& listing = scope.listing;
  listing.Output.WriteLine(listing.Cursor.WholeLine());
  // A bar with nothing after it is an empty description line, dropped on the way; text
  // past the 100th character still counts.
  listing.Cursor.TakeContinuationLines([&](std::string_view) {
    if (ContinuationHasText(listing.Cursor.WholeLine())) {
      listing.Output.WriteLine(listing.Cursor.WholeLine());
    }
  });
}

void CopyEntryUnchanged(ActionScope& scope) {
  OpenListing& listing = scope.listing;
  listing.Output.WriteLine(listing.Cursor.WholeLine());
  listing.Cursor.TakeContinuationLines(
      [&](std::string_view) { listing.Output.WriteLine(listing.Cursor.WholeLine()); });
}

void ReportEntry(ActionScope& scope) {
  Announce(scope, EntryDeed::kReported);
  PassExpiredEntry(scope, "", Keep::kLines);
  FinishReportedEntry(scope);
  scope.deeds.progress.DeedDone(Deed{EntryDeed::kReported, scope.entry, scope.counters, DeedResult::kDone});
}

void MoveEntry(ActionScope& scope) {
  // Its file went off-line in an earlier run; another file of its name stays where it is.
  if (scope.entry.DateField == "OFF-LINE") {
    PassEntry(scope, EntryDeed::kMoved, PassedWhy::kOffLine);
    return;
  }
  const FileLook file = LookFirst(scope);
  if (file.state == ListedFile::kKept) return;
  const RunTally start = Announce(scope, EntryDeed::kMoved);
  const RunSettings& settings = scope.settings;
  // The file is moved before its entry is written: a move given up (the file changed
  // while it was copied, another file took its name off-line) keeps the entry as it
  // stands, and a listing with nothing else acted on is left as it is.
  const bool acted = FileToActOn(scope, file);
  if (acted && !RetireFile(scope.deeds, scope.entry.Name, SourcePath(scope), file)) {
    --scope.counters.pendingChanges;
    CopyEntryUnchanged(scope);
    Done(scope, EntryDeed::kMoved, start, DeedResult::kKept);
    return;
  }
  PassExpiredEntry(scope, "OFF-LINE", Keep::kLines);
  if (scope.deeds.options.appDesc && !settings.reason.empty()) {
    scope.listing.Output.WriteLine(settings.pipeIndent + "| " + settings.reason);
  }
  FinishReportedEntry(scope);
  Done(scope, EntryDeed::kMoved, start, acted ? DeedResult::kDone : NotActedOn(file));
}

void RemoveEntry(ActionScope& scope) {
  const FileLook file = LookFirst(scope);
  if (file.state == ListedFile::kKept) return;
  const DirEntry& entry = scope.entry;
  const bool marked = entry.DateField == "DELETED" || entry.DateField == "OFF-LINE";
  const EntryDeed deed = marked ? EntryDeed::kEntryDeleted : EntryDeed::kFileDeleted;
  const RunTally start = Announce(scope, deed);
  PassExpiredEntry(scope, "", Keep::kNothing);
  FinishReportedEntry(scope);
  const bool acted = FileToActOn(scope, file);
  if (acted) RetireFile(scope.deeds, scope.entry.Name, SourcePath(scope), file);
  Done(scope, deed, start, acted ? DeedResult::kDone : NotActedOn(file));
}

void TruncateEntry(ActionScope& scope) {
  if (const std::optional<PassedWhy> why = CutBefore(scope)) {
    PassEntry(scope, EntryDeed::kTruncated, *why);
    return;
  }
  FileLook file = LookFirst(scope);
  if (file.state == ListedFile::kKept) return;
  const RunTally start = Announce(scope, EntryDeed::kTruncated);
  PassExpiredEntry(scope, "DELETED ", Keep::kLines);
  FinishReportedEntry(scope);
  const bool acted = FileToActOn(scope, file);
  if (acted) TruncateFile(scope.deeds, SourcePath(scope), file);
  Done(scope, EntryDeed::kTruncated, start, acted ? DeedResult::kDone : NotActedOn(file));
}

}  // namespace vnt
