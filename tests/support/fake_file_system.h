#pragma once
// An in-memory FileSystem for unit tests. Names are DOS names compared without
// regard to letter case ("/" counts as "\"); a file's directory must exist (it does
// when a file was added under it or it was added itself). Every call is logged and
// counted, and calls can be made to fail with a chosen DOS code.
//
//   FakeFileSystem fs;
//   fs.AddFile("C:\\PCB\\DIR1", "line\r\n");
//   fs.FailNth(FsOp::kOpen, 1, 32, 3);   // the first three opens: sharing violation
//   fs.ShortWriteNth(2, 10);             // the second write stores 10 bytes and says 0
//   ... fs.Contents("c:\\pcb\\dir1"), fs.log, fs.Calls(FsOp::kRead)

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vnt::test {

/// The kinds of calls, for counting and for faults. kTimes covers getting and setting.
enum class FsOp {
  kOpen, kRead, kWrite, kSeek, kSetLength, kClose, kTimes, kSync, kCopy,
  kDelete, kRename, kReplace, kLink, kSyncDir, kFind, kCreateNew, kIdentify, kLock, kOwner,
  kCount,  ///< not a call: how many kinds there are
};

class FakeFileSystem : public FileSystem {
 public:
  /// Adds (or overwrites) a file, creating its directories.
  void AddFile(const std::string& name, const std::string& bytes, DosFileTime stamp = {},
               int attributes = kAttrArchive);
  /// Adds an entry that is no regular file (a link, a pipe, a device): it is listed and
  /// identified as that kind, and it opens as the host's does, with 5.
  void AddOtherKind(const std::string& name, FileKind kind);
  /// Adds a directory and its parents.
  void AddDirectory(const std::string& name);
  bool Exists(const std::string& name) const;
  /// The bytes of a file; empty when it does not exist.
  std::string Contents(const std::string& name) const;
  /// The stamp of a file (default when it does not exist).
  DosFileTime TimeOf(const std::string& name) const;
  /// The names of all files, as first spelled, in order of their upper-cased names.
  std::vector<std::string> FileNames() const;
  /// Appends bytes to a file in place, as another program's write does (not logged).
  void Append(const std::string& name, const std::string& bytes);
  /// Gives a file permission bits, an owner and a group.
  void SetOwnership(const std::string& name, uint32_t mode, uint32_t owner, uint32_t group);
  /// The permission bits, owner and group of a file, as Identify tells them (not logged).
  FileIdentity IdentityOfName(const std::string& name) const;

  /// Calls nth .. nth+times-1 of the kind (counted from 1 since construction) fail
  /// with code; times -1 fails every call from nth on.
  void FailNth(FsOp op, int nth, int code, int times = 1);
  /// Every call of the kind on this file (by name, or by a handle opened on it) fails
  /// with code, the next `times` of them (-1: all).
  void FailFile(FsOp op, const std::string& name, int code, int times = -1);
  /// Write number nth succeeds but stores only `keep` bytes, as a full disk does.
  void ShortWriteNth(int nth, size_t keep);

  /// Calls of the kind so far.
  int Calls(FsOp op) const { return calls_[static_cast<int>(op)]; }
  /// Handles open now on named files.
  int OpenHandles() const;

  /// Files that another process holds a lock on (LockedByOthers says 33), by name.
  std::set<std::string> lockedByOthers;
  /// What a look at a directory's file system gives as its free bytes.
  int64_t freeBytes = int64_t{1} << 40;
  /// True: another run holds the board (HoldRunLock says 33).
  bool runLockHeldElsewhere = false;
  bool linksSupported = true;      ///< false: Link gives 1, as on file systems without links
  /// false: every directory stands on a file system of its own, and a rename from one
  /// to another gives 17 (not the same device); true: one file system.
  bool oneFileSystem = false;
  bool copyRangeSupported = true;  ///< false: CopyRange gives 1
  /// Called at the start of every call with its log entry, before it is made: a test
  /// changes the files there as another program would in the middle of a run.
  std::function<void(const std::string& entry)> onCall;
  /// Every call, in order: "open NAME", "read NAME", "write NAME",
  /// "seek NAME", "setlength NAME", "close NAME", "gettime NAME", "settime NAME",
  /// "sync NAME", "copy IN OUT", "delete NAME", "rename FROM TO", "replace FROM TO",
  /// "link FROM TO", "syncdir NAME", "syncfs NAME", "find PATTERN", "createnew NAME", "identify NAME",
  /// "locked NAME", "runlock NAME", "setowner NAME", "setmode NAME". Handle calls name the file as opened.
  std::vector<std::string> log;

  // The primitives, each logged and counted under its kind. Handles made and given back:
  int Create(const std::string& name, Creation how, DosHandle& handle) override;
  int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                     std::optional<FileIdentity>& opened) override;
  int ReopenUnnamed(DosHandle file, DosHandle& handle) override;
  int Close(DosHandle handle) override;
  // the bytes of a file:
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override;
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) override;
  int SetLengthHere(DosHandle handle) override;
  // what a file is:
  int Change(DosHandle handle, const FileChange& change) override;
  int StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) override;
  int Stat(const std::string& name, LookAt at, FileIdentity& identity) override;
  // the names in directories:
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int Lock(const std::string& name, DosHandle handle, LockUse use) override;
  int Synchronize(const std::string& name, DosHandle handle, SyncScope scope) override;
  int Delete(const std::string& name) override;
  int GiveName(const std::string& from, const std::string& to, Naming how) override;

 private:
  struct File {
    std::string spelled;  // the name as first given
    std::string data;
    DosFileTime stamp;
    int attributes = kAttrArchive;
    FileKind kind = FileKind::kRegular;
    uint32_t owner = 0, group = 0;
    uint32_t mode = 0644;
  };
  struct Handle {
    std::shared_ptr<File> file;
    std::string name;  // as opened
    std::string key;
    int access = 2;
    int64_t position = 0;
  };
  struct Fault {
    FsOp op = FsOp::kOpen;
    int first = 1;       // for counted faults
    int last = 1;        // -1: no end
    std::string key;     // for faults by file
    int remaining = -1;  // for faults by file
    int code = 0;
    bool shortWrite = false;
    size_t keep = 0;
  };

  // A file's identity; its names are counted (a link made by Link shares the file).
  FileIdentity IdentityOf(const File& file) const;
  static std::string Key(const std::string& name);
  static std::string ParentKey(const std::string& key);
  bool DirectoryExists(const std::string& key) const;
  // True when one of lockedByOthers names the file with this key.
  bool LockedKey(const std::string& key) const;
  // Counts the call, logs it and gives the DOS code of a fault that fires (0 none).
  int Enter(FsOp op, const std::string& entry, const std::string& key, const Fault** fired = nullptr);
  Handle* HandleOf(DosHandle handle);
  // Rename and Replace: only a replacement may take the name of an existing file.
  int TakeName(FsOp op, const std::string& verb, const std::string& from, const std::string& to,
               bool replace);
  int MakeLink(const std::string& from, const std::string& to);
  // The attribute changes of one kind, by the verb they are logged under.
  int ChangeOne(DosHandle handle, FsOp op, const char* verb, const std::function<void(File&)>& make);
  int Missing(const std::string& key) const { return DirectoryExists(ParentKey(key)) ? 2 : 3; }

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> directories_;
  std::map<DosHandle, Handle> handles_;
  DosHandle nextHandle_ = 5;
  int calls_[static_cast<int>(FsOp::kCount)] = {};
  std::vector<Fault> faults_;
};

}  // namespace vnt::test
