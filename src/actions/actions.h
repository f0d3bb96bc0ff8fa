#pragma once
// What is done with one entry once it is judged. Each action is called with
// the listing's cursor on the entry line, unwritten, writes what remains of the entry,
// consumes its continuation lines, and returns with the cursor on the first line after
// them (empty past the end of the listing).

#include "actions/file_ops.h"
#include "actions/report.h"
#include "run/run.h"

namespace vnt {

/// What an entry action reaches of the run: the entry and the listing it stands in, the
/// area table its file's directory is read from, the counters, the settings of the line
/// a move may add (REASON, PIPE), the report's pages and the deeds on its listed file.
struct ActionScope {
  const DirEntry& entry;
  OpenListing& listing;
  const ConferenceTable& table;
  RunCounters& counters;
  const RunSettings& settings;
  ReportPages pages;
  ListedFileDeeds deeds;
};
/// The scope of the run's current entry; it holds while the run's listing is swapped
/// for another (its references are to the run's own members).
ActionScope ScopeOf(Run& run);

void KeepEntry(ActionScope& scope);
void ReportEntry(ActionScope& scope);
void MoveEntry(ActionScope& scope);
void RemoveEntry(ActionScope& scope);
void TruncateEntry(ActionScope& scope);
/// An expired entry that no switch acts on: copied unchanged, without a message.
void CopyEntryUnchanged(ActionScope& scope);

}  // namespace vnt
