/*
 * Lays a picture of changed names over a real file system, inner_, so that later calls see changes
 * the disk never got. The map changed_ holds that picture by folded name: a name with an entry is
 * answered from it, a name without one from inner_. An open that may write, or that meets a
 * changed name, yields a stand, a handle numbered from kFirstStand with its own position and its
 * own copy of the name's state. Changes made through a stand are copied back to changed_ by
 * Record, where the next open, search or identity question finds them. Names that the allowed_
 * callback accepts bypass the picture and go to inner_.
 */
#include "actions/test_run_file_system.h"

#include "util/general.h"

#include <algorithm>
#include <cerrno>

#include "platform/host_file_system.h"
#include "fileio/run_error.h"
#include "platform/dos_codes.h"

namespace vnt {

namespace {

// Below the printer's handles and far above any descriptor number.
constexpr DosHandle kFirstStand = 0x20000000;
// StandOf takes only handles from kFirstStand to this one for stands; every other handle value
// goes to inner_.
constexpr DosHandle kLastStand = 0x3FFFFFFF;
constexpr int kAllAttributes = 63;
// Rewritten listings are kept up to this many bytes in all; beyond it they read empty.
constexpr size_t kKeptBytesLimit = size_t{32} << 20;

std::string Fold(std::string_view name) { return FoldDosName(name); }

// The index where the last component begins, 0 when there is no separator. "C:\DL1\GAME.ZIP" gives
// 7, "C:GAME.ZIP" gives 2, since a drive colon ends the directory part too.
size_t NameStart(std::string_view name) {
  const size_t split = name.find_last_of("\\/:");
  return split == std::string_view::npos ? 0 : split + 1;
}

std::string Shown(std::string_view name) { return Fold(name.substr(NameStart(name))); }

bool HasWildcards(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

TestRunFileSystem::TestRunFileSystem(FileSystem& inner) : inner_(inner) {}

// A deleted name needs an entry of its own: merely erasing it from changed_ would let the disk
// file show through again.
TestRunFileSystem::NameState TestRunFileSystem::GoneState(std::string_view name) {
  NameState state;
  state.gone = true;
  state.shown = Shown(name);
  return state;
}

// Null means that the handle belongs to inner_, so callers pass it on. A closed stand is still
// returned, and callers must test open themselves. The pointer goes into stands_ and does not
// outlive a NewStand call that grows the vector.
TestRunFileSystem::Stand* TestRunFileSystem::StandOf(DosHandle handle) {
  if (handle < kFirstStand || handle > kLastStand) return nullptr;
  const size_t index = static_cast<size_t>(handle - kFirstStand);
  return index < stands_.size() ? &stands_[index] : nullptr;
}

DosHandle TestRunFileSystem::NewStand(Stand stand) {
  // Handles are given again once closed, as descriptors are, so that a run that moves
  // many files keeps few stands.
  if (!freeStands_.empty()) {
    // The slot closed last is used first. Its old handle value becomes valid again, now for the
    // new stand.
    const size_t index = freeStands_.back();
    freeStands_.pop_back();
    stands_[index] = std::move(stand);
    return kFirstStand + static_cast<DosHandle>(index);
  }
  stands_.push_back(std::move(stand));
  return kFirstStand + static_cast<DosHandle>(stands_.size() - 1);
}

// Gives the state of a name without changing the picture: a disk file's state is built afresh on
// each call and enters changed_ only when a caller puts it there. A deleted name gives
// kFileNotFound even though the disk still has the file.
int TestRunFileSystem::StateOf(const std::string& name, NameState& state, int noLink) {
  if (const auto it = changed_.find(Fold(name)); it != changed_.end()) {
    state = it->second;
    return state.gone ? kFileNotFound : 0;
  }
  DosHandle handle = kNoHandle;
  if (const int rc = inner_.Open(name, noLink, handle); rc != 0) return rc;
  int64_t size = 0;
  // Seeking to offset 0 from the end (origin 2) yields the file's size as the position.
  inner_.Seek(handle, 0, 2, size);
  inner_.Close(handle);
  state = NameState{};
  state.shown = Shown(name);
  state.realName = name;
  state.size = size;
  return 0;
}

void TestRunFileSystem::Record(Stand& stand) {
  // A name deleted while its handle was open keeps nothing of what is written after.
  const auto it = changed_.find(stand.key);
  // Without this test, a write through a handle still open on a deleted name would bring the name
  // back into the picture.
  if (it != changed_.end() && it->second.gone) return;
  changed_[stand.key] = stand.state;
}

// Bytes go in at the stand's position, so this must run before Write moves it. A null buffer marks
// a state whose bytes are not kept, as with a file that stands for one on the disk.
void TestRunFileSystem::Keep(Stand& stand, const char* buffer, size_t count) {
  std::string* bytes = stand.state.bytes.get();
  if (bytes == nullptr) return;
  const size_t at = static_cast<size_t>(stand.position);
  // Going over the limit drops this stand's whole buffer, not just the new bytes; the Record call
  // that follows in Write then carries the null pointer into changed_. The total grows with every
  // kept write, so bytes written twice at the same place count twice.
  if (keptBytes_ + count > kKeptBytesLimit) {
    stand.state.bytes.reset();
    return;
  }
  keptBytes_ += count;
  // A write beyond the end fills the gap with zero bytes: 10 bytes kept, then 5 written at
  // position 20, gives 25 bytes with 10 to 19 zero.
  if (bytes->size() < at + count) bytes->resize(at + count, '\0');
  std::copy_n(buffer, count, bytes->data() + at);
}

int TestRunFileSystem::Passed(int rc, DosHandle handle) {
  if (rc == 0) allowedHandles_.insert(handle);
  return rc;
}

int TestRunFileSystem::Open(const std::string& name, int access, DosHandle& handle) {
  if (Allowed(name)) return Passed(inner_.Open(name, access, handle), handle);
  const auto it = changed_.find(Fold(name));
  // Reading an unchanged name needs no stand. Its handle comes straight from inner_ and is not put
  // in allowedHandles_, so a later SetFileTime, SetOwner or SetMode on it is refused.
  if (it == changed_.end() && (access & ~kOpenNoLink) == 0) {
    return inner_.Open(name, access, handle);
  }
  // A link refused by a real run's open is refused here too.
  const int noLink = access & kOpenNoLink;
  Stand stand;
  stand.key = Fold(name);
  // The stand is filled completely before NewStand takes it, so a failing return leaves no slot in
  // use.
  if (const int rc = StateOf(name, stand.state, noLink); rc != 0) return rc;
  // The disk file is only ever opened for reading; what is written stays in the picture.
  if (!stand.state.realName.empty()) {
    // realName can differ from name: after a rename in the picture, the bytes still lie under the
    // old name on the disk.
    if (const int rc = inner_.Open(stand.state.realName, noLink, stand.real); rc != 0) return rc;
  }
  handle = NewStand(std::move(stand));
  return 0;
}

int TestRunFileSystem::Create(const std::string& name, DosHandle& handle) {
  if (Allowed(name)) return Passed(inner_.Create(name, handle), handle);
  // A creation fails where the directory is missing, in a test run as in a real one.
  const size_t start = NameStart(name);
  if (start > 0) {
    std::vector<std::string> names;
    // Only the return code matters here; the names found are thrown away. An empty directory gives
    // another code than kPathNotFound and lets the creation go on.
    if (inner_.Find(name.substr(0, start) + "*.*", kAllAttributes, names) == kPathNotFound) {
      return kPathNotFound;
    }
  }
  // The creation counts as the refused change, and written is set below so that Write does not
  // count this handle again.
  ++refused_;
  Stand stand;
  stand.key = Fold(name);
  stand.state.shown = Shown(name);
  stand.state.bytes = std::make_shared<std::string>();
  stand.written = true;
  // The empty file enters the picture at once, before any write, and replaces whatever entry the
  // name had, a deletion included. The stand and the entry share one bytes buffer through the
  // shared_ptr. This must come before the stand is moved from.
  changed_[stand.key] = stand.state;
  handle = NewStand(std::move(stand));
  return 0;
}

int TestRunFileSystem::CreateNew(const std::string& name, DosHandle& handle) {
  if (Allowed(name)) return Passed(inner_.CreateNew(name, handle), handle);
  // A name that stands, in the run's picture or on the disk, is taken, as in a real run.
  FileIdentity taken;
  // Identify gives kFileNotFound for a name deleted in the picture, so such a name can be created
  // anew while its file is still on the disk.
  if (Identify(name, taken) == 0) return kAccessDenied;
  return Create(name, handle);
}

int TestRunFileSystem::Read(DosHandle handle, char* buffer, size_t count, size_t& got) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.Read(handle, buffer, count, got);
  got = 0;
  if (!stand->open) return kBadHandle;
  // The size in the picture sets the end of the file, not the disk's. A disk file of 100 bytes cut
  // to 40 in the picture and read from position 30 gives at most 10 bytes; cut to 0, it gives
  // none.
  const int64_t left = stand->state.size - stand->position;
  if (left <= 0) return 0;
  if (const std::string* bytes = stand->state.bytes.get(); bytes != nullptr) {
    const size_t at = static_cast<size_t>(stand->position);
    got = at < bytes->size() ? std::min({count, static_cast<size_t>(left), bytes->size() - at}) : 0;
    std::copy_n(bytes->data() + at, got, buffer);
    stand->position += static_cast<int64_t>(got);
    return 0;
  }
  // Neither kept bytes nor a disk file: the read succeeds with got at 0, as at the end of a file.
  if (stand->real == kNoHandle) return 0;
  int64_t at = 0;
  // The stand keeps its own position, which writes and seeks move without touching the disk
  // handle, so that handle is set to it before each read.
  if (const int rc = inner_.Seek(stand->real, stand->position, 0, at); rc != 0) return rc;
  const int rc = inner_.Read(stand->real, buffer, std::min(count, static_cast<size_t>(left)), got);
  stand->position += static_cast<int64_t>(got);
  return rc;
}

int TestRunFileSystem::Write(DosHandle handle, const char* buffer, size_t count,
                             size_t& written) {
  Stand* stand = StandOf(handle);
  // Other handles are open for reading or on a name that may change: the disk answers.
  if (stand == nullptr) return inner_.Write(handle, buffer, count, written);
  written = 0;
  if (!stand->open) return kBadHandle;
  // The written flag makes a series of writes through one handle count as one refused change.
  if (!stand->written) ++refused_;
  stand->written = true;
  Keep(*stand, buffer, count);
  stand->position += static_cast<int64_t>(count);
  // Overwriting does not shrink a file: with size 120, 50 bytes written at 0 leave 120, while 50
  // written at 100 make it 150.
  stand->state.size = std::max(stand->state.size, stand->position);
  written = count;
  // Last, so that the entry in changed_ gets the new size and, if Keep dropped the buffer, the
  // null pointer as well.
  Record(*stand);
  return 0;
}

int TestRunFileSystem::Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.Seek(handle, offset, origin, position);
  if (!stand->open) return kBadHandle;
  const int64_t base = origin == 0 ? 0 : origin == 1 ? stand->position : stand->state.size;
  // Tested before anything is stored, so a refused seek leaves both the stand and the caller's
  // position as they were. Moving past the end is allowed and does not change the size.
  if (origin < 0 || origin > 2 || base + offset < 0) return DosCodeFromErrno(EINVAL);
  stand->position = position = base + offset;
  return 0;
}

int TestRunFileSystem::SetLengthHere(DosHandle handle) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.SetLengthHere(handle);
  if (!stand->open) return kBadHandle;
  ++refused_;
  // The file ends where the position stands, so a caller seeks first: at position 0 the file
  // becomes empty. A position past the end makes it longer.
  stand->state.size = stand->position;
  if (std::string* bytes = stand->state.bytes.get(); bytes != nullptr && bytes->size() > static_cast<size_t>(stand->position)) {
    bytes->resize(static_cast<size_t>(stand->position));
  }
  Record(*stand);
  return 0;
}

