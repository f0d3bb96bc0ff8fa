#pragma once
// The end of one DIR listing: its temporary file is thrown away, or, when an entry
// was acted on, put in the listing's place after an optional backup.

#include <functional>

#include "run/run.h"

namespace vnt {

/// Closes run.listing's files and leaves or replaces the listing; pendingChanges
/// becomes 0. Lines appended to the listing meanwhile are handled first (beforeEntry as
/// in ProcessListing). A listing that was changed otherwise is left as it is. The two
/// scans' variants differ only on the screen.
void CloseListing(Run& run, ScanKind scan, const std::function<void()>& beforeEntry = [] {});

}  // namespace vnt
