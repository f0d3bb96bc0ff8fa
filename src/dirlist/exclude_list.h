#pragma once
// The exclude file: names of files and download paths that are never acted on.

#include <string_view>

#include "run/run.h"

namespace vnt {

/// Reads the exclude file into the list, or empties excludeFile when it cannot be opened.
void LoadExcludeList(Run& run);
/// True when an exclude file is in use and the name is in its list.
bool ExcludeLookup(const Run& run, std::string_view name);

}  // namespace vnt
