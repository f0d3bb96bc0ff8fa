#pragma once
// The walks over the areas of the main board and of the conferences.

#include "driver/run.h"

namespace vnt {

/// Every main-board area in turn, then hands over to ScanConferences.
void ScanMainBoard(Run& run);
/// Builds and walks the conference areas, then FinishRun.
void ScanConferences(Run& run);

}  // namespace vnt
