#pragma once
// The DOS file services over POSIX: names through the path resolver, handles are
// file descriptors, errno becomes a DOS error code.

#include <string>

#include "platform/file_system.h"
#include "platform/path_resolver.h"

namespace vnt {

/// The DOS code for an errno value met by a call on a handle.
int DosCodeFromErrno(int err);

/// DOS wildcard match of one name component ("*.*" also matches a name without a dot;
/// "?" also matches the end of the name or extension). Letter case is ignored.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

class HostFileSystem : public FileSystem {
 public:
  explicit HostFileSystem(EnvLookup env = ProcessEnvironment());
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  int Open(const std::string& name, int access, DosHandle& handle) override;
  int Create(const std::string& name, DosHandle& handle) override;
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override;
  int SetLengthHere(DosHandle handle) override;
  int Close(DosHandle handle) override;
  int GetFileTime(DosHandle handle, DosFileTime& stamp) override;
  int SetFileTime(DosHandle handle, const DosFileTime& stamp) override;
  int Sync(DosHandle handle) override;
  int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) override;
  int Delete(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int SyncDirectoryOf(const std::string& name) override;
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int IdentifyName(const std::string& name, FileIdentity& identity) override;
  int Identify(DosHandle handle, FileIdentity& identity) override;
  int LockedByOthers(const std::string& name) override;
  int HoldRunLock(const std::string& name) override;

  /// The host path a DOS name stands for (0, or 3 for an unmapped drive).
  int HostPath(const std::string& name, std::string& path) const { return resolver_.Resolve(name, path); }

 private:
  PathResolver resolver_;
  int runLock_ = -1;  // the open file that holds the run's lock
};

}  // namespace vnt
