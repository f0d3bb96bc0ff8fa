#include "dirlist/expiry.h"

#include <optional>
#include <string_view>

#include "actions/actions.h"
#include "util/dates.h"

namespace vnt {

namespace {

constexpr int kMonthDayYear = 1;

}  // namespace

ExpiryPolicy AreaPolicy(const Run& run, std::string_view downloadPath, std::string_view dirFile) {
  const RunSettings& settings = run.settings;
  ExpiryPolicy policy;
  policy.numDays = settings.areaAges.OwnDays(downloadPath, dirFile, settings.numDays);
  if (const std::optional<int16_t> lowered = settings.areaAges.Lowered(downloadPath);
      lowered && *lowered < policy.numDays) {
    policy.ownDays = policy.numDays;
    policy.numDays = *lowered;
  }
  policy.offLineExpires = run.options.remove;
  // An exclude file that could not be read leaves its name empty: no lookups are made.
  if (!settings.excludeFile.empty()) policy.exclude = &run.excludeList;
  return policy;
}

ExpiryPolicy PolicyOf(const Run& run) {
  const OpenListing& listing = run.listing;
  const AreaList& side = listing.IsMainBoard ? run.table.mainAreas : run.table.confAreas;
  const size_t at = static_cast<size_t>(listing.Slot - 1);
  if (listing.Slot < 1 || at >= side.size()) return AreaPolicy(run, {}, {});
  return AreaPolicy(run, side.DownloadPath(at), side.DirFile(at));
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
  if (age <= policy.numDays) return {false, VerdictReason::kAge, age};
  // Older than the lowered age but not than the area's own: expired for the space only.
  if (policy.ownDays >= 0 && age <= policy.ownDays) {
    return {true, VerdictReason::kFreeSpace, age, policy.numDays};
  }
  return {true, VerdictReason::kAge, age, policy.ownDays >= 0 ? policy.ownDays : policy.numDays};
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
