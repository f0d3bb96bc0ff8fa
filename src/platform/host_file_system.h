#pragma once
// The DOS file services over POSIX: names through the path resolver, handles are
// file descriptors, errno becomes a DOS error code.

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_resolver.h"

namespace vnt {

/// DOS wildcard match of one name component ("*.*" also matches a name without a dot;
/// "?" also matches the end of the name or extension). Letter case is ignored.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(EnvLookup env = ProcessEnvironment());
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  // Calls on names: each one resolved beneath its drive, then made on the name in the
  // directory handle the resolution found.
  int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                     std::optional<FileIdentity>& opened) override;
  int Create(const std::string& name, Creation how, DosHandle& handle) override;
  int Stat(const std::string& name, LookAt at, FileIdentity& identity) override;
  int GiveName(const std::string& from, const std::string& to, Naming how) override;
  int Delete(const std::string& name) override;
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int Lock(const std::string& name, DosHandle handle, LockUse use) override;
  int Synchronize(const std::string& name, DosHandle handle, SyncScope scope) override;
  // Calls on descriptors.
  int ReopenUnnamed(DosHandle file, DosHandle& handle) override;
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override;
  int Close(DosHandle handle) override;
  int StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) override;
  int SetLengthHere(DosHandle handle) override;
  int Change(DosHandle handle, const FileChange& change) override;
  int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) override;

  /// The host path a DOS name leads to as far as it is there, the rest as spelled
  /// ("C:\NOPE\X.ZIP" under VNT_DRIVE_C=/srv/c: "/srv/c/NOPE/X.ZIP"); empty for a
  /// name on a drive that is not mapped. For messages only.
  std::string ShownPath(const std::string& name);
  /// Called once for each drive letter that a name needs but no VNT_DRIVE_X maps.
  void OnUnmappedDrive(std::function<void(char drive)> notice) { drives_.OnUnmappedDrive(std::move(notice)); }

 private:
  // The kinds of the primitives that are calls of their own.
  int CreateNamed(const std::string& name, DosHandle& handle);
  int MayCreateIn(const std::string& name);
  int FileSystemOf(const std::string& directory, FileIdentity& identity);
  int SyncDirectoryHolding(const std::string& name);
  int HoldLock(const std::string& name);
  int LockedElsewhere(const std::string& name, DosHandle handle);
  int SetWriteTime(DosHandle handle, const DosFileTime& stamp);
  // The three ways of giving a file a name.
  int RenameFile(const std::string& from, const std::string& to);
  int ReplaceFile(const std::string& from, const std::string& to);
  int LinkFile(const std::string& from, const std::string& to);
  // A name found for a call on it: a name that leads out of its drive is "path not
  // found" like any other; only the looks (Identify, IdentifyName) tell it apart.
  int Look(const std::string& name, FoundName& found, int flags = 0);
  // The file a name stands for, opened to look at its locks (a link is followed only
  // beneath its drive, the open itself follows none).
  int OpenToLook(const std::string& name, int& fd);

  DriveMap drives_;
  DirectoryMemo memo_;  // what the walks remember, for the next ones
  int runLock_ = -1;  // the open file that holds the run's lock
};

}  // namespace vnt
