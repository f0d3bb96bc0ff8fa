#pragma once
// The printer device "PRN". A report sent to the printer goes through a pipe into
// a print command (VNT_PRINTER, lpr by default), run by /bin/sh as the operator
// configured it; the bytes are those a report file would hold.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/file_system.h"

namespace vnt {

/// True for the device name "PRN", in any letter case.
bool IsPrinterName(std::string_view name);
/// The print command: the value of VNT_PRINTER, or "lpr" when it is unset or empty.
std::string PrinterCommand(const char* value);

/// A file system that opens the name "PRN" as a pipe into the print command and
/// hands every other name and handle to the file system it wraps.
class PrinterFileSystem : public FileSystem {
 public:
  PrinterFileSystem(FileSystem& inner, std::string command);
  ~PrinterFileSystem() override;
  PrinterFileSystem(const PrinterFileSystem&) = delete;
  PrinterFileSystem& operator=(const PrinterFileSystem&) = delete;

  int Open(const std::string& name, int access, DosHandle& handle) override;
  int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                     std::optional<FileIdentity>& opened) override;
  int Create(const std::string& name, DosHandle& handle) override;
  int CreateNew(const std::string& name, DosHandle& handle) override;
  int Identify(const std::string& name, FileIdentity& identity) override;
  int IdentifyHandle(DosHandle handle, FileIdentity& identity) override;
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override;
  int SetLengthHere(DosHandle handle) override;
  /// Closes the pipe and waits for the print command; 160 when it did not end well.
  int Close(DosHandle handle) override;
  int GetFileTime(DosHandle handle, DosFileTime& stamp) override;
  int SetFileTime(DosHandle handle, const DosFileTime& stamp) override;
  /// For the printer: all bytes handed over and the print command ended well
  /// (it is waited for); 160 otherwise.
  int SetOwner(DosHandle handle, uint32_t owner, uint32_t group) override;
  int SetMode(DosHandle handle, uint32_t mode) override;
  int Sync(DosHandle handle) override;
  int SyncFileSystemOf(DosHandle handle) override;
  int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) override;
  int Delete(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int SyncDirectoryOf(const std::string& name) override;
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int IdentifyName(const std::string& name, FileIdentity& identity) override;
  int LockedByOthers(const std::string& name) override;
  int HandleLockedByOthers(DosHandle handle) override { return inner_.HandleLockedByOthers(handle); }
  int CreateUnnamed(DosHandle& handle) override { return inner_.CreateUnnamed(handle); }
  int ReopenUnnamed(DosHandle file, DosHandle& handle) override {
    return inner_.ReopenUnnamed(file, handle);
  }
  int HoldRunLock(const std::string& name) override;

 private:
  struct Job {
    int fd = -1;      // our end of the pipe; -1 once closed
    pid_t pid = -1;   // the shell; -1 once waited for
    bool failed = false;
  };
  int Start(DosHandle& handle);
  Job* JobOf(DosHandle handle);
  int Finish(Job& job);

  FileSystem& inner_;
  std::string command_;
  std::vector<Job> jobs_;  // handle = kFirstHandle + index
};

}  // namespace vnt
