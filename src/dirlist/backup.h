#pragma once
// The ".BAK" backup of a listing that is rewritten under BAKS YES.

#include <string_view>

#include "platform/file_system.h"

namespace vnt {

/// Deletes an older backup and gives the file its backup name as a second name (renames
/// it where links are not supported); a failure is a run-time error.
void MakeBackup(FileSystem& fs, std::string_view name);

}  // namespace vnt
