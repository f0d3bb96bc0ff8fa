#pragma once
// The last steps of a rewritten listing: its temporary file put on stable storage,
// the backup, the rename over the listing and the directory's sync. The wait for
// stable storage can run beside the reading of the next listing; the steps after it
// follow when the program next needs the listing in place.

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vnt {

class ListingCommit {
 public:
  /// Lets the steps wait until Finish is called again (from the next listing, or
  /// at the end of the scan). Off, Begin's caller finishes at once.
  void Defer(bool on) { defer_ = on; }
  bool Deferred() const { return defer_; }

  /// Takes over the open, flushed temporary file of `listing` and starts putting it on
  /// stable storage. An earlier commit must be finished.
  /// `check` raises the run-time error of a failed step, so that its box names the
  /// caller's place.
  void Begin(FileSystem& fs, DosHandle temporary, std::string_view temporaryName,
             std::string_view listing, bool backup, void (*check)(int code));
  /// Takes the rest of the steps of the commit begun, if any: once it returns, the new
  /// text is the listing's on stable storage. A failure is a run-time error.
  void Finish();
  /// The same, but when deferred the directory's sync after the rename is only started;
  /// the next PutInPlace or Finish waits for it.
  void PutInPlace();

 private:
  bool defer_ = false;
  bool pending_ = false;
  FileSystem* fs_ = nullptr;
  DosHandle handle_ = kNoHandle;
  std::string temporaryName_, listing_;
  bool backup_ = false;
  void (*check_)(int code) = nullptr;
};

}  // namespace vnt
