#pragma once
// The file system of a test run (/TEST): every read reaches the disk, every change is
// refused and answered as if it had been made, so that the run takes the path of a
// real one (a move's copy has its size, a cut file is empty, a deleted file is gone,
// a rewritten listing has its new name) while nothing on the disk changes. Only the
// names that may change (the report) reach the disk for writing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "run/effects.h"

namespace vnt {

class TestRunFileSystem : public FileSystem {
 public:
  /// True for a name whose changes reach the disk.
  using ChangeAllowed = std::function<bool(const std::string& name)>;

  explicit TestRunFileSystem(FileSystem& inner);
  void AllowChanges(ChangeAllowed allowed) { allowed_ = std::move(allowed); }
  /// Changes refused so far (a file's writes through one handle count once).
  int RefusedChanges() const { return refused_; }

  // Calls that only look: handed to the disk, and answered from the run's own picture
  // for a name or handle that it has changed.
  int Open(const std::string& name, int access, DosHandle& handle) override;
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override;
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override;
  int Close(DosHandle handle) override;
  int GetFileTime(DosHandle handle, DosFileTime& stamp) override;
  int SyncDirectoryOf(const std::string& name) override;
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int IdentifyName(const std::string& name, FileIdentity& identity) override;
  int Identify(const std::string& name, FileIdentity& identity) override;
  int IdentifyHandle(DosHandle handle, FileIdentity& identity) override;
  int LockedByOthers(const std::string& name) override;
  int HandleLockedByOthers(DosHandle handle) override;
  /// The lock changes no file and keeps a real run off the board while this one reads.
  int HoldRunLock(const std::string& name) override;

  // Calls that change the disk: none of them reaches it for a name that may not change.
  // Each new changing call of FileSystem belongs here; being pure there, it cannot be
  // forgotten, and it must be answered from the picture without calling inner_.
  int Create(const std::string& name, DosHandle& handle) override;
  int CreateNew(const std::string& name, DosHandle& handle) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int SetLengthHere(DosHandle handle) override;
  int SetFileTime(DosHandle handle, const DosFileTime& stamp) override;
  int SetOwner(DosHandle handle, uint32_t owner, uint32_t group) override;
  int SetMode(DosHandle handle, uint32_t mode) override;
  int Sync(DosHandle handle) override;
  int SyncFileSystemOf(DosHandle handle) override;
  /// Copies are a deed (TestRunEffects): a copy by hand is answered as one the kernel
  /// cannot make, so that its bytes go by Read and Write.
  int CopyRange(DosHandle, DosHandle, size_t, size_t& copied) override {
    copied = 0;
    return kInvalidFunction;
  }
  int Delete(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Replace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;

 private:
  // What the run believes a changed name holds: nothing (deleted), the first size bytes
  // of a file on the disk, or (empty realName) bytes the run wrote: kept, so that a
  // listing rewritten earlier in the run reads as it would, unless copied or too many.
  struct NameState {
    bool gone = false;
    std::string shown;     // the last component, upper-cased, for Find
    std::string realName;  // the disk file that holds its bytes
    int64_t size = 0;
    bool stamped = false;
    DosFileTime stamp;
    std::shared_ptr<std::string> bytes;  // what the run wrote; null when not kept
  };
  // A handle on a name that the run may not change: reads come from the disk file
  // opened for reading, writes only move the position and the size.
  struct Stand {
    std::string key;
    NameState state;
    DosHandle real = kNoHandle;
    int64_t position = 0;
    bool open = true;
    bool written = false;
  };

  static NameState GoneState(std::string_view name);
  bool Allowed(const std::string& name) const { return allowed_ && allowed_(name); }
  // The result of an open the disk made for a name the run may change; its handle is
  // noted as one of those.
  int Passed(int rc, DosHandle handle);
  Stand* StandOf(DosHandle handle);
  DosHandle NewStand(Stand stand);
  /// The picture of a name: changed, or as the disk has it (not found: code 2 or 3); with
  /// noLink kOpenNoLink, a link on the disk is refused.
  int StateOf(const std::string& name, NameState& state, int noLink = 0);
  /// A stand's size and date go into the picture of its name.
  void Record(Stand& stand);
  /// Puts written bytes into the picture of a file the run created, while it keeps them.
  void Keep(Stand& stand, const char* buffer, size_t count);
  /// Rename, Replace and Link in the picture: `to` gets what `from` holds.
  int GiveName(const std::string& from, const std::string& to, bool replace, bool keepFrom);
  /// The identity of a file in the picture: its disk file's, or one of its own.
  int IdentityOf(const std::string& key, const NameState& state, FileIdentity& identity);
  // A name's identity from the picture when the run changed it, else from the disk.
  using OnDisk = int (FileSystem::*)(const std::string&, FileIdentity&);
  int IdentifyInPicture(const std::string& name, FileIdentity& identity, OnDisk onDisk);

  FileSystem& inner_;
  ChangeAllowed allowed_;
  std::map<std::string, NameState> changed_;  // by folded DOS name
  std::vector<Stand> stands_;                 // handle = first stand handle + index
  std::vector<size_t> freeStands_;            // closed stands, given again
  std::set<DosHandle> allowedHandles_;        // open on names that may change
  int refused_ = 0;
  size_t keptBytes_ = 0;  // written bytes kept, over all names
};

/// The deeds of a test run, answered in the picture of its file system, where the rest
/// of the run reads them: a copy made off-line reads as its source, a removed file is
/// gone, a cut file is empty. Nothing reaches the disk.
class TestRunEffects : public Effects {
 public:
  explicit TestRunEffects(TestRunFileSystem& fs) : fs_(fs) {}
  int Remove(const std::string& file) override { return fs_.Delete(file); }
  bool MoveByRename(const std::string& source, const std::string& target) override {
    return fs_.Rename(source, target) == 0;
  }
  CopyOutcome Copy(const std::string& source, const std::string& target,
                   FileIdentity& read) override;
  int Truncate(DosHandle file) override { return fs_.SetLengthHere(file); }

 private:
  TestRunFileSystem& fs_;
};

}  // namespace vnt
