#pragma once
// DOS names to files beneath the board: a drive letter stands for the directory in
// VNT_DRIVE_X, "\" for "/", and every existing component is found without regard to
// letter case. A name is walked from its drive's directory through directory handles,
// so that the file reached is one beneath it: a link inside the drive's directory is
// followed, one that leads out of it (or a ".." above it) makes the name "path not
// found". The caller acts on the name in the directory handle it is given, never on a
// path walked again.
//
//   FoundName found;
//   if (int code = Resolve(drives, memo, "C:\\FILES\\UTILS\\ZIP.ZIP", found); code != 0) ...
//   unlinkat(found.DirFd(), found.leaf.c_str(), 0);
//
// Every call returns 0 or a DOS code: 3 path not found (drive not mapped, a directory
// missing), kPathLeadsOut (a link leading out of the drive, or one too many links), 5
// when a directory cannot be read or searched; a look that fails is never taken for a
// missing name.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vnt {

/// Looks up an environment variable; nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment, as an EnvLookup.
EnvLookup ProcessEnvironment();

/// The DOS code for an errno value met by a call on a name or a handle.
int DosCodeFromErrno(int err);

/// A directory held open (O_PATH) for the calls on the names in it.
class Directory {
 public:
  Directory(int fd, std::string hostPath, const struct stat& st);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  /// The descriptor, for openat, fstatat, unlinkat and the like.
  int fd() const { return fd_; }
  /// Its host path as the walk spelled it, for messages.
  const std::string& hostPath() const { return hostPath_; }
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  int fd_;
  std::string hostPath_;
  dev_t device_;
  ino_t inode_;
};

/// Where names start: the directory each drive letter's VNT_DRIVE_X names, the working
/// directory and the host's root, each opened at its first use.
class DriveMap {
 public:
  explicit DriveMap(EnvLookup env);
  ~DriveMap();
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  /// A walk's starting directory, the host paths it has (for absolute links into it),
  /// and whether a walk must stay beneath it.
  struct Root {
    std::shared_ptr<Directory> dir;
    std::vector<std::string> prefixes;
    bool beneath = true;
  };
  /// 0 and the drive's root, or 3 for a drive that is not mapped (noticed once) or
  /// cannot be opened.
  int Drive(char drive, Root*& root);
  /// The working directory's root and the host's; 3 when it cannot be opened.
  int Working(Root*& root);
  int Host(Root*& root);
  bool IsWorking(const Root* root) const { return working_ && root == &*working_; }

  /// True when VNT_DRIVE_X maps the drive (either letter case); tells nothing of it.
  bool IsMapped(char drive);
  /// Called with the letter the first time a name on each unmapped drive is resolved.
  void OnUnmappedDrive(std::function<void(char drive)> notice) { unmappedNotice_ = std::move(notice); }

 private:
  EnvLookup env_;
  std::array<std::optional<Root>, 26> drives_;
  uint32_t drivesRead_ = 0;
  uint32_t drivesMapped_ = 0;
  std::optional<Root> working_, host_;
  std::function<void(char)> unmappedNotice_;
  std::string drivesNoticed_;
};

/// What the program remembers of the directories it has walked: the directory that a
/// walk of a spelled path reached, and the names a directory held when it was last read.
/// A remembered picture only speeds a search. A directory kept for a path is used while
/// the names asked for are there; a miss in it walks the path again. A name's other
/// spelling kept from a read is looked at before it serves, and a name found in no
/// spelling is looked for in the directory as it stands, read again.
class DirectoryMemo {
 public:
  DirectoryMemo();
  ~DirectoryMemo();
  DirectoryMemo(const DirectoryMemo&) = delete;
  DirectoryMemo& operator=(const DirectoryMemo&) = delete;

  /// The program itself is about to create, rename or delete a name in dir.
  void Changing(const Directory& dir);
  /// It did: leaf now exists (created, renamed to) or not (deleted, renamed from).
  void Changed(const Directory& dir, const std::string& leaf, bool exists);

  // The spellings of one upper-cased name: the first in byte order, and how many.
  struct Spellings {
    std::string first;
    uint32_t count = 0;
  };
  // The names as a directory held them when its time stamp was modifiedNs, with the
  // program's own changes since.
  struct Names {
    int64_t modifiedNs = 0;
    bool current = false;  // unchanged by others when the program's own change began
    std::unordered_map<std::string, Spellings> byUpper;
  };
  /// The names read of dir, whatever has happened to it since; null when none were.
  Names* Kept(const Directory& dir);
  /// The names kept of dir when its time has not moved since they were read.
  Names* Current(const Directory& dir);
  /// Reads dir's names as it stands now, through its handle.
  int Read(const Directory& dir, Names*& names);

  /// The directory kept for a walked path, or null.
  std::shared_ptr<Directory> Walked(const std::string& path) const;
  void KeepWalked(const std::string& path, std::shared_ptr<Directory> dir);
  void ForgetWalked(const std::string& path) { walked_.erase(path); }

 private:
  using Key = std::pair<uint64_t, uint64_t>;  // device, inode
  struct KeyHash {
    size_t operator()(const Key& key) const { return std::hash<uint64_t>()(key.first * 31 + key.second); }
  };
  static Key KeyOf(const Directory& dir) { return {dir.device(), dir.inode()}; }

  // At most this many directories are kept; beyond it the memo starts anew.
  static constexpr size_t kMostDirectories = 256;
  // The buffer directories are read into.
  static constexpr size_t kDirentBuffer = 32 * 1024;
  std::vector<char> dirents_;
  std::unordered_map<std::string, std::shared_ptr<Directory>> walked_;
  std::unordered_map<Key, Names, KeyHash> names_;
};

/// A DOS name found: the directory that holds its last component, and that component
/// as the directory spells it.
struct FoundName {
  std::shared_ptr<Directory> dir;
  std::string leaf;       ///< "." when the name is a directory named by itself ("C:\")
  bool exists = false;    ///< the leaf is there; st is its lstat
  struct stat st {};
  uint32_t spellings = 0; ///< with kCountSpellings: names in dir equal to leaf but for letter case
  int DirFd() const { return dir->fd(); }
  /// The host path, for messages.
  std::string HostPath() const;
};

/// What a resolution is to find.
enum ResolveFlags {
  kFollowLink = 1,      ///< a link in the last place is followed (beneath the drive as well)
  kCountSpellings = 2,  ///< count the spellings of a leaf that is there
  kAsSpelled = 4,       ///< a leaf not there as spelled is not looked for in other spellings
  kDirectory = 8,       ///< the whole name is a directory: found.dir is it, leaf "."
  /// The leaf is not looked at: found.dir is the directory that holds its place, the
  /// leaf as spelled, exists false. For a call made on the name itself at once (an
  /// open that follows no link, a creation), which tells what is there.
  kNoLeafLook = 16,
};

/// Finds a DOS name beneath its drive's directory as the directories stand, using what
/// memo remembers to get there sooner; a leaf that is not there is given as spelled,
/// with exists false.
int Resolve(DriveMap& drives, DirectoryMemo& memo, std::string_view dosName, FoundName& found,
            int flags = 0);

}  // namespace vnt
