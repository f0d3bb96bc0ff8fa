// Placeholder until the exclude list is built.
#include "dirlist/exclude_list.h"

namespace vnt {

void LoadExcludeList(Run&) {}
bool ExcludeLookup(const Run&, std::string_view) { return false; }

}  // namespace vnt
