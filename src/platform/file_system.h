#pragma once
// DOS file services as the program needs them. Names are DOS names ("C:\PCB\DIR1");
// the real implementation resolves them to host paths, a fake keeps files in memory.
// Every call returns 0 or a DOS error code (2 file not found, 3 path not found,
// 5 access denied, 101 disk full on writes, ...).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_codes.h"

namespace vnt {

using DosHandle = int;  ///< -1 stands for no handle
constexpr DosHandle kNoHandle = -1;

/// A file's date and time: DOS packed words, plus the host stamp when known, so
/// that a copy can keep the full precision of its source.
struct DosFileTime {
  uint16_t time = 0;  ///< hours bits 11-15, minutes bits 5-10, seconds/2 bits 0-4
  uint16_t date = 0;  ///< year-1980 bits 9-15, month bits 5-8, day bits 0-4
  int64_t hostNs = -1;  ///< nanoseconds since the epoch; -1 when unknown
};

/// Attribute bits of a directory search.
enum DosAttr : int {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
  kAttrVolume = 8,
  kAttrDirectory = 16,
  kAttrArchive = 32,
};

/// What a directory entry is, as the entry itself says (a link is not followed).
enum class FileKind { kRegular, kDirectory, kLink, kOther };

/// The kind of an entry and the file it is: two names with equal device and inode
/// are one file, however they are spelled.
struct FileIdentity {
  FileKind kind = FileKind::kRegular;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;  ///< bytes, for a regular file
  uint64_t links = 1;       ///< names the file has (hard links)
  int64_t modifiedNs = 0;   ///< time of the last write, nanoseconds since the epoch
  uint32_t mode = 0;        ///< permission bits (07777)
  uint32_t owner = 0;       ///< user id
  uint32_t group = 0;       ///< group id
  /// Names in its directory that differ from its own only in letter case, its own
  /// included: more than one makes a DOS name ambiguous. Counted by Identify.
  uint32_t spellings = 1;
  bool operator==(const FileIdentity&) const = default;
  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

/// With an access mode of Open: refuse a symbolic link in the last place of the name.
constexpr int kOpenNoLink = 0x100;
/// With a writing access mode of Open: every write goes to the end of the file as it
/// stands then, whoever else appends to it.
constexpr int kOpenAppend = 0x200;

/// What a change of an open file's attributes sets: its time of last write, its owner
/// and group, its permission bits; what is not given stays.
struct FileChange {
  std::optional<DosFileTime> time;  ///< hostNs wins over the packed words when it is not -1
  struct Owner {
    uint32_t owner = 0, group = 0;
  };
  std::optional<Owner> owner;       ///< 5 where the process may not give it
  std::optional<uint32_t> mode;     ///< permission bits (07777)
};

/// The file services of the program. An implementation gives the primitives, the pure
/// virtual calls; every other call is said in terms of them.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // ---- Primitives on names ----

