#pragma once
// The end of one DIR listing: its temporary file is thrown away, or, when an entry
// was acted on, set aside with the listings of its group. A group is committed at once:
// the new texts put on stable storage together, then each listing looked at a last
// time for lines a node appended, backed up as asked and renamed, and the directories
// synced once.

#include <functional>

#include "run/run.h"

namespace vnt {

/// Closes run.listing's files and leaves it, or sets it aside for its group's commit;
/// pendingChanges becomes 0. A full group is committed. The two scans' variants differ
/// only on the screen.
void CloseListing(Run& run, ScanKind scan, const std::function<void()>& beforeEntry = [] {});

/// True when a listing set aside is the named one, or (opened given) the file opened.
bool ListingSetAside(const Run& run, const std::string& name, const FileIdentity* opened = nullptr);

/// Commits the listings set aside: their texts on stable storage in one step, then for
/// each the last look for lines appended meanwhile (handled as in ProcessListing, with
/// beforeEntry), the backup and the rename; a listing that was changed otherwise, or
/// that another program locks, keeps its old text. run.listing is left as it was.
void CommitSetAside(Run& run, const std::function<void()>& beforeEntry = [] {});

}  // namespace vnt
