#pragma once
// A free-space target (KEEPFREE): before a run that removes, moves or truncates scans the
// board, it reads the listings of the scan once, writing nothing, and works out for each
// file system that holds a download directory what acting on the expired entries would
// free there. Where the free space would still stay under the target, the age of that
// file system's areas is lowered, never under MINDAYS, oldest files first, so that the
// scan then acts on enough to free it.

#include <cstdint>
#include <optional>
#include <vector>

#include "run/run.h"

namespace vnt {

/// A file that a lower age than its area's own would reach: its age and the bytes acting
/// on it frees.
struct AgedFile {
  int16_t ageDays = 0;
  int64_t bytes = 0;
};

/// How far a file system's ages are lowered.
struct Lowering {
  int16_t days = -1;       ///< the age its areas are judged against at most; -1: their own
  int64_t shortBytes = 0;  ///< what is still missing when even minDays does not free enough
};

/// The largest age, not under minDays, at which acting on the files older than it frees
/// needBytes; minDays with what is still missing when none does; -1 when nothing is
/// needed. files: those not expired at their areas' own ages, in any order.
Lowering LowerAge(std::vector<AgedFile> files, int64_t needBytes, int16_t minDays);

/// With KEEPFREE and /REMOVE, /MOVE or /TRUNC (also under /TEST): works the target out
/// for every file system of the scan's download directories, sets the lowered ages in
/// run.settings.areaAges and tells each file system's outcome (FreeSpaceTargeted).
/// Excluded areas and files are left out; a listing or directory that cannot be read
/// frees nothing here and is met by the scan as ever. ESC between listings ends the run.
/// conferenceAreas: the conferences' areas when the check before changes read them.
void TargetFreeSpace(Run& run, const std::optional<AreaList>& conferenceAreas = std::nullopt);

}  // namespace vnt
