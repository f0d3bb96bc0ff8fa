#pragma once
// The last step of a rewritten listing: the directory that holds it put on stable
// storage after the new text took its name. Deferred, that sync runs in the background
// while the next listing is read; it is waited for before a listed file is touched and
// before the scan ends, so that every rename is durable before the run reports success.

#include <string_view>

#include "platform/file_system.h"

namespace vnt {

class ListingCommit {
 public:
  /// Lets the directory syncs run in the background until Finish.
  void Defer(bool on) { defer_ = on; }

  /// The listing has taken its new text's name: its directory's sync is made, or started
  /// in the background when deferred. A failure is a run-time error.
  void Renamed(FileSystem& fs, std::string_view listing);
  /// Waits for the directory syncs started: once it returns, every listing renamed is
  /// the listing's on stable storage. A failure is a run-time error.
  void Finish();

 private:
  bool defer_ = false;
  FileSystem* fs_ = nullptr;
};

}  // namespace vnt
