#include "run/listing_commit.h"

#include <algorithm>
#include <string>

#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {

namespace {

void Check(int code, const std::string& listing) {
  if (code != 0) RaiseRuntimeError(code, "syncing the directory of", listing);
}

// The directory part of a DOS name, for telling directories apart.
std::string DirectoryKey(std::string_view name) {
  const size_t split = name.find_last_of("\\/:");
  return FoldDosName(name.substr(0, split == std::string_view::npos ? 0 : split));
}

}  // namespace

void ListingCommit::Renamed(FileSystem& fs, std::string_view listing) {
  fs_ = &fs;
  if (!group_) {
    Check(fs.SyncDirectoryOf(std::string(listing)), std::string(listing));
    return;
  }
  std::string key = DirectoryKey(listing);
  if (std::none_of(noted_.begin(), noted_.end(),
                   [&](const Noted& noted) { return noted.key == key; })) {
    noted_.push_back({std::string(listing), std::move(key)});
  }
  if (++renamed_ >= kGroup) Finish();
}

void ListingCommit::Finish() {
  // Every directory is synced also when one fails; the first failure is the one told.
  int failed = 0;
  std::string failedListing;
  std::vector<Noted> noted = std::move(noted_);
  noted_.clear();
  renamed_ = 0;
  for (const Noted& each : noted) {
    const int code = fs_->SyncDirectoryOf(each.listing);
    if (failed == 0 && code != 0) {
      failed = code;
      failedListing = each.listing;
    }
  }
  Check(failed, failedListing);
}

}  // namespace vnt
