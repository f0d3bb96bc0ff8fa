// The ".BAK" backup of a file, kept apart because it ends a run when it fails.

#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

void MakeBackup(FileSystem& fs, std::string_view name) {
  const std::string source(name);
  const std::string backup = BackupName(name);
  fs.Delete(backup);  // most often there is no older backup
  if (const int code = fs.Rename(source, backup); code != 0) RaiseRuntimeError(code);
}

}  // namespace vnt
