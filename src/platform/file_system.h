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

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Opens an existing regular file; access 0 read, 1 write, 2 read and write, plus
  /// kOpenNoLink. Denies others nothing; never waits on a pipe or device, and gives 5 for
  /// anything but a regular file. opened: what the open saw of the file, its identity and
  /// its size then (nullopt when that could not be told).
  virtual int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                             std::optional<FileIdentity>& opened) = 0;
  /// As OpenIdentified, for a caller that does not look at what it opened.
  int Open(const std::string& name, int access, DosHandle& handle) {
    std::optional<FileIdentity> opened;
    return OpenIdentified(name, access, handle, opened);
  }
  /// Creates a file that does not exist yet, never through a link: 5 when the name is taken.
  virtual int CreateNew(const std::string& name, DosHandle& handle) = 0;
  /// What a look at a name sees: the entry itself, a link as a link, its spellings
  /// counted; or the file the name stands for now, a link followed.
  enum class LookAt { kEntry, kFile };
  /// The kind and identity of what the name shows; 2 or 3 when it does not exist,
  /// kPathLeadsOut when the way to it leads out of its drive's directory.
  virtual int Stat(const std::string& name, LookAt at, FileIdentity& identity) = 0;
  /// The named entry itself.
  int Identify(const std::string& name, FileIdentity& identity) {
    return Stat(name, LookAt::kEntry, identity);
  }
  /// The file a name stands for now, a link followed.
  int IdentifyName(const std::string& name, FileIdentity& identity) {
    return Stat(name, LookAt::kFile, identity);
  }
  /// The identity of an open file.
  virtual int IdentifyHandle(DosHandle handle, FileIdentity& identity) = 0;
  /// Reads up to count bytes; got is 0 at the end of the file.
  virtual int Read(DosHandle handle, char* buffer, size_t count, size_t& got) = 0;
  /// Writes count bytes; a short write (full disk) returns 101 with written set.
  virtual int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) = 0;
  /// Moves the file pointer; origin 0 start, 1 current, 2 end.
  virtual int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) = 0;
  /// Cuts the file at its current position (DOS: a write of zero bytes).
  virtual int SetLengthHere(DosHandle handle) = 0;
  virtual int Close(DosHandle handle) = 0;
  virtual int GetFileTime(DosHandle handle, DosFileTime& stamp) = 0;
  /// Sets the stamp; hostNs wins over the packed words when it is not -1.
  virtual int SetFileTime(DosHandle handle, const DosFileTime& stamp) = 0;
  /// Gives the open file an owner and a group; 5 where the process may not.
  virtual int SetOwner(DosHandle handle, uint32_t owner, uint32_t group) = 0;
  /// Gives the open file permission bits (07777).
  virtual int SetMode(DosHandle handle, uint32_t mode) = 0;
  /// What a sync puts on stable storage: the open file's data, or everything written to
  /// the file system that holds it, in one step (the data of many files at once).
  enum class SyncScope { kFile, kFileSystem };
  virtual int Synchronize(DosHandle handle, SyncScope scope) = 0;
  /// Puts the file's data on stable storage.
  int Sync(DosHandle handle) { return Synchronize(handle, SyncScope::kFile); }
  /// Puts the file system that holds the open file on stable storage.
  int SyncFileSystemOf(DosHandle handle) { return Synchronize(handle, SyncScope::kFileSystem); }
  /// Copies up to count bytes from the current positions of in to out with the
  /// kernel's help; 1 (invalid function) when the platform cannot, so callers fall back.
  virtual int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) = 0;

  virtual int Delete(const std::string& name) = 0;
  /// How the file `from` takes the name `to`: a DOS rename, which fails with 5 when `to`
  /// exists; a replacement, in one step, of what stands at `to`, the file then having the
  /// owner and permission bits that `to` had; or a second name, `to` not existing.
  enum class Naming { kRename, kReplace, kLink };
  virtual int GiveName(const std::string& from, const std::string& to, Naming how) = 0;
  int Rename(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kRename);
  }
  int Replace(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kReplace);
  }
  int Link(const std::string& from, const std::string& to) {
    return GiveName(from, to, Naming::kLink);
  }
  /// Puts the directory that holds `name` on stable storage (its entries).
  virtual int SyncDirectoryOf(const std::string& name) = 0;

  /// Directory search: names (upper-cased, as DOS shows them) of the entries that
  /// match the pattern's last component ("*" and "?", DOS rules) and the attribute
  /// mask. 2 or 18 when nothing matches, 3 when the directory is missing.
  virtual int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) = 0;

  /// 0 when a file could be created beside `name` now: the directory that would hold it
  /// is there and the process may write in it (its effective ids, permission bits, ACLs
  /// and a read-only mount counted). Nothing is created or changed, no time stamp moves.
  /// 3 when the directory is not there, 5 when it may not, 150 when it is read-only.
  virtual int MayCreateBeside(const std::string& name) = 0;

  /// 0 when no other process holds a lock on the file (fcntl, OFD or flock, shared or
  /// exclusive), 33 (lock violation) when one does, or the code of a failed open. Asked
  /// through the program's own handle on the file when it has one, so that the file
  /// asked is the one it reads; by the name when handle is kNoHandle.
  virtual int LockedByOthers(const std::string& name, DosHandle handle) = 0;
  /// Makes a file that no directory holds, for reading and writing; it is gone once its
  /// last handle is closed.
  virtual int CreateUnnamed(DosHandle& handle) = 0;
  /// A second handle on a file made by CreateUnnamed, for reading and writing, with a
  /// position of its own.
  virtual int ReopenUnnamed(DosHandle file, DosHandle& handle) = 0;
  /// Takes the lock that keeps a second run off the board this file belongs to; it is
  /// held until the process ends. 0, 33 when another process holds it, or an open's code.
  virtual int HoldRunLock(const std::string& name) = 0;
};

}  // namespace vnt