int TestRunFileSystem::Close(DosHandle handle) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) {
    // The note goes with the handle; otherwise a later open that got the same number would count
    // as one on a name that may change.
    allowedHandles_.erase(handle);
    return inner_.Close(handle);
  }
  if (!stand->open) return kBadHandle;
  // The stand owns its disk handle, and this is where it is given back.
  if (stand->real != kNoHandle) inner_.Close(stand->real);
  *stand = Stand{};
  // Stand{} starts out open, so the flag must be cleared after the reset. It makes a second Close
  // return kBadHandle instead of putting the slot on the free list twice.
  stand->open = false;
  freeStands_.push_back(static_cast<size_t>(handle - kFirstStand));
  return 0;
}

int TestRunFileSystem::GetFileTime(DosHandle handle, DosFileTime& stamp) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.GetFileTime(handle, stamp);
  if (!stand->open) return kBadHandle;
  // A date set in the run wins over the disk's. A file the run created has no disk handle, and
  // until a date is set it gives the default stamp.
  if (stand->state.stamped || stand->real == kNoHandle) {
    stamp = stand->state.stamp;
    return 0;
  }
  return inner_.GetFileTime(stand->real, stamp);
}

int TestRunFileSystem::SetFileTime(DosHandle handle, const DosFileTime& stamp) {
  if (allowedHandles_.count(handle) != 0) return inner_.SetFileTime(handle, stamp);
  ++refused_;
  Stand* stand = StandOf(handle);
  // A file opened for reading could have its date set on the disk: refused as well.
  if (stand == nullptr) return 0;
  if (!stand->open) return kBadHandle;
  stand->state.stamp = stamp;
  stand->state.stamped = true;
  Record(*stand);
  return 0;
}

