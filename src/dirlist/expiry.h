#pragma once
// The verdict on one entry of a DIR listing (kept or expired, why, and its age), and
// the action that the verdict and the switches select.

#include <cstdint>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// What an entry is judged by, besides its own fields.
struct ExpiryPolicy {
  int16_t numDays = 730;                 ///< the oldest an entry may be and be kept
  /// The area's own age where a free-space target lowered numDays under it; -1 otherwise.
  int16_t ownDays = -1;
  bool offLineExpires = false;           ///< /REMOVE: an entry marked OFF-LINE is expired
  const ExcludeList* exclude = nullptr;  ///< names never acted on; null without an exclude file
};

/// The policy of an area: its own age (NUMDAYS unless an AREADAYS line names it), under it
/// the age a free-space target set for its download directory, the run's switches and its
/// exclude list.
ExpiryPolicy AreaPolicy(const Run& run, std::string_view downloadPath, std::string_view dirFile);
/// The policy of the area of run.listing.
ExpiryPolicy PolicyOf(const Run& run);

/// What decided a verdict.
enum class VerdictReason : uint8_t {
  kAge,       ///< the date field, counted to today
  kFreeSpace, ///< the date field, older than an age a free-space target lowered the area's to
  kDeleted,   ///< marked DELETED
  kOffLine,   ///< marked OFF-LINE, under /REMOVE
  kExcluded,  ///< named in the exclude list: kept whatever its date
};

struct Verdict {
  bool expired = false;
  VerdictReason reason = VerdictReason::kAge;
  int16_t ageDays = 0;  ///< days from the date field to today; 0 unless judged by age
  /// Of an entry expired by its date: the age it is older than (the area's own for kAge,
  /// the lowered one for kFreeSpace); 0 otherwise.
  int16_t limitDays = 0;
};

/// The verdict on an entry from its Name and DateField, the policy and today's day number
/// (in DayNumber's count). It reads and tells nothing.
Verdict Judge(const DirEntry& entry, const ExpiryPolicy& policy, uint16_t today);

struct ActionScope;
/// An action of the actions subsystem: it finishes the entry in its scope's listing.
using EntryAction = void (*)(ActionScope&);

/// The action for the verdict: KeepEntry for a kept entry, the one action the
/// switches select for an expired one, CopyEntryUnchanged when they select none.
EntryAction ChooseAction(const RunOptions& options, bool keep);

}  // namespace vnt
