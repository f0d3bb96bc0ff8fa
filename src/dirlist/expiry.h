#pragma once
// The verdict on one entry of a DIR listing (kept or expired, why, and its age), and
// the action that the verdict and the switches select.

#include <cstdint>

#include "run/run.h"

namespace vnt {

/// What an entry is judged by, besides its own fields.
struct ExpiryPolicy {
  int16_t numDays = 730;                 ///< the oldest an entry may be and be kept
  bool offLineExpires = false;           ///< /REMOVE: an entry marked OFF-LINE is expired
  const ExcludeList* exclude = nullptr;  ///< names never acted on; null without an exclude file
};

/// The policy of a run: its NUMDAYS, its switches and its exclude list.
ExpiryPolicy PolicyOf(const Run& run);

/// What decided a verdict.
enum class VerdictReason : uint8_t {
  kAge,       ///< the date field, counted to today
  kDeleted,   ///< marked DELETED
  kOffLine,   ///< marked OFF-LINE, under /REMOVE
  kExcluded,  ///< named in the exclude list: kept whatever its date
};

struct Verdict {
  bool expired = false;
  VerdictReason reason = VerdictReason::kAge;
  int16_t ageDays = 0;  ///< days from the date field to today; 0 unless judged by age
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
