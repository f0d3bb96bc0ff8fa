#include "run/listing_commit.h"

#include "util/general.h"

namespace vnt {

void ListingCommit::Begin(FileSystem& fs, DosHandle temporary, std::string_view temporaryName,
                          std::string_view listing, bool backup, void (*check)(int code)) {
  fs_ = &fs;
  check_ = check;
  handle_ = temporary;
  temporaryName_ = temporaryName;
  listing_ = listing;
  backup_ = backup;
  pending_ = true;
  if (defer_) fs.SyncInBackground(temporary);
}

void ListingCommit::Finish() {
  PutInPlace();
  if (fs_ != nullptr) check_(fs_->FinishDirectorySyncs());
}

void ListingCommit::PutInPlace() {
  if (!pending_) return;
  pending_ = false;
  FileSystem& fs = *fs_;
  const int synced = fs.Sync(handle_);
  fs.Close(handle_);
  handle_ = kNoHandle;
  check_(synced);
  check_(fs.FinishDirectorySyncs());  // the listing before this one
  // The temporary file's own directory entry need not reach stable storage first: the
  // rename is the change that counts, and the directory is synced after it.
  // The old text keeps its name until the new text takes it in one step, so that a
  // crash leaves the old listing or the new one, never neither.
  if (backup_) MakeBackup(fs, listing_);
  check_(fs.Replace(temporaryName_, listing_));
  check_(defer_ ? fs.SyncDirectoryInBackground(listing_) : fs.SyncDirectoryOf(listing_));
}

}  // namespace vnt
