#include "actions/disk_effects.h"

#include <optional>
#include <string>
#include <vector>

#include "actions/file_ops.h"
#include "fileio/run_error.h"
#include "platform/dos_codes.h"
#include "util/general.h"

namespace vnt {

namespace {

// Kernel copies go in large steps; the fallback buffer is big enough to keep up
// with cp on large files.
constexpr size_t kCopyRangeStep = size_t{64} << 20;
constexpr size_t kCopyBufferSize = size_t{256} << 10;
// Names tried for a copy's temporary file before the move gives up.
constexpr int kTemporaryNames = 100;

// The bytes from the current position of in to its end; copied counts them.
int CopyBytes(FileSystem& fs, DosHandle in, DosHandle out, int64_t& copied) {
  for (;;) {
    size_t step = 0;
    int rc = fs.CopyRange(in, out, kCopyRangeStep, step);
    if (rc == kInvalidFunction) break;
    if (rc != 0) return rc;
    if (step == 0) return 0;
    copied += static_cast<int64_t>(step);
  }
  std::vector<char> buffer(kCopyBufferSize);
  for (;;) {
    size_t got = 0;
    int rc = fs.Read(in, buffer.data(), buffer.size(), got);
    if (rc != 0) return rc;
    if (got == 0) return 0;
    size_t written = 0;
    rc = fs.Write(out, buffer.data(), got, written);
    if (rc != 0) return rc;
    if (written != got) return kDiskFull;
    copied += static_cast<int64_t>(got);
  }
}

// Creates the copy's temporary file beside the target, under a name no DOS listing can
// hold: ".NAME.vnt", ".NAME.1.vnt" and so on; a taken name is left to whoever made it.
DosHandle CreateTemporaryCopy(FileSystem& fs, const std::string& target, std::string& name) {
  const size_t start = target.find_last_of("\\/:") + 1;  // 0 when there is none
  const std::string stem = target.substr(0, start) + "." + target.substr(start);
  DosHandle handle = kNoHandle;
  int rc = kAccessDenied;
  FileIdentity taken;
  for (int attempt = 0; attempt < kTemporaryNames && rc == kAccessDenied; ++attempt) {
    name = attempt == 0 ? stem + ".vnt" : stem + "." + std::to_string(attempt) + ".vnt";
    rc = fs.CreateNew(name, handle);
    if (rc == kAccessDenied && fs.Identify(name, taken) != 0) break;
  }
  if (rc != 0) RaiseRuntimeError(rc);
  return handle;
}

}  // namespace

bool DiskEffects::MoveByRename(const std::string& source, const std::string& target) {
  if (fs_.Rename(source, target) != 0) return false;
  if (int rc = fs_.SyncDirectoryOf(target); rc != 0) RaiseRuntimeError(rc);
  if (int rc = fs_.SyncDirectoryOf(source); rc != 0) RaiseRuntimeError(rc);
  return true;
}

int DiskEffects::ReplaceListing(const std::string& temporary, const std::string& listing,
                                bool backup) {
  // The old text keeps its name until the new text takes it in one step, so that a
  // crash leaves the old listing or the new one, never neither.
  if (backup) MakeBackup(fs_, listing);
  return fs_.Replace(temporary, listing);
}

// Once its bytes are written, the copy gets the owner and group and the time of the last
// write of its source, given through its own handle. Only root may give a file away: for
// others the owner stays their own. A time that cannot be read or set is only reported.
int DiskEffects::KeepOwnerAndTime(DosHandle in, DosHandle out, const std::string& source,
                                  const std::string& target, const FileIdentity& read) {
  FileSystem& fs = fs_;
  int rc = fs.SetOwner(out, read.owner, read.group);
  if (rc == kAccessDenied) rc = 0;
  // A change of owner, and a write, take the set-user-ID and set-group-ID bits away.
  if (rc == 0 && (read.mode & 06000) != 0) rc = fs.SetMode(out, read.mode);
  DosFileTime stamp;
  if (rc == 0 && files_.FileTimesOf(source, in, 0, stamp)) {
    files_.FileTimesOf(target, out, 1, stamp);
  }
  return rc;
}

CopyOutcome DiskEffects::Copy(const std::string& source, const std::string& target,
                              FileIdentity& read) {
  FileSystem& fs = fs_;
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  int rc = fs.OpenIdentified(source, 0 | kOpenNoLink, handle, opened);
  if (rc != 0) RaiseRuntimeError(rc);
  OwnedHandle in(fs, handle);
  if (opened) {
    read = *opened;
  } else if (rc = fs.IdentifyHandle(in.get(), read); rc != 0) {
    RaiseRuntimeError(rc);
  }
  // The copy is made where nothing stands, never through a link, under a name that only
  // this run's copy has.
  std::string temporary;
  OwnedHandle out(fs, CreateTemporaryCopy(fs, target, temporary));

  // The source is deleted only after this copy is whole on the disk, so every
  // failure from here on takes the partial copy away and leaves the source.
  int64_t copied = 0, targetSize = -1;
  FileIdentity after;
  // The rights come first, so that the copy of a private file is private from its first byte.
  rc = fs.SetMode(out.get(), read.mode);
  if (rc == 0) rc = CopyBytes(fs, in.get(), out.get(), copied);
  if (rc == 0) rc = KeepOwnerAndTime(in.get(), out.get(), source, target, read);
  if (rc == 0) rc = fs.Sync(out.get());
  if (rc == 0) rc = fs.Seek(out.get(), 0, 2, targetSize);
  if (rc == 0) rc = fs.IdentifyHandle(in.get(), after);
  // A file written to while it was read has no whole copy: it is left as it is.
  const bool changed = rc == 0 && (after.size != read.size || after.modifiedNs != read.modifiedNs);
  if (rc == 0 && !changed && (targetSize != copied || copied != read.size)) rc = kDiskFull;
  if (rc == 0) rc = in.Close();
  if (rc == 0) rc = out.Close();
  // The copy takes its name only where no file has it: a file that got there since the
  // look is never replaced.
  const bool naming = rc == 0 && !changed;
  if (naming) rc = fs.Rename(temporary, target);
  if (rc != 0 || changed) {
    out.Close();
    fs.Delete(temporary);
    if (changed) return CopyOutcome::kChanged;
    FileIdentity taken;
    if (naming && rc == kAccessDenied && fs.Identify(target, taken) == 0) {
      return CopyOutcome::kTaken;
    }
    RaiseRuntimeError(rc);
  }
  // The copy's name must be as durable as its bytes before the source goes. Named, it
  // may be the only copy of its source, so a failure here leaves it where it is.
  if (rc = fs.SyncDirectoryOf(target); rc != 0) RaiseRuntimeError(rc);
  return CopyOutcome::kNamed;
}

}  // namespace vnt
