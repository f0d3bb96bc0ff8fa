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
  const std::string name(listing);
  Check(defer_ ? fs.SyncDirectoryInBackground(name) : fs.SyncDirectoryOf(name));
}

void ListingCommit::Finish() {
  if (fs_ != nullptr) Check(fs_->FinishDirectorySyncs());
}

}  // namespace vnt