// An owner or rights given to a file: a change like any other, refused.
int TestRunFileSystem::SetOwner(DosHandle handle, uint32_t owner, uint32_t group) {
  if (allowedHandles_.count(handle) != 0) return inner_.SetOwner(handle, owner, group);
  ++refused_;
  Stand* stand = StandOf(handle);
  // Success is all the caller learns: the owner is not kept in the picture. Only a closed stand is
  // an error.
  return stand == nullptr || stand->open ? 0 : kBadHandle;
}

int TestRunFileSystem::SetMode(DosHandle handle, uint32_t mode) {
  if (allowedHandles_.count(handle) != 0) return inner_.SetMode(handle, mode);
  ++refused_;
  Stand* stand = StandOf(handle);
  return stand == nullptr || stand->open ? 0 : kBadHandle;
}

int TestRunFileSystem::SyncFileSystemOf(DosHandle handle) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.SyncFileSystemOf(handle);
  // A stand has written nothing to the disk, so there is nothing to flush.
  return stand->open ? 0 : kBadHandle;
}

int TestRunFileSystem::Sync(DosHandle handle) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.Sync(handle);
  return stand->open ? 0 : kBadHandle;
}

int TestRunFileSystem::Delete(const std::string& name) {
  if (Allowed(name)) return inner_.Delete(name);
  NameState state;
  // A missing name, or one already deleted in the picture, returns its error here and is not
  // counted as a refused change.
  if (const int rc = StateOf(name, state); rc != 0) return rc;
  ++refused_;
  changed_[Fold(name)] = GoneState(name);
  return 0;
}

