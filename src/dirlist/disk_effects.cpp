#include "dirlist/disk_effects.h"

#include "actions/file_ops.h"
#include "dirlist/backup.h"

namespace vnt {

bool DiskEffects::MoveByRename(const std::string& source, const std::string& target) {
  return vnt::MoveByRename(fs_, source, target);
}

CopyOutcome DiskEffects::Copy(const std::string& source, const std::string& target,
                              FileIdentity& read) {
  return CopyFile(fs_, files_, source, target, read);
}

int DiskEffects::ReplaceListing(const std::string& temporary, const std::string& listing,
                                bool backup) {
  // The old text keeps its name until the new text takes it in one step, so that a
  // crash leaves the old listing or the new one, never neither.
  if (backup) MakeBackup(fs_, listing);
  return fs_.Replace(temporary, listing);
}

}  // namespace vnt
