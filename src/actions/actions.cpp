#include "actions/actions.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "actions/file_ops.h"
#include "actions/report.h"
#include "dirlist/listing_lines.h"
#include "dirlist/process_listing.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

namespace {

constexpr int kDateColumn = 24;
constexpr int kStatusWidth = 27;

enum Colour : int {
  kLightBlue = 9, kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13,
  kYellow = 14, kBlack = 0,
};

// Reads the lines after the entry line and hands each continuation line to handle;
// returns with CurrentLine holding the first line that is not one (the empty line past
// the end of the listing, which ends every loop).
template <typename Handle>
void ContinuationLoop(Run& run, Handle handle) {
  OpenListing& listing = run.listing;
  ReadNextLine(listing);
  while (IsContinuationLine(listing.CurrentLine)) {
    handle(listing.CurrentLine);
    ReadNextLine(listing);
  }
}

// The progress log: one line at row 14, then the window scrolls it up.
void ShowMessage(Run& run, const std::string& message, int colour) {
  run.console.FastWrite(12, 14, message, colour, kBlack);
  run.windows.ScrollWindowUp();
}

void Announce(Run& run, const std::string& message, int colour) {
  RunCounters& counters = run.counters;
  // Saturates: a wrap back to 0 would leave a listing whose files were acted on unwritten.
  if (counters.pendingChanges < INT16_MAX) ++counters.pendingChanges;
  ++counters.expiredActedOn;
  std::string status = "Expired Files Found  : " + IntText(counters.expiredActedOn) + "  ";
  run.console.FastWrite(4, 20, PadRight(status, kStatusWidth), kYellow, kBlack);
  ShowMessage(run, message, colour);
  run.console.Transcript(message);
}

std::string AgeMessage(std::string_view verb, const DirEntry& entry) {
  return std::string(verb) + entry.Name + " *** " + IntText(entry.AgeDays) + " Days Old ***";
}

enum class Keep { kLines, kNothing };

// The lines of an expired entry: to the report as read when it is on, and to the
// temporary file with the entry line marked (an empty mark leaves it as read), or
// not at all.
void PassExpiredEntry(Run& run, std::string_view mark, Keep keep) {
  OpenListing& listing = run.listing;
  const bool report = run.options.report;
  if (report) ReportLine(run, listing.CurrentLine);
  if (keep == Keep::kLines) {
    std::string line = listing.WholeLine;
    if (!mark.empty()) Overlay(line, mark, kDateColumn);
    listing.Output.WriteLine(line);
  }
  ContinuationLoop(run, [&](const std::string& line) {
    if (report) ReportLine(run, line);
    if (keep == Keep::kLines) listing.Output.WriteLine(listing.WholeLine);
  });
}

void FinishReportedEntry(Run& run) {
  if (run.options.report) WriteAgeLine(run, run.entry.AgeDays);
}

// A name that could reach outside the download directory is never handed to a
// file operation; the listing is changed all the same.
bool FileNameUsable(Run& run) {
  if (IsSafeFileName(run.entry.Name)) return true;
  run.console.WriteLine(KeptFileLine(KeptFile::kUnsafeName, run.entry.Name));
  return false;
}

// The listed file is looked at before its entry changes. One that must be left keeps
// its entry as it stands: nothing is announced, marked or dropped, and the run goes on
// with the next entry.
ListedFile LookFirst(Run& run) {
  const ListedFile file = LookAtListedFile(run, SourcePath(run));
  if (file == ListedFile::kKept) CopyEntryUnchanged(run);
  return file;
}

// The action on the file itself, when the look found it and its name is safe.
bool FileToActOn(Run& run, ListedFile file) {
  return FileNameUsable(run) && file == ListedFile::kThere;
}

}  // namespace

void KeepEntry(Run& run) {
  ShowMessage(run, "Keeping file -> " + run.entry.Name, kLightGreen);
  OpenListing& listing = run.listing;
  listing.Output.WriteLine(listing.WholeLine);
  // A bar with nothing after it is an empty description line, dropped on the way; text
  // past the 100th character still counts.
  ContinuationLoop(run, [&](const std::string&) {
    if (WordCount(listing.WholeLine) > 1) listing.Output.WriteLine(listing.WholeLine);
  });
}

void CopyEntryUnchanged(Run& run) {
  OpenListing& listing = run.listing;
  listing.Output.WriteLine(listing.WholeLine);
  ContinuationLoop(run, [&](const std::string&) { listing.Output.WriteLine(listing.WholeLine); });
}

void ReportEntry(Run& run) {
  Announce(run, AgeMessage("Reporting File -> ", run.entry), kLightMagenta);
  PassExpiredEntry(run, "", Keep::kLines);
  FinishReportedEntry(run);
}

void MoveEntry(Run& run) {
  const ListedFile file = LookFirst(run);
  if (file == ListedFile::kKept) return;
  Announce(run, AgeMessage("Moving File -> ", run.entry), kLightCyan);
  PassExpiredEntry(run, "OFF-LINE", Keep::kLines);
  const RunSettings& settings = run.settings;
  if (run.options.appDesc && !settings.reason.empty()) {
    run.listing.Output.WriteLine(settings.pipeIndent + "| " + settings.reason);
  }
  FinishReportedEntry(run);
  if (FileToActOn(run, file)) RetireFile(run, SourcePath(run), settings.offlineDir);
}

void RemoveEntry(Run& run) {
  const ListedFile file = LookFirst(run);
  if (file == ListedFile::kKept) return;
  const DirEntry& entry = run.entry;
  if (entry.DateField == "DELETED" || entry.DateField == "OFF-LINE") {
    Announce(run, "Deleting Entry -> " + entry.Name + " *** File is " + entry.DateField + " ***",
             kLightRed);
  } else {
    Announce(run, AgeMessage("Deleting File -> ", entry), kLightRed);
  }
  PassExpiredEntry(run, "", Keep::kNothing);
  FinishReportedEntry(run);
  if (FileToActOn(run, file)) RetireFile(run, SourcePath(run), run.settings.offlineDir);
}

void TruncateEntry(Run& run) {
  const ListedFile file = LookFirst(run);
  if (file == ListedFile::kKept) return;
  Announce(run, AgeMessage("Truncating File  -> ", run.entry), kLightBlue);
  PassExpiredEntry(run, "DELETED ", Keep::kLines);
  FinishReportedEntry(run);
  if (FileToActOn(run, file)) TruncateFile(run, SourcePath(run));
}

}  // namespace vnt
