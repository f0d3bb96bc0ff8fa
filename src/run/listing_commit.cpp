#include "run/listing_commit.h"

#include <string>

#include "fileio/run_error.h"

namespace vnt {

namespace {

void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

}  // namespace

void ListingCommit::Renamed(FileSystem& fs, std::string_view listing) {
  fs_ = &fs;
  if (!defer_) {
    Check(fs.SyncDirectoryOf(std::string(listing)));
    return;
  }
  StartNoted();
  noted_ = listing;
}

int ListingCommit::StartNotedSync() {
  if (noted_.empty()) return 0;
  const std::string name = std::move(noted_);
  noted_.clear();
  return fs_->SyncDirectoryInBackground(name);
}

void ListingCommit::StartNoted() { Check(StartNotedSync()); }

void ListingCommit::Finish() {
  if (fs_ == nullptr) return;
  // The syncs started are waited for also when the last one cannot start.
  const int started = StartNotedSync();
  const int finished = fs_->FinishDirectorySyncs();
  Check(started != 0 ? started : finished);
}

}  // namespace vnt