  /// Opens an existing regular file; access 0 read, 1 write, 2 read and write, plus
  /// kOpenNoLink and kOpenAppend. Denies others nothing; never waits on a pipe or device,
  /// and gives 5 for anything but a regular file. opened: what the open saw of the file,
  /// its identity and its size then (nullopt when that could not be told).
  virtual int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                             std::optional<FileIdentity>& opened) = 0;
  /// A new file for reading and writing: under a name that does not exist yet, never
  /// through a link (5 when the name is taken); or one that no directory holds, gone once
  /// its last handle is closed (the name is not used).
  enum class Creation { kNew, kUnnamed };
  virtual int Create(const std::string& name, Creation how, DosHandle& handle) = 0;
  /// What a look at a name sees: the entry itself, a link as a link, its spellings
  /// counted; the file the name stands for now, a link followed; or the directory that
  /// would hold a file created under the name, 0 only when the process may create one
  /// there now (its effective ids, permission bits, ACLs and a read-only mount counted;
  /// 3 when the directory is not there, 5 when it may not, 150 when it is read-only); or
  /// the file system that holds the named directory: its device, and as size the bytes
  /// free to the process on it (what its unprivileged users may still fill; 3 when the
  /// directory is not there).
  enum class LookAt { kEntry, kFile, kCreation, kFileSystem };
  /// The kind and identity of what the name shows (nothing for kCreation); 2 or 3 when it
  /// does not exist, kPathLeadsOut when the way to it leads out of its drive's directory.
  virtual int Stat(const std::string& name, LookAt at, FileIdentity& identity) = 0;
  /// How the file `from` takes the name `to`: a DOS rename, which fails with 5 when `to`
  /// exists; a replacement, in one step, of what stands at `to`, the file then having the
  /// owner and permission bits that `to` had; or a second name, `to` not existing.
  enum class Naming { kRename, kReplace, kLink };
  virtual int GiveName(const std::string& from, const std::string& to, Naming how) = 0;
  virtual int Delete(const std::string& name) = 0;
  /// Directory search: names (upper-cased, as DOS shows them) of the entries that
  /// match the pattern's last component ("*" and "?", DOS rules) and the attribute
  /// mask. 2 or 18 when nothing matches, 3 when the directory is missing.
  virtual int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) = 0;
  /// A look at the locks on a file, asked through the program's own handle on it when it
  /// has one (so that the file asked is the one it reads), by the name when handle is
  /// kNoHandle: 0 when no other process holds one (fcntl, OFD or flock, shared or
  /// exclusive), 33 when one does. Or the lock that keeps a second run off the board the
  /// named file belongs to, taken and held until the process ends: 0, or 33 when another
  /// process holds it. Either way, or the code of a failed open.
  enum class LockUse { kAskOthers, kHoldForRun };
  virtual int Lock(const std::string& name, DosHandle handle, LockUse use) = 0;
  /// Puts on stable storage the open file's data; everything written to the file system
  /// that holds it, in one step (the data of many files at once); or the directory that
  /// holds the named file (its entries; handle is not used).
  enum class SyncScope { kFile, kFileSystem, kDirectoryOf };
  virtual int Synchronize(const std::string& name, DosHandle handle, SyncScope scope) = 0;

  // ---- Primitives on open files ----

  /// A second handle on a file made by Create(kUnnamed), for reading and writing, with a
  /// position of its own.
  virtual int ReopenUnnamed(DosHandle file, DosHandle& handle) = 0;
  /// Reads up to count bytes; got is 0 at the end of the file.
  virtual int Read(DosHandle handle, char* buffer, size_t count, size_t& got) = 0;
  /// Writes count bytes; a short write (full disk) returns 101 with written set.
  virtual int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) = 0;
  /// Moves the file pointer; origin 0 start, 1 current, 2 end.
  virtual int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) = 0;
  virtual int Close(DosHandle handle) = 0;
  /// The identity of an open file, and with stamp its time of last write as DOS shows it.
  virtual int StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) = 0;
  /// Cuts the file at its current position (DOS: a write of zero bytes).
  virtual int SetLengthHere(DosHandle handle) = 0;
  /// Sets what the change gives of the open file's attributes.
  virtual int Change(DosHandle handle, const FileChange& change) = 0;
  /// Copies up to count bytes from the current positions of in to out with the
  /// kernel's help; 1 (invalid function) when the platform cannot, so callers fall back.
  virtual int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) = 0;

  // ---- Composites ----

  /// As OpenIdentified, for a caller that does not look at what it opened.
  int Open(const std::string& name, int access, DosHandle& handle) {
    std::optional<FileIdentity> opened;
    return OpenIdentified(name, access, handle, opened);
  }
  /// Creates a file that does not exist yet, never through a link: 5 when the name is taken.
  int CreateNew(const std::string& name, DosHandle& handle) {
    return Create(name, Creation::kNew, handle);
  }
  /// Makes a file that no directory holds, for reading and writing; it is gone once its
  /// last handle is closed.
  int CreateUnnamed(DosHandle& handle) { return Create(std::string(), Creation::kUnnamed, handle); }
  /// The named entry itself.
  int Identify(const std::string& name, FileIdentity& identity) {
    return Stat(name, LookAt::kEntry, identity);
  }
  /// The file a name stands for now, a link followed.
  int IdentifyName(const std::string& name, FileIdentity& identity) {
    return Stat(name, LookAt::kFile, identity);
  }
  /// 0 when a file could be created beside `name` now (see LookAt::kCreation). Nothing
  /// is created or changed, no time stamp moves.
  int MayCreateBeside(const std::string& name) {
    FileIdentity directory;
    return Stat(name, LookAt::kCreation, directory);
  }
  /// The bytes free to the process on the file system that holds the directory, and that
  /// file system's device (see LookAt::kFileSystem).
  int FreeSpace(const std::string& directory, int64_t& bytes, uint64_t& device) {
    FileIdentity fileSystem;
    const int code = Stat(directory, LookAt::kFileSystem, fileSystem);
    bytes = code == 0 ? fileSystem.size : 0;
    device = code == 0 ? fileSystem.device : 0;
    return code;
  }
  /// The identity of an open file.
  int IdentifyHandle(DosHandle handle, FileIdentity& identity) {
    return StatHandle(handle, identity, nullptr);
  }
  int GetFileTime(DosHandle handle, DosFileTime& stamp) {
    FileIdentity identity;
    return StatHandle(handle, identity, &stamp);
  }
  /// Sets the stamp; hostNs wins over the packed words when it is not -1.
  int SetFileTime(DosHandle handle, const DosFileTime& stamp) {
    FileChange change;
    change.time = stamp;
    return Change(handle, change);
  }
  /// Gives the open file an owner and a group; 5 where the process may not.
  int SetOwner(DosHandle handle, uint32_t owner, uint32_t group) {
    FileChange change;
    change.owner = FileChange::Owner{owner, group};
    return Change(handle, change);
  }
  /// Gives the open file permission bits (07777).
  int SetMode(DosHandle handle, uint32_t mode) {
    FileChange change;
    change.mode = mode;
    return Change(handle, change);
  }
  /// Puts the file's data on stable storage.
  int Sync(DosHandle handle) { return Synchronize(std::string(), handle, SyncScope::kFile); }
  /// Puts the file system that holds the open file on stable storage.
  int SyncFileSystemOf(DosHandle handle) {
    return Synchronize(std::string(), handle, SyncScope::kFileSystem);
  }
  /// Puts the directory that holds `name` on stable storage (its entries).
  int SyncDirectoryOf(const std::string& name) {
    return Synchronize(name, kNoHandle, SyncScope::kDirectoryOf);
  }
  int Rename(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kRename);
  }
  int Replace(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kReplace);
  }
  int Link(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kLink);
  }
  /// 0 when no other process holds a lock on the file, 33 when one does (see Lock).
  int LockedByOthers(const std::string& name, DosHandle handle) {
    return Lock(name, handle, LockUse::kAskOthers);
  }
  /// Takes the lock that keeps a second run off the board this file belongs to (see Lock).
  int HoldRunLock(const std::string& name) { return Lock(name, kNoHandle, LockUse::kHoldForRun); }
};

}  // namespace vnt