// Copies the whole state of one name to another, realName included, so the new name goes on
// reading the old name's disk file. A 21-byte C:\DL1\GAME.ZIP linked to C:\OFFLINE\GAME.ZIP gives
// an entry for the second name with size 21 and the first as realName. Kept bytes are shared
// between the two, not duplicated.
int TestRunFileSystem::GiveName(const std::string& from, const std::string& to, bool replace,
                                bool keepFrom) {
  NameState state;
  if (const int rc = StateOf(from, state); rc != 0) return rc;
  // Names that differ only in case are one key. Going on would, for a rename, store the state and
  // then mark the same entry deleted.
  if (Fold(from) == Fold(to)) return replace ? 0 : kAccessDenied;
  NameState existing;
  if (!replace && StateOf(to, existing) == 0) return kAccessDenied;
  ++refused_;
  state.shown = Shown(to);
  changed_[Fold(to)] = state;
  if (!keepFrom) changed_[Fold(from)] = GoneState(from);
  return 0;
}

int TestRunFileSystem::Rename(const std::string& from, const std::string& to) {
  // Both names must be allowed to reach the disk; if just one is, the rename happens in the
  // picture.
  if (Allowed(from) && Allowed(to)) return inner_.Rename(from, to);
  return GiveName(from, to, /*replace=*/false, /*keepFrom=*/false);
}

