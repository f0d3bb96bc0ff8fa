#pragma once
// The deeds a run does to its listings and to the files they name, each asked for once:
// a real run makes them on the disk; a test run (/TEST) answers each as made and keeps
// the disk as it was, so that the rest of the run goes the way of a real one.

#include <string>

#include "platform/file_system.h"

namespace vnt {

/// How a copy into the off-line directory ended.
enum class CopyOutcome {
  kNamed,    ///< whole on the disk under the target's name, with its directory synced
  kTaken,    ///< another file took the target's name meanwhile; nothing is left of the copy
  kChanged,  ///< the source changed while it was read; nothing is left of the copy
};

class Effects {
 public:
  virtual ~Effects() = default;
  /// Takes the file away: 0 or the DOS code of the delete.
  virtual int Remove(const std::string& file) = 0;
  /// Moves the file by renaming it, when the target is on the same file system and its
  /// name is free: the file is in its place at once and whole, and both directories are
  /// synced (a failure of those syncs is a run-time error). False when it cannot, so that
  /// the caller copies instead.
  virtual bool MoveByRename(const std::string& source, const std::string& target) = 0;
  /// Copies the bytes under a temporary name of the run's own beside the target, gives
  /// the copy the source's owner, rights and date and time, and gives it the target's
  /// name where no file has it. read: what the open of the source saw. A failure before
  /// the copy has its name removes the temporary copy, and only it, and is a run-time
  /// error; once named, the copy is never taken away.
  virtual CopyOutcome Copy(const std::string& source, const std::string& target,
                           FileIdentity& read) = 0;
  /// A listing's new text, written under `temporary`, takes the listing's name in one
  /// step; with backup the old text keeps a second name, NAME.BAK, first (a failure of
  /// that is a run-time error). 0 or the DOS code of the rename.
  virtual int ReplaceListing(const std::string& temporary, const std::string& listing,
                             bool backup) = 0;
  /// Takes away a listing's temporary file, or one an earlier run left.
  virtual int DeleteTemporary(const std::string& temporary) = 0;
  /// Cuts the file open on handle, the one its look judged, to zero bytes: 0 or a DOS code.
  virtual int Truncate(DosHandle file) = 0;
};

}  // namespace vnt
