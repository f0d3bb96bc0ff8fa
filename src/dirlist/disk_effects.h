#pragma once
// The deeds of a real run, made on the disk.

#include "fileio/shared_file.h"
#include "run/effects.h"

namespace vnt {

class DiskEffects : public Effects {
 public:
  /// files: the error lines and retries of a copy's date and time.
  DiskEffects(FileSystem& fs, SharedFile& files) : fs_(fs), files_(files) {}

  int Remove(const std::string& file) override { return fs_.Delete(file); }
  bool MoveByRename(const std::string& source, const std::string& target) override;
  CopyOutcome Copy(const std::string& source, const std::string& target,
                   FileIdentity& read) override;
  int ReplaceListing(const std::string& temporary, const std::string& listing,
                     bool backup) override;
  int DeleteTemporary(const std::string& temporary) override { return fs_.Delete(temporary); }
  int Truncate(DosHandle file) override { return fs_.SetLengthHere(file); }

 private:
  FileSystem& fs_;
  SharedFile& files_;
};

}  // namespace vnt
