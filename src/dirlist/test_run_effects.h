#pragma once
// A test run (/TEST). Its deeds are answered in a picture of the names they change, and
// the run looks at the disk through that picture, so that it goes the way of a real run
// (a moved file is gone and its copy off-line reads as it did, a cut file is empty, a
// rewritten listing reads as its new text) while nothing on the disk changes. The files
// the run writes for itself (a listing's new text, a caller log it creates) are unnamed
// files in memory. Only the names that may change (the report) reach the disk.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "run/effects.h"

namespace vnt {

/// The file system a test run reads through. Every change that no deed asked for is
/// refused with 5, so that a forgotten one shows in the run instead of on the disk.
class TestRunView : public FileSystem {
 public:
  /// True for a name whose changes reach the disk.
  using ChangeAllowed = std::function<bool(const std::string& name)>;

  explicit TestRunView(FileSystem& inner) : inner_(inner) {}
  ~TestRunView() override;
  TestRunView(const TestRunView&) = delete;
  TestRunView& operator=(const TestRunView&) = delete;
  void AllowChanges(ChangeAllowed allowed) { allowed_ = std::move(allowed); }

  /// What a name stands for, as the deeds left it.
  struct Picture {
    enum Kind { kGone, kDisk, kOwn } kind = kGone;
    std::string shown;            ///< the last component, folded, as a search shows it
    std::string realName;         ///< kDisk: the disk file that holds its bytes
    DosHandle own = kNoHandle;    ///< kOwn: the unnamed file that holds them
  };
  /// A name's picture: the one a deed gave it, else the disk's file of that name (kDisk);
  /// the code of a look that finds nothing there.
  int Look(const std::string& name, Picture& picture);
  /// Gives the name what picture holds.
  void Give(const std::string& name, Picture picture);
  void TakeAway(const std::string& name) { Give(name, Picture{}); }
  /// Gives the name a new, empty file of the run's own.
  int GiveEmpty(const std::string& name);
  /// The name a disk file was opened under for writing, by its handle; empty for others.
  std::string WrittenName(DosHandle handle) const;

  // Looks: answered from the picture for a name a deed changed, else by the disk. A disk
  // file is only ever opened for reading; what is written to one opened for writing is
  // answered as written and goes nowhere.
  int OpenIdentified(const std::string& name, int access, DosHandle& handle,
                     std::optional<FileIdentity>& opened) override;
  int Stat(const std::string& name, LookAt at, FileIdentity& identity) override;
  int Find(const std::string& pattern, int attributes, std::vector<std::string>& names) override;
  int Lock(const std::string& name, DosHandle handle, LockUse use) override;
  // A creation makes a file of the run's own under the name, in the picture.
  int Create(const std::string& name, Creation how, DosHandle& handle) override;
  int Write(DosHandle handle, const char* buffer, size_t count, size_t& written) override;
  int Close(DosHandle handle) override;
  // Changes through a handle: made on the run's own files and the report, refused on
  // the disk's.
  int SetLengthHere(DosHandle handle) override;
  int Change(DosHandle handle, const FileChange& change) override;
  int CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) override;
  // Changes of names: made for the report, refused for every other (the deeds make them).
  int Delete(const std::string& name) override;
  int GiveName(const std::string& from, const std::string& to, Naming how) override;
  // Calls that change nothing go to the disk as they are.
  int StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) override {
    return inner_.StatHandle(handle, identity, stamp);
  }
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override {
    return inner_.Read(handle, buffer, count, got);
  }
  int Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) override {
    return inner_.Seek(handle, offset, origin, position);
  }
  int Synchronize(const std::string& name, DosHandle handle, SyncScope scope) override {
    return inner_.Synchronize(name, handle, scope);
  }
  int ReopenUnnamed(DosHandle file, DosHandle& handle) override {
    return inner_.ReopenUnnamed(file, handle);
  }

 private:
  bool Allowed(const std::string& name) const { return allowed_ && allowed_(name); }
  // Handles whose changes are made: the run's own files and the report.
  bool Changeable(DosHandle handle) const {
    return own_.count(handle) != 0 || allowedHandles_.count(handle) != 0;
  }
  // The result of an open the disk made for a name that may change.
  int Passed(int rc, DosHandle handle);
  // The picture a deed gave the name; null when none did.
  const Picture* Changed(const std::string& name) const;

  FileSystem& inner_;
  ChangeAllowed allowed_;
  std::map<std::string, Picture> pictures_;    // by folded DOS name
  std::vector<DosHandle> held_;                // the run's own files, one handle each
  std::set<DosHandle> own_;                    // handles on those, given to the run
  std::set<DosHandle> allowedHandles_;         // open on names that may change
  std::map<DosHandle, std::string> written_;   // disk files opened for writing
};

/// The deeds of a test run, answered in the picture of its view.
class TestRunEffects : public Effects {
 public:
  explicit TestRunEffects(TestRunView& view) : view_(view) {}
  int Remove(const std::string& file) override;
  bool MoveByRename(const std::string& source, const std::string& target) override;
  CopyOutcome Copy(const std::string& source, const std::string& target,
                   FileIdentity& read) override;
  int ReplaceListing(const std::string& temporary, const std::string& listing,
                     bool backup) override;
  int DeleteTemporary(const std::string& temporary) override { return Remove(temporary); }
  int Truncate(DosHandle file) override;

 private:
  TestRunView& view_;
};

}  // namespace vnt
