#include "actions/file_ops.h"

#include <algorithm>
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

// Fills the buffer as far as the file goes; got is short only at its end.
int ReadFully(FileSystem& fs, DosHandle handle, std::vector<char>& buffer, size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    size_t step = 0;
    const int rc = fs.Read(handle, buffer.data() + got, buffer.size() - got, step);
    if (rc != 0) return rc;
    if (step == 0) break;
    got += step;
  }
  return 0;
}

// True when the open file holds the bytes of the named one, to the last; a file that
// cannot be read is not the same.
bool SameBytes(FileSystem& fs, DosHandle file, const std::string& name) {
  DosHandle handle = kNoHandle;
  if (fs.Open(name, 0 | kOpenNoLink, handle) != 0) return false;
  OwnedHandle other(fs, handle);
  return SameBytes(fs, file, other.get());
}

// The file at a name is still the one that was read: the same file, its size and its
// time of the last write unchanged. A new upload under the name is another file; an
// append changes the size, a write in place the time.
bool Unchanged(const FileIdentity& now, const FileIdentity& read) {
  return now.SameFile(read) && now.size == read.size && now.modifiedNs == read.modifiedNs;
}

}  // namespace

bool SameBytes(FileSystem& fs, DosHandle a, DosHandle b) {
  std::vector<char> mine(kCopyBufferSize), theirs(kCopyBufferSize);
  for (;;) {
    size_t got = 0, otherGot = 0;
    if (ReadFully(fs, a, mine, got) != 0 || ReadFully(fs, b, theirs, otherGot) != 0 ||
        got != otherGot || !std::equal(mine.begin(), mine.begin() + got, theirs.begin())) {
      return false;
    }
    if (got < mine.size()) return true;
  }
}

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fs_ = other.fs_;
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

int OwnedHandle::Close() {
  if (handle_ == kNoHandle) return 0;
  const int rc = fs_->Close(handle_);
  handle_ = kNoHandle;
  return rc;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty()) {
    char last = path.back();
    if (last != '\\' && last != '/' && last != ':') path += '\\';
  }
  path += name;
  return path;
}

