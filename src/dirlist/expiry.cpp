#include "dirlist/expiry.h"

#include <string_view>

#include "actions/actions.h"
#include "util/dates.h"

namespace vnt {

namespace {

constexpr int kMonthDayYear = 1;

}  // namespace

ExpiryPolicy PolicyOf(const Run& run) {
  ExpiryPolicy policy;
  policy.numDays = run.settings.numDays;
  policy.offLineExpires = run.options.remove;
  // An exclude file that could not be read leaves its name empty: no lookups are made.
  if (!run.settings.excludeFile.empty()) policy.exclude = &run.excludeList;
  return policy;
}

Verdict Judge(const DirEntry& entry, const ExpiryPolicy& policy, uint16_t today) {
  // A date begins with a digit: the marks are compared only with a field that does not.
  const std::string_view field = entry.DateField;
  if (!field.empty() && (field[0] < '0' || field[0] > '9')) {
    if (field == "DELETED") return {true, VerdictReason::kDeleted, 0};
    if (field == "OFF-LINE" && policy.offLineExpires) return {true, VerdictReason::kOffLine, 0};
  }
  if (policy.exclude != nullptr && policy.exclude->Contains(entry.Name)) {
    return {false, VerdictReason::kExcluded, 0};
  }
  const uint16_t entryDay = DayNumber(field, kMonthDayYear);
  const auto age = static_cast<int16_t>(static_cast<uint16_t>(today - entryDay));
  return {age > policy.numDays, VerdictReason::kAge, age};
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
