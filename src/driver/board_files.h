#pragma once
// PCBoard's own files: PCBOARD.DAT, the conference file and the main board's DIR-list file.

#include "run/run.h"

namespace vnt {

/// Fills the PCBoard settings and the main-board areas, the upload area last.
void LoadPcboardFiles(Run& run);

}  // namespace vnt
