#pragma once
// The walks over the areas of the main board and of the conferences.

#include <string>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// Every main-board area in turn.
void ScanMainBoard(Run& run);
/// Builds and walks the conference areas; with /NOCONF there are none.
void ScanConferences(Run& run);

/// Ends the run with exit code 1 when ESC is waiting; insideListing also throws the
/// temporary file of run.listing away.
void CheckEscape(Run& run, bool insideListing);

/// The name a listing's new text is written under until it takes the listing's name.
std::string TemporaryListingName(std::string_view dirFile);

}  // namespace vnt
