#include "driver/undo_run.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "actions/report.h"
#include "dirlist/close_listing.h"
#include "dirlist/scan.h"
#include "driver/finish_run.h"
#include "driver/screens.h"
#include "platform/screen.h"
#include "util/general.h"
#include "util/json_text.h"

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

// The undo's own lines in the run record: each appended whole, at once.
class UndoRecord {
 public:
  UndoRecord(Run& run, const ClockReading& started) : run_(run), file_(run.files) {
    id_ = Digits(started.year, 4) + Digits(started.month, 2) + Digits(started.day, 2) + "T" +
          Digits(started.hour, 2) + Digits(started.minute, 2) + Digits(started.second, 2) + "-" +
          std::to_string(getpid());
    started_ = IsoTime(started);
    file_.AssignShared(run.settings.recordFile);
    file_.SetBufferSize(kRecordBufferSize);
    if (const uint16_t result = file_.OpenAppend(); result != 0) {
      HaltOnFailedOpen(run, result, run.settings.recordFile, kExitFailure);
    }
  }

  void RunLine() {
    std::string line = Start("run");
    line += ",\"started\":";
    AppendJsonText(line, started_);
    line += ",\"config\":";
    AppendJsonDosText(line, run_.settings.configFile);
    line += ",\"switches\":[\"/UNDO\"";
    if (run_.options.test) line += ",\"/TEST\"";
    line += "],\"numdays\":" + std::to_string(run_.settings.numDays);
    line += std::string(",\"test\":") + (run_.options.test ? "true" : "false");
    line += ",\"version\":\"1.5\",\"undoes\":";
    AppendJsonText(line, run_.undoes);
    Write(line);
  }

  void EntryLine(const UndoneEntry& entry) {
    std::string line = Start("undo");
    line += ",\"undoes\":";
    AppendJsonText(line, run_.undoes);
    line += ",\"listing\":";
    AppendJsonDosText(line, entry.recorded.listing);
    line += ",\"file\":";
    AppendJsonDosText(line, entry.recorded.file);
    line += entry.restored ? ",\"result\":\"restored\"" : ",\"result\":\"left\",\"why\":";
    if (!entry.restored) AppendJsonText(line, NotUndoneWhy(entry.why));
    Write(line);
  }

  void EndLine(int exitCode, size_t entries, size_t restored, int32_t moved) {
    std::string line = Start("end");
    line += ",\"exit\":" + std::to_string(exitCode) + ",\"entries\":" + std::to_string(entries) +
            ",\"acted\":" + std::to_string(restored) +
            ",\"rewritten\":" + std::to_string(run_.tally.listingsRewritten) +
            ",\"removed\":0,\"moved\":" + std::to_string(moved) +
            ",\"truncated\":0,\"bytes\":0,\"ended\":";
    AppendJsonText(line, IsoTime(run_.clock.Now()));
    Write(line);
    file_.Close();
  }

 private:
  static std::string Digits(int value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
  }
  static std::string IsoTime(const ClockReading& at) {
    std::string text = Digits(at.year, 4) + "-" + Digits(at.month, 2) + "-" + Digits(at.day, 2) +
                       "T" + Digits(at.hour, 2) + ":" + Digits(at.minute, 2) + ":" +
                       Digits(at.second, 2);
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr) return text;
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    return text + (offset < 0 ? "-" : "+") + Digits(static_cast<int>(magnitude / 60), 2) + ":" +
           Digits(static_cast<int>(magnitude % 60), 2);
  }
  std::string Start(const char* type) {
    std::string line = std::string("{\"type\":\"") + type + "\",\"run\":";
    AppendJsonText(line, id_);
    return line;
  }
  void Write(std::string& line) {
    line += "}\n";
    file_.Write(line);
    file_.Flush();
  }

  Run& run_;
  SharedTextFile file_;
  std::string id_;
  std::string started_;
};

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
    if (entry.Acted()) plan.entries.push_back(UndoneEntry{std::move(entry)});
  }
  run.undoes = plan.target.id;
  return plan;
}

void UndoRun(Run& run, UndoPlan& plan, const ClockReading& started) {
  UndoRecord record(run, started);
  record.RunLine();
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
  int32_t moved = 0;
  const auto recordAll = [&](int exitCode) {
    size_t restored = 0;
    for (const UndoneEntry& entry : plan.entries) {
      record.EntryLine(entry);
      if (entry.restored) {
        ++restored;
        if (entry.recorded.result == "done") ++moved;
      }
    }
    record.EndLine(exitCode, plan.entries.size(), restored, moved);
    return restored == plan.entries.size();
  };
  try {
    for (std::vector<UndoneEntry*>& group : listings) {
      CheckEscape(run, false);
      UndoListing(run, group, [&] { CheckEscape(run, true); });
    }
    run.commit.Finish();
  } catch (const RunHalt& halt) {
    CommitSetAside(run);
    run.commit.Finish();
    recordAll(halt.exitCode);
    throw;
  } catch (const RuntimeError& error) {
    recordAll(error.code);
    throw;
  }
  const bool all = std::all_of(plan.entries.begin(), plan.entries.end(),
                               [](const UndoneEntry& entry) { return entry.restored; });
  recordAll(all ? kExitNormal : kExitFailure);
  if (run.options.report) FinishReport(run);
  ShowRunCompleted(run);
  if (!all) HaltRun(kExitFailure);
}

}  // namespace vnt
