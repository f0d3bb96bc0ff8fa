#pragma once
// Before a run that removes, moves or truncates makes its first change, it looks at
// what it will need, so that a board set up wrong is told of before anything on it is
// touched: the report's directory, the record, the off-line directory, every drive that
// a scanned area's files are on, each conference named in the configuration, and every
// listing of the scan with the directory its new text is written in.

#include <optional>

#include "run/run.h"

namespace vnt {

/// True for a run that changes the board: /REMOVE, /MOVE or /TRUNC, without /TEST.
bool ChangesTheBoard(const RunOptions& options);

/// Looks at what the run will need, in the order the run needs it, and stops at the
/// first thing missing with the line and the exit code that the run would have met
/// there (RunHalt, or RuntimeError for the box). The run's log says what was looked at
/// and what failed. Nothing is created, changed or locked: files are opened for reading
/// and closed, directories are asked whether a file could be created in them.
/// conferenceAreas, when given, gets the conferences' areas as read, when they were.
void CheckBeforeChanges(Run& run, std::optional<AreaList>* conferenceAreas = nullptr);

}  // namespace vnt
