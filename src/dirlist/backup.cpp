#include "dirlist/backup.h"

#include <string>

#include "fileio/run_error.h"
#include "platform/dos_codes.h"
#include "util/general.h"

namespace vnt {

// Made as a listing's new text is about to take its name: a failure ends the run with
// the listing as it was.
void MakeBackup(FileSystem& fs, std::string_view name) {
  const std::string source(name);
  const std::string backup = BackupName(name);
  // A file whose extension is BAK is its own backup name, which the next step would
  // delete as the earlier backup: the run ends as a refused backup does, the file kept.
  std::string upperSource = source, upperBackup = backup;
  UpperCaseInPlace(upperSource);
  UpperCaseInPlace(upperBackup);
  if (upperSource == upperBackup) RaiseRuntimeError(kAccessDenied, "backing up", source);
  fs.Delete(backup);  // most often there is no older backup
  // A second name keeps the file under its own name too, until its replacement takes it
  // in one step; only where links are not supported is the file renamed.
  int code = fs.Link(source, backup);
  if (code == kInvalidFunction) code = fs.Rename(source, backup);
  if (code != 0) RaiseRuntimeError(code, "backing up", source);
}

}  // namespace vnt
