#pragma once
// The verdict on one entry of a DIR listing (kept or expired, and its age), and the
// action that the verdict and the switches select.

#include "run/run.h"

namespace vnt {

/// Sets run.entry.Keep and run.entry.AgeDays from its Name and DateField.
void ExpiryTest(Run& run);

/// An action of the actions subsystem: it finishes the entry in run.listing.
using EntryAction = void (*)(Run&);

/// The action for the verdict: KeepEntry for a kept entry, the one action the
/// switches select for an expired one, CopyEntryUnchanged when they select none.
EntryAction ChooseAction(const RunOptions& options, bool keep);

}  // namespace vnt
