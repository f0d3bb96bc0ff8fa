#include "run/listing_commit.h"

#include <algorithm>
#include <string>

#include "fileio/run_error.h"

namespace vnt {

namespace {

void Check(int code) {
  if (code != 0) RaiseRuntimeError(code);
}

// The directory part of a DOS name, upper-cased, for telling directories apart.
std::string DirectoryKey(std::string_view name) {
  const size_t split = name.find_last_of("\\/:");
  std::string key(name.substr(0, split == std::string_view::npos ? 0 : split));
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c == '/') c = '\\';
  }
  return key;
}

}  // namespace

void ListingCommit::Renamed(FileSystem& fs, std::string_view listing) {
  fs_ = &fs;
  if (!group_) {
    Check(fs.SyncDirectoryOf(std::string(listing)));
    return;
  }
  const std::string key = DirectoryKey(listing);
  if (std::none_of(noted_.begin(), noted_.end(),
                   [&](const std::string& noted) { return DirectoryKey(noted) == key; })) {
    noted_.emplace_back(listing);
  }
  if (++renamed_ >= kGroup) Finish();
}

void ListingCommit::Finish() {
  // Every directory is synced also when one fails; the first failure is the one told.
  int failed = 0;
  std::vector<std::string> noted = std::move(noted_);
  noted_.clear();
  renamed_ = 0;
  for (const std::string& listing : noted) {
    const int code = fs_->SyncDirectoryOf(listing);
    if (failed == 0) failed = code;
  }
  Check(failed);
}

}  // namespace vnt