int TestRunFileSystem::Replace(const std::string& from, const std::string& to) {
  if (Allowed(from) && Allowed(to)) return inner_.Replace(from, to);
  return GiveName(from, to, /*replace=*/true, /*keepFrom=*/false);
}

int TestRunFileSystem::Link(const std::string& from, const std::string& to) {
  if (Allowed(from) && Allowed(to)) return inner_.Link(from, to);
  return GiveName(from, to, /*replace=*/false, /*keepFrom=*/true);
}

int TestRunFileSystem::SyncDirectoryOf(const std::string& name) {
  // Putting a directory's entries on stable storage changes none of them.
  return inner_.SyncDirectoryOf(name);
}

int TestRunFileSystem::Find(const std::string& pattern, int attributes,
                            std::vector<std::string>& names) {
  const int rc = inner_.Find(pattern, attributes, names);
  // With no changes the disk's answer stands. A missing directory ends the search too, even if the
  // picture has names there.
  if (changed_.empty() || rc == kPathNotFound) return rc;
  const size_t start = NameStart(pattern);
  const std::string directory = Fold(pattern.substr(0, start));
  const std::string mask = pattern.substr(start);
  // Files deleted in the picture are still on the disk, so inner_ lists them and they are taken
  // out here.
  std::erase_if(names, [&](const std::string& name) {
    const auto it = changed_.find(directory + name);
    return it != changed_.end() && it->second.gone;
  });
  auto add = [&](const NameState& state) {
    // A changed file that is also on the disk is already in the list and must not appear twice.
    if (state.gone || std::find(names.begin(), names.end(), state.shown) != names.end()) return;
    names.push_back(state.shown);
  };
  if (!HasWildcards(mask)) {
    if (const auto it = changed_.find(Fold(pattern)); it != changed_.end()) add(it->second);
  } else {
    // The map is sorted by key, so all names with this directory prefix lie together, starting at
    // lower_bound.
    for (auto it = changed_.lower_bound(directory);
         it != changed_.end() && it->first.compare(0, directory.size(), directory) == 0; ++it) {
      const std::string_view rest = std::string_view(it->first).substr(directory.size());
      if (rest.find('\\') == std::string_view::npos && DosWildcardMatch(mask, rest)) {
        add(it->second);
      }
    }
    std::sort(names.begin(), names.end());
  }
  // Names from the picture make the search succeed even where the disk found none. If nothing is
  // left though the disk did find files, all of them were deleted in the picture, and the code for
  // an empty result is made up below.
  if (!names.empty()) return 0;
  if (rc != 0) return rc;
  return HasWildcards(mask) ? kNoMoreFiles : kFileNotFound;
}

