#include "dirlist/expiry.h"

#include <string>

#include "actions/actions.h"
#include "dirlist/exclude_list.h"
#include "util/dates.h"
#include "util/general.h"

namespace vnt {

namespace {

constexpr int kMonthDayYear = 1;

}  // namespace

void ExpiryTest(Run& run) {
  DirEntry& entry = run.entry;
  entry.AgeDays = 0;

  if (!run.downloadFiles.empty() && run.downloadFiles.contains(entry.Name.str())) {
    run.progress.DownloadListHit(entry);
  }

  // A date begins with a digit: the marks are compared only with a field that does not.
  const std::string_view field = entry.DateField;
  const bool mark = !field.empty() && (field[0] < '0' || field[0] > '9');
  if (mark && (field == "DELETED" || (field == "OFF-LINE" && run.options.remove))) {
    entry.Keep = false;
    return;
  }

  if (ExcludeLookup(run, entry.Name)) {
    run.progress.ExcludeHit(ExcludeHitKind::kEntry, entry.Name);
    entry.Keep = true;
    return;
  }

  const uint16_t entryDay = DayNumber(entry.DateField, kMonthDayYear);
  const uint16_t todayDay = run.today.Get(run.clock);
  run.progress.EntryDated(entry);
  entry.AgeDays = static_cast<int16_t>(static_cast<uint16_t>(todayDay - entryDay));
  entry.Keep = entry.AgeDays <= run.settings.numDays;
}

EntryAction ChooseAction(const RunOptions& options, bool keep) {
  if (keep) return KeepEntry;
  const bool move = options.move, remove = options.remove, trunc = options.trunc;
  if (!move && !remove && !trunc) return options.report ? ReportEntry : CopyEntryUnchanged;
  if (move && !remove && !trunc) return MoveEntry;
  if (!move && remove && !trunc) return RemoveEntry;
  if (!move && !remove && trunc) return TruncateEntry;
  return CopyEntryUnchanged;
}

}  // namespace vnt
