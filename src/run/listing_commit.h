#pragma once
// The last step of rewritten listings: the directories that hold them put on stable
// storage after their new texts took their names. Each listing's new text is on stable
// storage before its rename; the renames of a group of listings then share one sync of
// each directory they were made in, made on the run's own thread once the group is
// full and before the scan ends, so that every rename is durable before the run reports
// success. A crash (a power loss) can take back the renames of the last group only:
// those listings keep their old text, which the next run judges again.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vnt {

class ListingCommit {
 public:
  /// The renames of this many listings share their directories' syncs.
  static constexpr size_t kGroup = 64;

  /// Lets the renames of a group share their directories' syncs until Finish; otherwise
  /// each rename's directory is synced at once.
  void Group(bool on) { group_ = on; }

  /// The listing has taken its new text's name: its directory's sync is made, or noted
  /// for the group's. A failure is a run-time error.
  void Renamed(FileSystem& fs, std::string_view listing);
  /// Makes the directory syncs noted: once it returns, every listing renamed is the
  /// listing's on stable storage. A failure is a run-time error.
  void Finish();

 private:
  bool group_ = false;
  FileSystem* fs_ = nullptr;
  size_t renamed_ = 0;              // renames noted since the last syncs
  struct Noted {
    std::string listing;  // a listing renamed there
    std::string key;      // its directory, folded
  };
  std::vector<Noted> noted_;  // one for each directory to sync
};

}  // namespace vnt