int TestRunFileSystem::IdentityOf(const std::string& key, const NameState& state,
                                  FileIdentity& identity) {
  if (state.realName.empty()) {
    // Written by the run alone: no disk file stands for it.
    identity = FileIdentity{FileKind::kRegular, 0, std::hash<std::string>{}(key), state.size};
    return 0;
  }
  // A renamed or copied name has the identity of the disk file behind it, apart from the size,
  // which follows the picture.
  if (const int rc = inner_.IdentifyName(state.realName, identity); rc != 0) return rc;
  identity.size = state.size;
  return 0;
}

// The member pointer chooses which question inner_ is asked about an unchanged name; for a changed
// one, both callers get the same answer.
int TestRunFileSystem::IdentifyInPicture(const std::string& name, FileIdentity& identity,
                                         OnDisk onDisk) {
  const auto it = changed_.find(Fold(name));
  if (it == changed_.end()) return (inner_.*onDisk)(name, identity);
  if (it->second.gone) return kFileNotFound;
  return IdentityOf(it->first, it->second, identity);
}

int TestRunFileSystem::IdentifyName(const std::string& name, FileIdentity& identity) {
  return IdentifyInPicture(name, identity, &FileSystem::IdentifyName);
}

int TestRunFileSystem::Identify(const std::string& name, FileIdentity& identity) {
  return IdentifyInPicture(name, identity, &FileSystem::Identify);
}

int TestRunFileSystem::IdentifyHandle(DosHandle handle, FileIdentity& identity) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.IdentifyHandle(handle, identity);
  if (!stand->open) return kBadHandle;
  return IdentityOf(stand->key, stand->state, identity);
}

int TestRunFileSystem::HandleLockedByOthers(DosHandle handle) {
  Stand* stand = StandOf(handle);
  if (stand == nullptr) return inner_.HandleLockedByOthers(handle);
  if (!stand->open) return kBadHandle;
  // A name the run changed in its picture: the disk file behind it, when there is one.
  return stand->state.realName.empty() ? 0 : inner_.LockedByOthers(stand->state.realName);
}

int TestRunFileSystem::LockedByOthers(const std::string& name) {
  const auto it = changed_.find(Fold(name));
  if (it == changed_.end()) return inner_.LockedByOthers(name);
  if (it->second.gone) return kFileNotFound;
  // A file the run created has no disk file that another could lock, hence 0.
  return it->second.realName.empty() ? 0 : inner_.LockedByOthers(it->second.realName);
}

int TestRunFileSystem::HoldRunLock(const std::string& name) { return inner_.HoldRunLock(name); }

// Reads the source's identity through an open handle, then makes the target by linking it to the
// source, which moves no bytes. Any failure of the link is reported as kTaken: a second copy to
// the same target finds the name in the picture, gets kAccessDenied from Link and ends there.
CopyOutcome TestRunEffects::Copy(const std::string& source, const std::string& target,
                                 FileIdentity& read) {
  // The source is opened as for a real copy, and read is what that open saw.
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  int rc = fs_.OpenIdentified(source, 0 | kOpenNoLink, handle, opened);
  if (rc != 0) RaiseRuntimeError(rc);
  if (opened) {
    read = *opened;
  } else {
    // OpenIdentified may leave opened empty, in which case the handle itself is asked. The error
    // from this call is raised only after Close, so that the handle is not left open.
    rc = fs_.IdentifyHandle(handle, read);
  }
  fs_.Close(handle);
  if (rc != 0) RaiseRuntimeError(rc);
  // The copy reads as its source does, under a name no file has.
  return fs_.Link(source, target) == 0 ? CopyOutcome::kNamed : CopyOutcome::kTaken;
}

}  // namespace vnt
