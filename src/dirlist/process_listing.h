#pragma once
// The line loop over one DIR listing: every line that is not part of an entry is
// copied once, in its place, to the temporary file; every entry line goes to the
// judgement and then to exactly one action.

#include <functional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// Name (first word, at most 12) and DateField (third word, at most 8) of an entry line.
void TakeEntryFields(std::string_view line, DirEntry& entry);

/// Copies run.listing's Input to its Output. beforeEntry runs before each pass (the
/// scan's title and its ESC test); writeEmptyFirstLine keeps an empty first line.
void ProcessListing(Run& run, bool writeEmptyFirstLine,
                    const std::function<void()>& beforeEntry);
/// After ProcessListing reached the end: the lines appended to the listing since, each
/// handled as the lines before them.
void ProcessAppendedLines(Run& run, const std::function<void()>& beforeEntry);

}  // namespace vnt
