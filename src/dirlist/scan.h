#pragma once
// The walks over the areas of the main board and of the conferences.

#include <optional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// Every main-board area in turn.
void ScanMainBoard(Run& run);
/// Builds and walks the conference areas; with /NOCONF there are none.
void ScanConferences(Run& run);

/// Opens the area's listing for reading as run.listing, with its temporary file created
/// where nothing stands; a failed open ends the run. opened: the listing, already open
/// for reading, or kNoHandle; seen: what that open saw.
void OpenListingFiles(Run& run, const Area& area, int slot, bool isMainBoard, DosHandle opened,
                      const std::optional<FileIdentity>& seen);

/// Ends the run with exit code 1 when ESC is waiting; insideListing also throws the
/// temporary file of run.listing away.
void CheckEscape(Run& run, bool insideListing);

/// The name a listing's new text is written under until it takes the listing's name.
std::string TemporaryListingName(std::string_view dirFile);

}  // namespace vnt
