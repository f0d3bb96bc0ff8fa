#pragma once
// What is done with one entry once it is judged. Each action is called with
// the listing's cursor on the entry line, unwritten, writes what remains of the entry,
// consumes its continuation lines, and returns with the cursor on the first line after
// them (empty past the end of the listing).

#include "run/run.h"

namespace vnt {

void KeepEntry(Run& run);
void ReportEntry(Run& run);
void MoveEntry(Run& run);
void RemoveEntry(Run& run);
void TruncateEntry(Run& run);
/// An expired entry that no switch acts on: copied unchanged, without a message.
void CopyEntryUnchanged(Run& run);

}  // namespace vnt
