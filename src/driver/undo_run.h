#pragma once
// /UNDO: the newest run of the run record that changed the board is taken back, as far
// as it can be, and the undo is recorded itself, which marks that run undone.

#include <vector>

#include "dirlist/undo.h"
#include "driver/run_record.h"
#include "run/run.h"
#include "run/recorded_runs.h"

namespace vnt {

/// The run an undo takes back and what it did to each entry it acted on.
struct UndoPlan {
  RecordedRun target;
  std::vector<UndoneEntry> entries;
};

/// Reads the record and chooses the run to take back (run.undoes becomes its ID). With
/// no record, a record line that cannot be read or nothing to undo, one line says so
/// and the run ends with exit code 1 before anything is changed.
UndoPlan ChooseRunToUndo(Run& run);

/// Takes back what the plan's run did, entry by entry, and tells the record how each
/// went. Ends the run with exit code 1 (RunHalt) when anything is left as it is.
void UndoRun(Run& run, UndoPlan& plan, RunRecord& record);

}  // namespace vnt
