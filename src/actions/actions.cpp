// Placeholder until the actions are built.
#include "actions/actions.h"

namespace vnt {

void KeepEntry(Run&) {}
void ReportEntry(Run&) {}
void MoveEntry(Run&) {}
void RemoveEntry(Run&) {}
void TruncateEntry(Run&) {}
void CopyEntryUnchanged(Run&) {}

}  // namespace vnt
