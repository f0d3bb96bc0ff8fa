#pragma once
// DOS names to host paths: drive letters through VNT_DRIVE_X, "\" to "/", and
// every existing component found without regard to letter case.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vnt {

/// Looks up an environment variable; nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment, as an EnvLookup.
EnvLookup ProcessEnvironment();

class PathResolver {
 public:
  explicit PathResolver(EnvLookup env);
  ~PathResolver();
  PathResolver(const PathResolver&) = delete;
  PathResolver& operator=(const PathResolver&) = delete;

  /// What a resolution saw of the path it gave, when its last look was at that path.
  struct Seen {
    enum class What { kNotLooked, kMissing, kThere };
    What what = What::kNotLooked;
    struct stat st {};   // kThere: the path's lstat
    struct stat dir {};  // kMissing: its directory, which is there
  };
  /// What the caller knows of the name, which can spare a look.
  enum class Hint {
    kNone,
    // About to be created: its directory is looked at first, and when that holds no
    // spelling of the name, the name needs no look of its own.
    kToCreate,
    // The resolution just before looked at this very name: its look serves, once.
    kJustSeen,
    // The program created it and has changed nothing since: what it made serves, once.
    kCreatedHere,
  };
  /// The host path of a DOS name; 0, or 3 when its drive is not mapped.
  int Resolve(std::string_view dosName, std::string& hostPath, Seen* seen = nullptr,
              Hint hint = Hint::kNone) const;
  /// The host path that a DOS name is when it exists as spelled, without a look at it:
  /// false when its drive is not mapped or "." or ".." in it could lead elsewhere. A
  /// caller that then finds nothing there resolves the name.
  bool AsSpelled(std::string_view dosName, std::string& hostPath) const;
  /// Called with the letter the first time a name on each unmapped drive is resolved.
  void OnUnmappedDrive(std::function<void(char drive)> notice) { unmappedNotice_ = std::move(notice); }

  /// The program itself is about to create, rename or delete the entry at a resolved
  /// host path: notes whether what is known of its directory is still current.
  /// dirSeen: the directory as the resolution of hostPath just saw it, instead of a look.
  void Changing(const std::string& hostPath, const struct stat* dirSeen = nullptr) const;
  /// It did: the entry now exists (created, renamed to) or not (deleted, renamed from).
  /// What is known of the directory follows the change instead of being read again;
  /// a directory that another program changed meanwhile is read again.
  void Changed(const std::string& hostPath, bool exists) const;
  /// The program has just created the entry at hostPath for dosName: st is what it made.
  void Created(std::string_view dosName, const std::string& hostPath, const struct stat& st) const;
  /// The same for a rename of one entry to another name.
  void Moving(const std::string& from, const std::string& to) const;
  void Moved(const std::string& from, const std::string& to) const;
  /// The directory that holds hostPath as the resolver last saw it: false when it keeps
  /// nothing of it. Right after Moved, what it keeps is the directory the entry went to.
  bool KnownDirectory(const std::string& hostPath, dev_t& device, ino_t& inode) const;

 private:
  // The spellings of one upper-cased name: the first in byte order, and how many.
  struct Spellings {
    std::string first;
    uint32_t count = 0;
  };
  // What a directory held when it was last read, with the program's own changes since.
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t modifiedNs = 0;
    bool complete = false;  // no change can have slipped past modifiedNs
    bool current = false;   // unchanged by others when the program's own change began
    std::unordered_map<std::string, Spellings> byUpper;
  };

  // Looked up by a part of a path as well, without a copy of it.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  using Listings = std::unordered_map<std::string, Listing, PathHash, std::equal_to<>>;
  struct Change {
    const std::string& hostPath;
    bool exists;
  };
  // The listing kept of the directory that holds hostPath (its key is the directory's
  // path); end() when none.
  Listings::iterator ListingOf(const std::string& hostPath) const;
  // The program's own changes in one directory, after one look at it.
  void Follow(Listings::iterator it, std::span<const Change> changes) const;
  // The kept directory's stat, for the program's own changes: false when it cannot be
  // looked at. The directory is held open, and looked at through its descriptor.
  bool LookAtDirectory(Listings::iterator it, struct stat& st) const;

  // What the caller of FindEntry knows of the name as spelled.
  enum class Exact {
    kUnknown,     // looked at first
    kMissing,     // just found missing
    kLookedLast,  // looked at only when another spelling is found
  };
  // The entry of `dir` that equals `name` regardless of ASCII letter case; an exact
  // match wins. nullopt when there is none or the directory is missing (then
  // *noDirectory is set).
  std::optional<std::string> FindEntry(const std::string& dir, const std::string& name,
                                       Exact exact = Exact::kUnknown, bool* noDirectory = nullptr,
                                       struct stat* dirSeen = nullptr) const;

  // A DOS name taken apart: "/" for "\", its drive's root, and the host path it is as
  // spelled.
  struct Spelling {
    std::string name;  // with "/" for "\"
    std::string base;  // the directory the rest is taken from; empty for the working one
    size_t rest = 0;   // where the rest begins in name
    std::string spelled;
    size_t last = std::string::npos;  // where the last component begins in name
    size_t parentLength = 0;          // of spelled before the last component
    bool plain = true;                // no "." or ".." component
  };
  // 0, or 3 for a name with a NUL or on a drive that is not mapped (noticed once).
  int Spell(std::string_view dosName, Spelling& out) const;

  // VNT_DRIVE_X for drive X ("A" to "Z"), looked up once.
  const std::optional<std::string>& DriveRoot(char drive) const;

  EnvLookup env_;
  mutable std::array<std::optional<std::string>, 26> driveRoots_;
  mutable uint32_t drivesRead_ = 0;
  std::function<void(char)> unmappedNotice_;
  mutable std::string drivesNoticed_;
  // The last resolution's look at its path. A name found missing in a directory that is
  // there: a resolution of the same name right after it (a look for a file, then its
  // creation) looks only at the directory, which has not changed when nothing was
  // added to it. A name found there: a resolution of it right after it that is told
  // the look serves takes it. Any other resolution, and any change the program makes,
  // forgets it.
  struct LastLook {
    std::string name;  // as given; empty when nothing is kept
    bool there = false;
    std::string path;
    std::string dirPath;  // missing: its directory
    struct stat dir {};
    struct stat st {};  // there: the path's lstat
  };
  mutable LastLook last_;
  // The entry the program created last, until it changes anything.
  struct Creation {
    std::string name;  // as given; empty when nothing is kept
    std::string path;
    struct stat st {};
  };
  mutable Creation created_;
  // The directory last looked at around the program's own changes, held open (-1:
  // none): the looks at it before and after each change go through the descriptor. A
  // look at what it holds always goes by its path, which finds a directory put in its
  // place, and what is kept of the one held is then no longer trusted.
  struct HeldDirectory {
    std::string path;  // as kept in listings_
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  mutable HeldDirectory held_;
  // Directories are read once and then trusted while they do not change, so that
  // looking up many names in a large directory does not read it again for each, nor
  // after each listing the program rewrites in it.
  mutable Listings listings_;
};

}  // namespace vnt
