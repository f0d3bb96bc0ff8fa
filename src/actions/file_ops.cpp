#include "actions/file_ops.h"

#include <vector>

#include "fileio/run_error.h"
#include "util/text.h"
#include "platform/dos_codes.h"

namespace vnt {

namespace {

constexpr size_t kSourcePathWidth = 100;
// Kernel copies go in large steps; the fallback buffer is big enough to keep up
// with cp on large files.
constexpr size_t kCopyRangeStep = size_t{64} << 20;
constexpr size_t kCopyBufferSize = size_t{256} << 10;

// A handle that is closed when the copy leaves its scope, also by a run-time error.
class OwnedHandle {
 public:
  OwnedHandle(FileSystem& fs, DosHandle handle) : fs_(fs), handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  DosHandle get() const { return handle_; }
  int Close() {
    if (handle_ == kNoHandle) return 0;
    int rc = fs_.Close(handle_);
    handle_ = kNoHandle;
    return rc;
  }

 private:
  FileSystem& fs_;
  DosHandle handle_;
};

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

}  // namespace

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty()) {
    char last = path.back();
    if (last != '\\' && last != '/' && last != ':') path += '\\';
  }
  path += name;
  return path;
}

std::string SourcePath(const Run& run) {
  const OpenListing& listing = run.listing;
  const std::vector<Area>& side =
      listing.IsMainBoard ? run.table.mainAreas : run.table.confAreas;
  const Area& area = side.at(static_cast<size_t>(listing.Slot - 1));
  return Cut(JoinPath(area.downloadPath, run.entry.Name), kSourcePathWidth);
}

bool IsSafeFileName(std::string_view name) {
  if (name == "." || name == "..") return false;
  // A wildcard would make the existence test match other files ("*** New ***" lines
  // begin like entries), and the delete or open that follows would then fail.
  // A control character has no place in a DOS name, and the existence test drops one at
  // the end ("GAME.ZIP" and a tab), so it would judge another file than the operations.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  return name.find_first_of("\\/:*?") == std::string_view::npos;
}


FileLook LookAtListedFile(Run& run, const std::string& source) {
  constexpr FileLook kKept{ListedFile::kKept};
  const std::string_view name = run.entry.Name;
  if (!IsSafeFileName(name)) return {ListedFile::kThere};  // the action skips the file itself
  FileIdentity file;
  const int code = run.files.IdentifyShared(source, file);
  if (IsNotFound(code)) return {ListedFile::kMissing};
  // The error line has said why; only a real "not found" counts as missing.
  if (code != 0) {
    run.progress.FileKept(KeptFile::kNotLookedAt, name);
    return kKept;
  }
  if (file.kind != FileKind::kRegular) {
    run.progress.FileKept(KeptFile::kNotRegular, name);
    return kKept;
  }
  // "FOO.ZIP" and "foo.zip" beside each other: the entry could stand for either.
  if (file.spellings > 1) {
    run.progress.FileKept(KeptFile::kAmbiguous, name);
    return kKept;
  }
  if (run.options.move) {
    // Another spelling of the download directory, a link or a second drive may put the
    // off-line copy on the file itself: the copy would empty it before the delete.
    FileIdentity target;
    const int targetCode =
        run.files.IdentifyShared(JoinPath(run.settings.offlineDir, name), target);
    if (targetCode == 0 && target.SameFile(file)) {
      run.progress.FileKept(KeptFile::kSameFile, name);
      return kKept;
    }
    if (targetCode != 0 && !IsNotFound(targetCode)) {
      run.progress.FileKept(KeptFile::kNotLookedAt, name);
      return kKept;
    }
  }
  // A file that another program holds a lock on is in use there (a node sending it, an
  // archiver testing it): it is not cut, moved or deleted.
  if (run.fs.LockedByOthers(source) == kLockViolation) {
    run.progress.FileInUse(source);
    return kKept;
  }
  return {ListedFile::kThere, file.size};
}

