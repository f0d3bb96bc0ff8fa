#pragma once
// The end of one DIR listing: its temporary file is thrown away, or, when an entry
// was acted on, put in the listing's place after an optional backup.

#include "run/run.h"

namespace vnt {

/// Closes run.listing's files and leaves or replaces the listing; pendingChanges
/// becomes 0. The two scans' variants differ only on the screen.
void CloseListing(Run& run, ScanKind scan);

}  // namespace vnt
