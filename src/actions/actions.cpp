#include "actions/actions.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "actions/file_ops.h"
#include "actions/report.h"
#include "run/listing_lines.h"
#include "util/text.h"

namespace vnt {

namespace {

constexpr int kDateColumn = 24;

// Counts the expired entry and tells what is done to it.
void Announce(Run& run, EntryDeed deed) {
  RunCounters& counters = run.counters;
  // Saturates: a wrap back to 0 would leave a listing whose files were acted on unwritten.
  if (counters.pendingChanges < INT16_MAX) ++counters.pendingChanges;
  ++counters.expiredActedOn;
  run.progress.EntryActedOn(deed, run.entry, counters);
}

enum class Keep { kLines, kNothing };

// The lines of an expired entry: to the report as read when it is on, and to the
// temporary file with the entry line marked (an empty mark leaves it as read), or
// not at all.
void PassExpiredEntry(Run& run, std::string_view mark, Keep keep) {
  OpenListing& listing = run.listing;
  const bool report = run.options.report;
  if (report) ReportLine(run, listing.Cursor.Line());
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
    if (report) ReportLine(run, line);
    if (keep == Keep::kLines) listing.Output.WriteLine(listing.Cursor.WholeLine());
  });
}

void FinishReportedEntry(Run& run) {
  if (run.options.report) WriteAgeLine(run, run.entry.AgeDays);
}

// A name that could reach outside the download directory is never handed to a
// file operation; the listing is changed all the same.
bool FileNameUsable(Run& run) {
  if (IsSafeFileName(run.entry.Name)) return true;
  run.progress.FileKept(KeptFile::kUnsafeName, run.entry.Name);
  return false;
}

// The listed file is looked at before its entry changes. One that must be left keeps
// its entry as it stands: nothing is announced, marked or dropped, and the run goes on
// with the next entry.
FileLook LookFirst(Run& run) {
  FileLook look = LookAtListedFile(run, SourcePath(run));
  if (look.state == ListedFile::kKept) CopyEntryUnchanged(run);
  return look;
}

// The action on the file itself, when the look found it and its name is safe.
bool FileToActOn(Run& run, const FileLook& look) {
  return FileNameUsable(run) && look.state == ListedFile::kThere;
}

}  // namespace

void KeepEntry(Run& run) {
  run.progress.EntryKept(run.entry);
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
}

void MoveEntry(Run& run) {
  const FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  Announce(run, EntryDeed::kMoved);
  const RunSettings& settings = run.settings;
  // The file is moved before its entry is written: a move given up (the file changed
  // while it was copied, another file took its name off-line) keeps the entry as it
  // stands, and a listing with nothing else acted on is left as it is.
  if (FileToActOn(run, file) && !RetireFile(run, SourcePath(run), settings.offlineDir, file)) {
    --run.counters.pendingChanges;
    CopyEntryUnchanged(run);
    return;
  }
  PassExpiredEntry(run, "OFF-LINE", Keep::kLines);
  if (run.options.appDesc && !settings.reason.empty()) {
    run.listing.Output.WriteLine(settings.pipeIndent + "| " + settings.reason);
  }
  FinishReportedEntry(run);
}

void RemoveEntry(Run& run) {
  const FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  const DirEntry& entry = run.entry;
  const bool marked = entry.DateField == "DELETED" || entry.DateField == "OFF-LINE";
  Announce(run, marked ? EntryDeed::kEntryDeleted : EntryDeed::kFileDeleted);
  PassExpiredEntry(run, "", Keep::kNothing);
  FinishReportedEntry(run);
  if (FileToActOn(run, file)) RetireFile(run, SourcePath(run), run.settings.offlineDir, file);
}

void TruncateEntry(Run& run) {
  FileLook file = LookFirst(run);
  if (file.state == ListedFile::kKept) return;
  Announce(run, EntryDeed::kTruncated);
  PassExpiredEntry(run, "DELETED ", Keep::kLines);
  FinishReportedEntry(run);
  if (FileToActOn(run, file)) TruncateFile(run, file);
}

}  // namespace vnt
