#pragma once
// DOS names to files beneath the board: a drive letter stands for the directory in
// VNT_DRIVE_X, "\" for "/", and every existing component is found without regard to
// letter case. A name is walked from its drive's directory through directory handles,
// so that the file reached is one beneath it: a link inside the drive's directory is
// followed, one that leads out of it (or a ".." above it) makes the name "path not
// found". The caller acts on the name in the directory handle it is given, never on a
// path walked again.
//
//   PathResolver::Found found;
//   if (int code = resolver.Resolve("C:\\FILES\\UTILS\\ZIP.ZIP", found); code != 0) ...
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

/// A directory held open (O_PATH) for the calls on the names in it, and what the
/// resolver remembers of the names it held when it was last read.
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
  friend class PathResolver;
  // The spellings of one upper-cased name: the first in byte order, and how many.
  struct Spellings {
    std::string first;
    uint32_t count = 0;
  };
  // The names as the directory held them when its time stamp was modifiedNs, with the
  // program's own changes since. It can find another spelling of a name (looked at
  // before it is used) and count spellings; it never says alone that a name is missing.
  struct Names {
    int64_t modifiedNs = 0;
    bool current = false;  // unchanged by others when the program's own change began
    std::unordered_map<std::string, Spellings> byUpper;
  };

  int fd_;
  std::string hostPath_;
  dev_t device_;
  ino_t inode_;
  std::optional<Names> names_;
};

class PathResolver {
 public:
  explicit PathResolver(EnvLookup env);
  ~PathResolver();
  PathResolver(const PathResolver&) = delete;
  PathResolver& operator=(const PathResolver&) = delete;

  /// A DOS name found: the directory that holds its last component, and that component
  /// as the directory spells it.
  struct Found {
    std::shared_ptr<Directory> dir;
    std::string leaf;       ///< "." when the name is a directory named by itself ("C:\")
    bool exists = false;    ///< the leaf is there; st is its lstat
    struct stat st {};
    uint32_t spellings = 0; ///< with kCountSpellings: names in dir equal to leaf but for letter case
    int DirFd() const { return dir->fd(); }
    /// The host path, for messages.
    std::string HostPath() const;
  };
  enum Flags {
    kFollowLink = 1,      ///< a link in the last place is followed (beneath the drive as well)
    kCountSpellings = 2,  ///< count the spellings of a leaf that is there
    kAsSpelled = 4,       ///< a leaf not there as spelled is not looked for in other spellings
    kDirectory = 8,       ///< the whole name is a directory: found.dir is it, leaf "."
  };
  /// Finds a DOS name; a leaf that is not there is given as spelled, with exists false.
  int Resolve(std::string_view dosName, Found& found, int flags = 0);

  /// The program itself is about to create, rename or delete a name in dir.
  void Changing(Directory& dir);
  /// It did: leaf now exists (created, renamed to) or not (deleted, renamed from).
  void Changed(Directory& dir, const std::string& leaf, bool exists);

  /// True when VNT_DRIVE_X maps the drive (either letter case); tells nothing of it.
  bool DriveIsMapped(char drive) {
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    return drive >= 'A' && drive <= 'Z' && DriveMapped(drive);
  }
  /// Called with the letter the first time a name on each unmapped drive is resolved.
  void OnUnmappedDrive(std::function<void(char drive)> notice) { unmappedNotice_ = std::move(notice); }

 private:
  // Where a name's walk starts: a drive's directory, the working directory, or (for a
  // host path, which is the sysop's own) the host's root, beneath which nothing is kept.
  struct Root {
    std::shared_ptr<Directory> dir;
    std::vector<std::string> prefixes;  // host paths of dir, for absolute links into it
    bool beneath = true;
  };
  // 0 and the root, or 3 for a drive that is not mapped (noticed once) or cannot be
  // opened.
  int RootOf(char drive, Root*& root);
  // True when VNT_DRIVE_X maps the drive; its root is opened at the first look.
  bool DriveMapped(char drive);
  int OpenRoot(const std::string& path, bool beneath, Root& root);
  // The root kept in slot, opened at its first use.
  int OpenedRoot(std::optional<Root>& slot, const char* path, bool beneath, Root*& root);

  // The directory named by components beneath root (each one walked), and the leaf;
  // with kDirectory, the last component is walked into as well.
  int Walk(Root& root, std::vector<std::string> components, int flags, Found& found);
  // The leaf `name` in dir: its spelling there and its lstat, or missing.
  int FindLeaf(Directory& dir, const std::string& name, int flags, Found& found);
  // The spellings of dir's names as it stands now, read through its handle.
  int ReadNames(Directory& dir);
  // The names kept of dir when it has not changed since they were read: null otherwise.
  Directory::Names* CurrentNames(Directory& dir);

  EnvLookup env_;
  std::array<std::optional<Root>, 26> drives_;
  uint32_t drivesRead_ = 0;
  uint32_t drivesMapped_ = 0;
  std::optional<Root> working_, host_;
  std::function<void(char)> unmappedNotice_;
  std::string drivesNoticed_;
  // Directories found before, by the host path their walk spelled: each is walked once
  // while it is kept, so that the names in it are reached through its handle. A name
  // missing from a kept directory is looked for again by a fresh walk, which finds a
  // directory put in its place.
  static constexpr size_t kMostDirectories = 256;
  // The buffer directories are read into.
  static constexpr size_t kDirentBuffer = 32 * 1024;
  std::vector<char> dirents_;
  std::unordered_map<std::string, std::shared_ptr<Directory>> directories_;
};

}  // namespace vnt
