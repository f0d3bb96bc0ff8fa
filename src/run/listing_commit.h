#pragma once
// The last step of a rewritten listing: the directory that holds it put on stable
// storage after the new text took its name. Deferred, that sync runs in the background
// while the next listing is read; it is waited for before a listed file is touched and
// before the scan ends, so that every rename is durable before the run reports success.
// It starts once the next listing's temporary file is made: a journaling file system
// holds a creation until a commit under way is done, so that a sync started at once
// would be waited for there after all.

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vnt {

class ListingCommit {
 public:
  /// Lets the directory syncs run in the background until Finish.
  void Defer(bool on) { defer_ = on; }

  /// The listing has taken its new text's name: its directory's sync is made, or noted
  /// when deferred. A failure is a run-time error.
  void Renamed(FileSystem& fs, std::string_view listing);
  /// The sync noted is started in the background. A failure to start it is a run-time
  /// error.
  void StartNoted();
  /// Waits for the directory syncs started: once it returns, every listing renamed is
  /// the listing's on stable storage. A failure is a run-time error.
  void Finish();

 private:
  int StartNotedSync();  // 0 or the DOS code of the failed start

  bool defer_ = false;
  FileSystem* fs_ = nullptr;
  std::string noted_;  // the listing whose directory's sync waits to be started
};

}  // namespace vnt