std::string SourcePath(const ConferenceTable& table, const OpenListing& listing,
                       std::string_view name) {
  const AreaList& side =
      listing.IsMainBoard ? table.mainAreas : table.confAreas;
  const size_t at = static_cast<size_t>(listing.Slot - 1);  // the listing's own area
  return ListedFilePath(side.DownloadPath(at), name);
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

namespace {

// True when the regular file `offline` holds the listed file's bytes, to the last: the
// copy of a run that stopped before it could delete the source. Sizes are compared first;
// a file that cannot be opened or read is no such copy. read: what the source's open saw.
// Asked by the look before a move, and by the move when a file took the target's name.
bool CopiedBefore(FileSystem& fs, const std::string& source, const std::string& offline,
                  const FileIdentity& offlineIdentity, FileIdentity& read) {
  if (offlineIdentity.kind != FileKind::kRegular) return false;
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  if (fs.OpenIdentified(source, 0 | kOpenNoLink, handle, opened) != 0) return false;
  OwnedHandle file(fs, handle);
  if (!opened || opened->size != offlineIdentity.size) return false;
  read = *opened;
  return SameBytes(fs, file.get(), offline);
}

// Deletes the file under /REMOVE. One that cannot be deleted ends the run, so that the
// listing keeps its entry.
void RemoveFile(const ListedFileDeeds& deeds, const std::string& source, int64_t size) {
  const int rc = deeds.effects.Remove(source);
  if (rc != 0) RaiseRuntimeError(rc, "deleting", source);
  ++deeds.tally.filesRemoved;
  deeds.tally.bytesFreed += size;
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
  if (rc != 0) RaiseRuntimeError(rc, "creating", target);
  return handle;
}

}  // namespace

FileLook LookAtListedFile(const ListedFileDeeds& deeds, std::string_view name,
                          const std::string& source) {
  FileLook look;
  const auto kept = [&](KeptFile reason) {
    KeepFile(deeds.progress, name, reason);
    look.state = ListedFile::kKept;
    return std::move(look);
  };
  if (!IsSafeFileName(name)) return look;  // the action skips the file itself
  FileIdentity file;
  const int code = deeds.files.IdentifyShared(source, file);
  if (IsNotFound(code)) {
    look.state = ListedFile::kMissing;
    return look;
  }
  // The error line has said why; only a real "not found" counts as missing.
  if (code != 0) return kept(KeptFile::kNotLookedAt);
  if (file.kind != FileKind::kRegular) return kept(KeptFile::kNotRegular);
  // "FOO.ZIP" and "foo.zip" beside each other: the entry could stand for either.
  if (file.spellings > 1) return kept(KeptFile::kAmbiguous);
  look.size = file.size;
  const std::string offline = JoinPath(deeds.offlineDir, name);
  FileIdentity target;
  int targetCode = kFileNotFound;
  if (deeds.options.move) {
    // Another spelling of the download directory, a link or a second drive may put the
    // off-line copy on the file itself: the copy would empty it before the delete.
    targetCode = deeds.files.IdentifyShared(offline, target);
    if (targetCode == 0 && target.SameFile(file)) return kept(KeptFile::kSameFile);
    if (targetCode != 0 && !IsNotFound(targetCode)) return kept(KeptFile::kNotLookedAt);
  }
  if (deeds.options.trunc) {
    // The file is cut through the handle it is judged by, so that what is cut is what
    // was looked at. Cut, a file with other names would be emptied under those too.
    DosHandle handle = kNoHandle;
    std::optional<FileIdentity> opened;
    look.openCode = deeds.fs.OpenIdentified(source, 2 | kOpenNoLink, handle, opened);
    if (look.openCode == 0) {
      look.file = OwnedHandle(deeds.fs, handle);
      if (!opened) return kept(KeptFile::kNotLookedAt);
      if (opened->links > 1) return kept(KeptFile::kOtherNames);
      look.size = opened->size;
    } else if (IsNotFound(look.openCode)) {
      look.state = ListedFile::kMissing;
      return look;
    }
  }
  // A file that another program holds a lock on is in use there (a node sending it, an
  // archiver testing it): it is not cut, moved or deleted.
  const int locked = deeds.fs.LockedByOthers(source, look.file.get());
  if (locked == kLockViolation) {
    deeds.progress.Notice(NoticeKind::kFileKept, "File in use, left as it is: " + source);
    look.state = ListedFile::kKept;
    return look;
  }
  // A file of that name off-line already is never replaced: the move goes on only when
  // it is this file's copy, left by a run that stopped before the source was deleted.
  if (targetCode == 0) {
    if (!CopiedBefore(deeds.fs, source, offline, target, look.read)) {
      return kept(KeptFile::kOtherOffline);
    }
    look.copiedOffline = true;
  }
  return look;
}

namespace {

// Deletes the moved file's source once the copy off-line is its copy: the name must
// still hold the file that was read, unchanged, or it is a new file (an upload under
// the same name) that no copy holds. False when the entry must stay.
bool DeleteMovedSource(const ListedFileDeeds& deeds, std::string_view name,
                       const std::string& source, const FileIdentity& read, int64_t size) {
  FileIdentity now;
  const int code = deeds.files.IdentifyShared(source, now);
  if (code != 0 && !IsNotFound(code)) {
    KeepFile(deeds.progress, name, KeptFile::kNotLookedAt);
    return false;
  }
  if (code != 0 || !Unchanged(now, read)) {
    KeepFile(deeds.progress, name, KeptFile::kChanged);
    return false;
  }
  if (deeds.effects.Remove(source) != 0) {
    deeds.progress.Notice(NoticeKind::kFileKept, "Could not delete file : " + source);
    return true;
  }
  ++deeds.tally.filesMoved;
  deeds.tally.bytesFreed += size;
  return true;
}

// A file took the target's name since the look: the move ends only on a copy of the
// source, byte for byte.
bool MoveOntoTakenName(const ListedFileDeeds& deeds, std::string_view name,
                       const std::string& source, const std::string& target, int64_t size) {
  FileIdentity taken, read;
  if (deeds.fs.Identify(target, taken) != 0 || !CopiedBefore(deeds.fs, source, target, taken, read)) {
    KeepFile(deeds.progress, name, KeptFile::kOtherOffline);
    return false;
  }
  return DeleteMovedSource(deeds, name, source, read, size);
}

}  // namespace

bool RetireFile(const ListedFileDeeds& deeds, std::string_view name, const std::string& source,
                const FileLook& look) {
  const std::string target = JoinPath(deeds.offlineDir, name);
  if (deeds.options.move) {
    if (look.copiedOffline) return DeleteMovedSource(deeds, name, source, look.read, look.size);
    // On the same file system the file is renamed into place; elsewhere it is copied.
    if (deeds.effects.MoveByRename(source, target)) {
      ++deeds.tally.filesMoved;
      deeds.tally.bytesFreed += look.size;
      return true;
    }
    FileIdentity read;
    switch (deeds.effects.Copy(source, target, read)) {
      case CopyOutcome::kNamed: return DeleteMovedSource(deeds, name, source, read, look.size);
      case CopyOutcome::kTaken: return MoveOntoTakenName(deeds, name, source, target, look.size);
      case CopyOutcome::kChanged:
        KeepFile(deeds.progress, name, KeptFile::kChanged);
        return false;
    }
  }
  if (deeds.options.remove) RemoveFile(deeds, source, look.size);
  return true;
}

namespace {

// Once its bytes are written, the copy gets the owner and group and the time of the last
// write of its source, given through its own handle. Only root may give a file away: for
// others the owner stays their own. A time that cannot be read or set is only reported.
int KeepOwnerAndTime(FileSystem& fs, SharedFile& files, DosHandle in, DosHandle out,
                     const std::string& source, const std::string& target,
                     const FileIdentity& read) {
  int rc = fs.SetOwner(out, read.owner, read.group);
  if (rc == kAccessDenied) rc = 0;
  // A change of owner, and a write, take the set-user-ID and set-group-ID bits away.
  if (rc == 0 && (read.mode & 06000) != 0) rc = fs.SetMode(out, read.mode);
  DosFileTime stamp;
  if (rc == 0 && files.FileTimesOf(source, in, 0, stamp)) {
    files.FileTimesOf(target, out, 1, stamp);
  }
  return rc;
}

}  // namespace

CopyOutcome CopyFile(FileSystem& fs, SharedFile& files, const std::string& source,
                     const std::string& target, FileIdentity& read) {
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  int rc = fs.OpenIdentified(source, 0 | kOpenNoLink, handle, opened);
  if (rc != 0) RaiseRuntimeError(rc, "opening", source);
  OwnedHandle in(fs, handle);
  if (opened) {
    read = *opened;
  } else if (rc = fs.IdentifyHandle(in.get(), read); rc != 0) {
    RaiseRuntimeError(rc, "opening", source);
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
  if (rc == 0) rc = KeepOwnerAndTime(fs, files, in.get(), out.get(), source, target, read);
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
    RaiseRuntimeError(rc, "copying to", target);
  }
  // The copy's name must be as durable as its bytes before the source goes. Named, it
  // may be the only copy of its source, so a failure here leaves it where it is.
  if (rc = fs.SyncDirectoryOf(target); rc != 0) RaiseRuntimeError(rc, "syncing the directory of", target);
  return CopyOutcome::kNamed;
}

void TruncateFile(const ListedFileDeeds& deeds, const std::string& source, FileLook& look) {
  if (look.file.get() == kNoHandle) RaiseRuntimeError(kFileNotOpen, "truncating", source);
  int rc = deeds.effects.Truncate(look.file.get());
  int closed = look.file.Close();
  if (rc == 0) rc = closed;
  if (rc != 0) RaiseRuntimeError(rc, "truncating", source);
  ++deeds.tally.filesTruncated;
  deeds.tally.bytesFreed += look.size;
}

bool MoveByRename(FileSystem& fs, const std::string& source, const std::string& target) {
  if (fs.Rename(source, target) != 0) return false;
  if (int rc = fs.SyncDirectoryOf(target); rc != 0) RaiseRuntimeError(rc, "syncing the directory of", target);
  if (int rc = fs.SyncDirectoryOf(source); rc != 0) RaiseRuntimeError(rc, "syncing the directory of", source);
  return true;
}

void KeepFile(Progress& progress, std::string_view name, KeptFile reason) {
  progress.Notice(NoticeKind::kFileKept, KeptFileLine(reason, name));
}

std::string ListedFilePath(std::string_view downloadPath, std::string_view name) {
  return Cut(JoinPath(downloadPath, name), kSourcePathWidth);
}

}  // namespace vnt
