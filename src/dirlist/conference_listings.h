#pragma once
// The conference side of the table of areas, from PCBoard's conference file and
// the conferences' DIR-list files.

#include "run/run.h"

namespace vnt {

/// Fills confUploadDir, confUploadPath, the DIR-list names in confNames and the
/// conference areas: every record of conference 1, of conference 2, ..., then the
/// upload areas in CONFS order.
void BuildConferenceListings(Run& run);

}  // namespace vnt
