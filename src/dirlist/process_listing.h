#pragma once
// The line loop over one DIR listing: every line that is not part of an entry is
// copied once, in its place, to the temporary file; every entry line goes to the
// expiry test and then to exactly one action.

#include <functional>
#include <string>
#include <string_view>

#include "driver/run.h"

namespace vnt {

/// The longest line kept; the rest of a longer line is skipped.
inline constexpr size_t kListingLineCapacity = 100;

/// Reads the next line of the listing into WholeLine, and its first 100 characters into
/// CurrentLine; past the end both are empty.
void ReadNextLine(OpenListing& listing);

/// Name (first word, at most 12) and DateField (third word, at most 8) of an entry line.
void TakeEntryFields(std::string_view line, DirEntry& entry);

/// Copies run.listing's Input to its Output. beforeEntry runs before each pass (the
/// scan's title and its ESC test); writeEmptyFirstLine keeps an empty first line.
void ProcessListing(Run& run, bool writeEmptyFirstLine,
                    const std::function<void()>& beforeEntry);

}  // namespace vnt
