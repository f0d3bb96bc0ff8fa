#pragma once
// The conference side of the table of areas, from PCBoard's conference file and
// the conferences' DIR-list files.

#include <string>
#include <vector>

#include "run/run.h"

namespace vnt {

/// Fills confUploadDir, confUploadPath, the DIR-list names in confNames and the
/// conference areas: every record of conference 1, of conference 2, ..., then the
/// upload areas in CONFS order.
void BuildConferenceListings(Run& run);

/// The first half of it, into `table`: each CONFS name looked up in the conference file,
/// its upload lines and DIR-list name taken. Gives the names not found there, which
/// stay in confNames as they were given.
std::vector<std::string> FindConferenceBlocks(Run& run, ConferenceTable& table);
/// The second half: the areas of table's DIR-list files, then the upload areas.
void ReadConferenceAreas(Run& run, ConferenceTable& table);

}  // namespace vnt
