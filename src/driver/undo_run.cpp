#include "driver/undo_run.h"

#include <algorithm>
#include <string>

#include "actions/report.h"
#include "dirlist/close_listing.h"
#include "dirlist/scan.h"
#include "driver/finish_run.h"
#include "driver/screens.h"
#include "platform/screen.h"
#include "util/general.h"

namespace vnt {
namespace {

// The record's lines are read whole, however long.
constexpr size_t kRecordBufferSize = 64 * 1024;

[[noreturn]] void NothingToUndo(Run& run, const std::string& line) {
  run.progress.Notice(NoticeKind::kRefused, line);
  run.progress.Halting();
  HaltRun(kExitFailure);
}

// Hands every line of the record to take, with its number; the first line that take
// refuses ends the run.
template <typename Take>
void ReadRecord(Run& run, Take take) {
  const std::string& name = run.settings.recordFile;
  SharedTextFile record(run.files);
  record.AssignShared(name);
  record.SetBufferSize(kRecordBufferSize);
  const uint16_t result = record.OpenRead();
  if (result == kFileNotFound) NothingToUndo(run, "No run record " + name + ": nothing to undo");
  if (result != 0) HaltOnFailedOpen(run, result, name, kExitFailure);
  std::string error;
  for (int number = 1; !record.AtEnd(); ++number) {
    if (!take(record.ReadLineView(), error)) {
      record.Close();
      NothingToUndo(run, "Can't read the run record " + name + ", line " + std::to_string(number) +
                             ": " + error + "; nothing undone");
    }
  }
  record.Close();
}

// DOS text of the record as the screen shows it; a name that is not a DOS name is
// shown as written.
std::string Shown(const std::string& text) { return Utf8ToCp437(text); }

}  // namespace

UndoPlan ChooseRunToUndo(Run& run) {
  if (run.settings.recordFile.empty()) {
    NothingToUndo(run, "No RECORD in " + run.settings.configFile + ": nothing to undo");
  }
  RecordedRuns runs;
  ReadRecord(run, [&](std::string_view line, std::string& error) { return runs.Take(line, error); });
  const RecordedRun* target = runs.ToUndo();
  if (target == nullptr) {
    NothingToUndo(run, "Nothing to undo in the run record " + run.settings.recordFile);
  }
  UndoPlan plan;
  plan.target = *target;
  std::vector<RecordedEntry> entries;
  ReadRecord(run, [&](std::string_view line, std::string& error) {
    return TakeEntryOf(plan.target.id, line, entries, error);
  });
  for (RecordedEntry& entry : entries) {
    if (!entry.Acted() || runs.TakeRestored(plan.target.id, entry.listing, entry.file)) continue;
    plan.entries.push_back(UndoneEntry{std::move(entry)});
  }
  run.undoes = plan.target.id;
  return plan;
}

void UndoRun(Run& run, UndoPlan& plan, RunRecord& record) {
  ShowTitleBar(run);
  WatchedWait(run, 20);
  run.console.ClearScreen();
  ShowStatusPanel(run);
  if (run.options.test) run.progress.Notice(NoticeKind::kTestRunStarted, kTestRunStartedLine);
  std::string switches;
  for (const std::string& word : plan.target.switches) switches += " " + word;
  run.progress.Notice(NoticeKind::kUndone,
                      Shown("Undoing the run of " + plan.target.started + ":" + switches));

  // The entries of one listing are taken back together, the listings in the order the
  // run met them.
  std::vector<std::vector<UndoneEntry*>> listings;
  for (UndoneEntry& entry : plan.entries) {
    const std::string folded = FoldDosName(entry.recorded.listing);
    auto same = std::find_if(listings.begin(), listings.end(), [&](const auto& group) {
      return FoldDosName(group.front()->recorded.listing) == folded;
    });
    if (same == listings.end()) same = listings.emplace(listings.end());
    same->push_back(&entry);
  }
  // Each entry's line in the record once the listings are in place; the run's end line
  // counts the entries taken back as acted on and the files brought back as moved.
  const auto recordAll = [&] {
    run.counters.entriesRead = static_cast<int32_t>(plan.entries.size());
    for (const UndoneEntry& entry : plan.entries) {
      record.Undone(entry.recorded.listing, entry.recorded.file, entry.restored,
                    entry.restored ? std::string_view() : NotUndoneWhy(entry.why));
      if (!entry.restored) continue;
      ++run.counters.expiredActedOn;
      if (entry.recorded.result == "done") ++run.tally.filesMoved;
    }
  };
  try {
    for (std::vector<UndoneEntry*>& group : listings) {
      CheckEscape(run, false);
      UndoListing(run, group, [&] { CheckEscape(run, true); });
    }
    run.commit.Finish();
  } catch (const RunHalt&) {
    CommitSetAside(run);
    run.commit.Finish();
    recordAll();
    throw;
  } catch (const RuntimeError&) {
    recordAll();
    throw;
  }
  const bool all = std::all_of(plan.entries.begin(), plan.entries.end(),
                               [](const UndoneEntry& entry) { return entry.restored; });
  recordAll();
  if (run.options.report) FinishReport(run);
  ShowRunCompleted(run);
  if (!all) HaltRun(kExitFailure);
}

}  // namespace vnt