void RetireFile(Run& run, const std::string& source, const std::string& offlineDir,
                int64_t size) {
  const std::string target = JoinPath(offlineDir, run.entry.Name);
  if (run.options.move) {
    // On the same file system the file is renamed into place; elsewhere it is copied.
    if (!MoveByRename(run, source, target)) {
      CopyFile(run, source, target);
      if (run.fs.Delete(source) != 0) {
        run.progress.DeleteFailed(source);
        return;
      }
    }
    ++run.tally.filesMoved;
    run.tally.bytesFreed += size;
    return;
  }
  if (run.options.remove) {
    int rc = run.fs.Delete(source);
    if (rc != 0) RaiseRuntimeError(rc);
    ++run.tally.filesRemoved;
    run.tally.bytesFreed += size;
  }
}

int64_t CopyFile(Run& run, const std::string& source, const std::string& target) {
  FileSystem& fs = run.fs;
  DosHandle handle = kNoHandle;
  int rc = fs.Open(source, 0 | kOpenNoLink, handle);
  if (rc != 0) RaiseRuntimeError(rc);
  OwnedHandle in(fs, handle);
  // The copy is made where nothing stands, never through a link; a temporary copy left
  // by an earlier run that stopped is removed first.
  const std::string temporary = target + ".$$$";
  FileIdentity stale;
  if (fs.Identify(temporary, stale) == 0) fs.Delete(temporary);
  rc = fs.CreateNew(temporary, handle);
  if (rc != 0) RaiseRuntimeError(rc);
  OwnedHandle out(fs, handle);

  // The source is deleted only after this copy is whole on the disk, so every
  // failure from here on takes the partial copy away and leaves the source.
  int64_t copied = 0, targetSize = -1, sourceSize = -1;
  rc = CopyBytes(fs, in.get(), out.get(), copied);
  if (rc == 0) rc = fs.Sync(out.get());
  if (rc == 0) rc = fs.Seek(out.get(), 0, 2, targetSize);
  if (rc == 0) rc = fs.Seek(in.get(), 0, 2, sourceSize);
  if (rc == 0 && (targetSize != copied || sourceSize != copied)) rc = kDiskFull;
  if (rc == 0) rc = in.Close();
  if (rc == 0) rc = out.Close();
  if (rc == 0) rc = fs.Replace(temporary, target);
  if (rc != 0) {
    out.Close();
    fs.Delete(temporary);
    RaiseRuntimeError(rc);
  }
  // The copy's name must be as durable as its bytes before the source goes; the copy
  // under that name is this run's own, so a failure takes it away again.
  if (rc = fs.SyncDirectoryOf(target); rc != 0) {
    fs.Delete(target);
    RaiseRuntimeError(rc);
  }
  CopyFileTimes(run, source, target);
  return copied;
}

void CopyFileTimes(Run& run, const std::string& source, const std::string& target) {
  SharedFile& files = run.files;
  DosFileTime stamp;
  DosHandle handle = files.OpenShared(source, 0);
  bool got = files.FileTimes(handle, 0, stamp);
  files.CloseShared(handle);
  if (!got) return;
  handle = files.OpenShared(target, 2);
  files.FileTimes(handle, 1, stamp);
  files.CloseShared(handle);
}

void TruncateFile(Run& run, const std::string& path, int64_t size) {
  DosHandle handle = kNoHandle;
  if (run.fs.Open(path, 2 | kOpenNoLink, handle) != 0) RaiseRuntimeError(kFileNotOpen);
  OwnedHandle file(run.fs, handle);
  int rc = run.fs.SetLengthHere(file.get());
  int closed = file.Close();
  if (rc == 0) rc = closed;
  if (rc != 0) RaiseRuntimeError(rc);
  ++run.tally.filesTruncated;
  run.tally.bytesFreed += size;
}

bool MoveByRename(Run& run, const std::string& source, const std::string& target) {
  if (run.fs.Rename(source, target) != 0) return false;
  if (int rc = run.fs.SyncDirectoryOf(target); rc != 0) RaiseRuntimeError(rc);
  if (int rc = run.fs.SyncDirectoryOf(source); rc != 0) RaiseRuntimeError(rc);
  return true;
}

}  // namespace vnt
