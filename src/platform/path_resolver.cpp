#include "platform/path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_codes.h"

namespace vnt {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

// DOS reads a name that ends in one dot as the name without it ("README." is README),
// and so does the directory search; "." and ".." and names ending in ".." stay.
bool EndsInOneDot(const std::string& component) {
  const size_t n = component.size();
  return n >= 2 && component[n - 1] == '.' && component[n - 2] != '.';
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Components of a slash-separated path, empty ones and "." left out.
void AppendComponents(std::string_view path, std::vector<std::string>& out) {
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view component = path.substr(pos, slash - pos);
    if (!component.empty() && component != ".") out.emplace_back(component);
    pos = slash + 1;
  }
}

// A path without doubled or trailing slashes, for comparing link targets with it.
std::string Tidy(std::string_view path) {
  std::vector<std::string> parts;
  AppendComponents(path, parts);
  std::string tidy = path.starts_with('/') ? "/" : "";
  for (const std::string& part : parts) tidy = Join(tidy, part);
  return tidy;
}

// A call that a signal interrupted is made again: EINTR says nothing about the file.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

// The errno of a look at a name in a directory, as the caller is told it: a missing
// directory or a name that cannot be one is "path not found".
int LookCode(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: case ELOOP: case ENAMETOOLONG: case EXDEV: return kPathNotFound;
    default: return DosCodeFromErrno(err);
  }
}

// openat2 with RESOLVE_BENEATH: the kernel walks a directory path at once and refuses
// what leads out; -1 with errno where it cannot (then the walk is made here).
int OpenBeneath(int rootFd, const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(Retried([&] { return syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how); }));
}

constexpr int kMostLinks = 40;  // as the kernel allows on one walk

}  // namespace

int DosCodeFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ENOTEMPTY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case ESPIPE: return 25;
    case EBUSY: case ETXTBSY: case EAGAIN: return 32;
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    case EROFS: return 150;
    case ENXIO: case ENODEV: return 152;
    case EIO: return 162;
    case EINVAL: case ENOSYS: case EOPNOTSUPP: return kInvalidFunction;
    default: return 31;  // general failure
  }
}

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Directory::Directory(int fd, std::string hostPath, const struct stat& st)
    : fd_(fd), hostPath_(std::move(hostPath)), device_(st.st_dev), inode_(st.st_ino) {}

Directory::~Directory() { close(fd_); }

std::string FoundName::HostPath() const {
  if (!dir) return leaf;
  return leaf == "." ? dir->hostPath() : Join(dir->hostPath(), leaf);
}

namespace {

int OpenRoot(const std::string& path, bool beneath, DriveMap::Root& root) {
  // The root itself is the sysop's setting: a link in it is followed.
  const int fd = Retried([&] { return open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return kPathNotFound;
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return kPathNotFound;
  }
  root.dir = std::make_shared<Directory>(fd, path, st);
  root.beneath = beneath;
  root.prefixes.clear();
  if (path.starts_with('/')) root.prefixes.push_back(Tidy(path));
  if (char* real = realpath(path.c_str(), nullptr); real != nullptr) {
    if (root.prefixes.empty() || root.prefixes.front() != real) root.prefixes.emplace_back(real);
    free(real);
  }
  return 0;
}

// The root kept in slot, opened at its first use.
int OpenedRoot(std::optional<DriveMap::Root>& slot, const char* path, bool beneath, DriveMap::Root*& root) {
  if (!slot) {
    DriveMap::Root opened;
    if (OpenRoot(path, beneath, opened) != 0) return kPathNotFound;
    slot = std::move(opened);
  }
  root = &*slot;
  return 0;
}

}  // namespace

DriveMap::DriveMap(EnvLookup env) : env_(std::move(env)) {}

DriveMap::~DriveMap() = default;

int DriveMap::Working(Root*& root) { return OpenedRoot(working_, ".", true, root); }

int DriveMap::Host(Root*& root) { return OpenedRoot(host_, "/", false, root); }

bool DriveMap::IsMapped(char drive) {
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (drive < 'A' || drive > 'Z') return false;
  // The environment of a run does not change: each drive's is read once, and its root
  // opened then.
  const uint32_t bit = 1u << (drive - 'A');
  if ((drivesRead_ & bit) == 0) {
    drivesRead_ |= bit;
    const std::optional<std::string> path = env_(std::string("VNT_DRIVE_") + drive);
    if (path && !path->empty()) {
      drivesMapped_ |= bit;
      Root opened;
      if (OpenRoot(*path, true, opened) == 0) drives_[drive - 'A'] = std::move(opened);
    }
  }
  return (drivesMapped_ & bit) != 0;
}

int DriveMap::Drive(char drive, Root*& root) {
  const size_t at = static_cast<size_t>(drive - 'A');
  if (!IsMapped(drive)) {
    if (unmappedNotice_ && drivesNoticed_.find(drive) == std::string::npos) {
      drivesNoticed_ += drive;
      unmappedNotice_(drive);
    }
    return kPathNotFound;
  }
  if (!drives_[at]) return kPathNotFound;
  root = &*drives_[at];
  return 0;
}

DirectoryMemo::DirectoryMemo() = default;

DirectoryMemo::~DirectoryMemo() = default;

std::shared_ptr<Directory> DirectoryMemo::Walked(const std::string& path) const {
  auto it = walked_.find(path);
  return it == walked_.end() ? nullptr : it->second;
}

void DirectoryMemo::KeepWalked(const std::string& path, std::shared_ptr<Directory> dir) {
  if (walked_.size() >= kMostDirectories && walked_.find(path) == walked_.end()) {
    walked_.clear();
    names_.clear();
  }
  walked_[path] = std::move(dir);
}

DirectoryMemo::Names* DirectoryMemo::Kept(const Directory& dir) {
  auto it = names_.find(KeyOf(dir));
  return it == names_.end() ? nullptr : &it->second;
}

int DirectoryMemo::Read(const Directory& dir, Names*& kept) {
  kept = nullptr;
  names_.erase(KeyOf(dir));
  const int fd = Retried([&] { return openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DosCodeFromErrno(errno);
  // The time is taken before the names: a change made while they are read moves it on.
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return DosCodeFromErrno(err);
  }
  Names names;
  names.modifiedNs = Nanoseconds(st.st_mtim);
  // Read straight into a buffer of the resolver's own: a directory stream would cost
  // three more calls for each read. A directory that cannot be read to its end must not
  // pass for one without the name.
  dirents_.resize(kDirentBuffer);
  for (;;) {
    const ssize_t got = Retried([&] { return getdents64(fd, dirents_.data(), dirents_.size()); });
    if (got < 0) {
      const int err = errno;
      close(fd);
      return DosCodeFromErrno(err);
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(dirents_.data() + at);
      at += e->d_reclen;
      const std::string_view entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      // Of several spellings that differ only in case, the smallest wins, so that the
      // choice does not depend on the order of the directory.
      Spellings& spellings = names.byUpper[UpperAscii(entry)];
      if (spellings.count++ == 0 || entry < spellings.first) spellings.first = entry;
    }
  }
  close(fd);
  if (names_.size() >= kMostDirectories) names_.clear();
  kept = &(names_[KeyOf(dir)] = std::move(names));
  return 0;
}

DirectoryMemo::Names* DirectoryMemo::Current(const Directory& dir) {
  Names* names = Kept(dir);
  if (names == nullptr) return nullptr;
  struct stat st{};
  if (fstat(dir.fd(), &st) != 0 || Nanoseconds(st.st_mtim) != names->modifiedNs) return nullptr;
  return names;
}

namespace {

// The leaf `name` in dir: its spelling there and its lstat, or missing.
int FindLeaf(DirectoryMemo& memo, Directory& dir, const std::string& name, int flags, FoundName& found) {
  found.leaf = name;
  found.exists = false;
  found.spellings = 0;
  if (Retried([&] { return fstatat(dir.fd(), name.c_str(), &found.st, AT_SYMLINK_NOFOLLOW); }) == 0) {
    found.exists = true;
    if ((flags & kCountSpellings) == 0) return 0;
    DirectoryMemo::Names* names = memo.Current(dir);
    if (names == nullptr) {
      if (int code = memo.Read(dir, names); code != 0) return code;
    }
    const auto hit = names->byUpper.find(UpperAscii(name));
    found.spellings = hit == names->byUpper.end() ? 1 : std::max<uint32_t>(hit->second.count, 1);
    return 0;
  }
  // Only "not there" is looked into further; a directory that cannot be searched is a
  // failed look, never a missing file.
  if (errno != ENOENT) return LookCode(errno);
  if (flags & kAsSpelled) return 0;
  // Another spelling: what is kept of the directory may name it (looked at before it
  // serves), but only the directory as it stands now can say that there is none.
  auto spelledThere = [&](const DirectoryMemo::Spellings& spellings) {
    if (Retried([&] {
          return fstatat(dir.fd(), spellings.first.c_str(), &found.st, AT_SYMLINK_NOFOLLOW);
        }) != 0) {
      return false;
    }
    found.leaf = spellings.first;
    found.exists = true;
    found.spellings = spellings.count;
    return true;
  };
  // A spelling kept from an earlier read is looked at before it serves, so it needs no
  // look at the directory's time, unless its spellings are to be counted.
  const std::string key = UpperAscii(name);
  DirectoryMemo::Names* kept = (flags & kCountSpellings) ? memo.Current(dir) : memo.Kept(dir);
  if (kept != nullptr) {
    if (auto hit = kept->byUpper.find(key); hit != kept->byUpper.end() && spelledThere(hit->second)) {
      return 0;
    }
  }
  DirectoryMemo::Names* now = nullptr;
  if (int code = memo.Read(dir, now); code != 0) return code;
  if (auto hit = now->byUpper.find(key); hit != now->byUpper.end()) {
    if (spelledThere(hit->second)) return 0;
    found.leaf = name;
    return 0;  // gone since the read
  }
  if (EndsInOneDot(name)) {
    const int code = FindLeaf(memo, dir, name.substr(0, name.size() - 1), flags, found);
    if (code != 0 || found.exists) return code;
    found.leaf = name;
  }
  return 0;
}

// The directory named by components beneath root (each one walked), and the leaf;
// with kDirectory, the last component is walked into as well.
int Walk(DirectoryMemo& memo, DriveMap::Root& root, std::vector<std::string> components, int flags,
         FoundName& found) {
  const bool toDirectory = (flags & kDirectory) != 0;
  // The directories walked so far, root first: a ".." in a link's target goes back to
  // the directory the walk came from, and never above the root.
  std::vector<std::shared_ptr<Directory>> levels{root.dir};
  // Components still to walk, the next one last.
  std::vector<std::string> rest(components.rbegin(), components.rend());
  int links = 0;
  while (!rest.empty()) {
    std::string component = std::move(rest.back());
    rest.pop_back();
    if (component == "..") {
      if (levels.size() > 1) {
        levels.pop_back();
      } else if (root.beneath) {
        return kPathLeadsOut;  // a link's target above the drive's directory
      }
      continue;
    }
    const bool last = rest.empty() && !toDirectory;
    Directory& dir = *levels.back();
    if (int code = FindLeaf(memo, dir, component, last ? flags : 0, found); code != 0) return code;
    found.dir = levels.back();
    if (!found.exists) return last ? 0 : kPathNotFound;
    if (S_ISLNK(found.st.st_mode) && (!last || (flags & kFollowLink))) {
      if (++links > kMostLinks) return kPathLeadsOut;
      char target[PATH_MAX];
      const ssize_t n = readlinkat(dir.fd(), found.leaf.c_str(), target, sizeof target - 1);
      if (n < 0) return LookCode(errno);
      const std::string_view text(target, static_cast<size_t>(n));
      std::vector<std::string> more;
      if (text.starts_with('/')) {
        // An absolute link is followed only into the drive's own directory.
        bool beneath = !root.beneath;
        if (root.beneath) {
          const std::string tidy = Tidy(text);
          for (const std::string& prefix : root.prefixes) {
            if (tidy == prefix || (tidy.starts_with(prefix) && tidy[prefix.size()] == '/') ||
                prefix == "/") {
              beneath = true;
              AppendComponents(std::string_view(tidy).substr(prefix.size()), more);
              break;
            }
          }
        } else {
          AppendComponents(text, more);
        }
        if (!beneath) return kPathLeadsOut;
        levels.resize(1);
      } else {
        AppendComponents(text, more);
      }
      rest.insert(rest.end(), more.rbegin(), more.rend());
      continue;
    }
    if (last) return 0;
    if (!S_ISDIR(found.st.st_mode)) return kPathNotFound;
    const int fd = Retried([&] {
      return openat(dir.fd(), found.leaf.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (fd < 0) return LookCode(errno);  // replaced by a link or a file since the look
    struct stat st{};
    if (fstat(fd, &st) != 0) {
      const int err = errno;
      close(fd);
      return LookCode(err);
    }
    levels.push_back(std::make_shared<Directory>(fd, Join(dir.hostPath(), found.leaf), st));
  }
  // The walk ended on a directory (a name that ends in one, or in ".."): it is its own leaf.
  found.dir = levels.back();
  found.leaf = ".";
  found.exists = fstat(found.DirFd(), &found.st) == 0;
  found.spellings = 1;
  return found.exists ? 0 : kPathNotFound;
}

}  // namespace

int Resolve(DriveMap& drives, DirectoryMemo& memo, std::string_view dosName, FoundName& found, int flags) {
  found = FoundName{};
  // The host would read such a name only up to its NUL, and so reach another file.
  if (dosName.find('\0') != std::string_view::npos) return kPathNotFound;
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  DriveMap::Root* root = nullptr;
  std::string_view rest = name;
  std::string key;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    const char drive = UpperAscii(name[0]);
    if (int code = drives.Drive(drive, root); code != 0) return code;
    rest.remove_prefix(2);
    key = {drive, ':'};
  } else if (dosName.starts_with('/')) {
    // A host path is the sysop's own: it is walked from the host's root as it stands.
    if (int code = drives.Host(root); code != 0) return code;
    key = "/";
  } else if (name.starts_with('/')) {
    // "\NAME" is on the current drive, taken as C:; the host's root when that is unset.
    if (!drives.IsMapped('C')) return Resolve(drives, memo, "/" + name.substr(1), found, flags);
    if (int code = drives.Drive('C', root); code != 0) return code;
    key = "C:";
  } else {
    if (int code = drives.Working(root); code != 0) return code;
    key = ".";
  }

  // As on DOS, ".." takes the last component back off, and stays at a drive's root.
  std::vector<std::string> components;
  {
    std::vector<std::string> given;
    AppendComponents(rest, given);
    for (std::string& component : given) {
      if (component != "..") {
        components.push_back(std::move(component));
      } else if (!components.empty()) {
        components.pop_back();
      } else if (drives.IsWorking(root)) {
        // A name that climbs above the working directory is the host's from there.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return kPathNotFound;
        return Resolve(drives, memo, Join(cwd, name), found, flags);
      }
      // At a drive's root ".." stays there, as on DOS.
    }
  }
  if (components.empty()) {
    found.dir = root->dir;
    found.leaf = ".";
    found.spellings = 1;
    found.exists = fstat(root->dir->fd(), &found.st) == 0;
    return found.exists ? 0 : kPathNotFound;
  }

  // The directory that holds the leaf: kept from an earlier walk, or walked now (by the
  // kernel at once where every component is there as spelled).
  const std::string leaf = (flags & kDirectory) ? "." : components.back();
  if ((flags & kDirectory) == 0) components.pop_back();
  for (const std::string& component : components) key = Join(key, component);
  auto walkDirectory = [&](std::shared_ptr<Directory>& dir) -> int {
    std::string spelled;
    for (const std::string& component : components) spelled = Join(spelled, component);
    if (spelled.empty()) {
      dir = root->dir;
      return 0;
    }
    const int fd = root->beneath
                       ? OpenBeneath(root->dir->fd(), spelled)
                       : Retried([&] {
                           return openat(root->dir->fd(), spelled.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                         });
    if (fd >= 0) {
      struct stat st{};
      if (fstat(fd, &st) == 0) {
        dir = std::make_shared<Directory>(fd, Join(root->dir->hostPath(), spelled), st);
        return 0;
      }
      close(fd);
    }
    // Another spelling, a link to follow by hand, or a failure to tell apart.
    FoundName walked;
    if (int code = Walk(memo, *root, components, kDirectory, walked); code != 0) return code;
    if (walked.leaf != "." || !walked.exists || !S_ISDIR(walked.st.st_mode)) return kPathNotFound;
    dir = walked.dir;
    return 0;
  };
  std::shared_ptr<Directory> dir = memo.Walked(key);
  const bool kept = dir != nullptr;
  if (!kept) {
    if (int code = walkDirectory(dir); code != 0) return code;
    memo.KeepWalked(key, dir);
  }
  if (flags & kDirectory) {
    found.dir = dir;
    found.leaf = ".";
    found.spellings = 1;
    found.exists = fstat(dir->fd(), &found.st) == 0;
    if (!found.exists) memo.ForgetWalked(key);
    return found.exists ? 0 : kPathNotFound;
  }
  if (flags & kNoLeafLook) {
    found.dir = dir;
    found.leaf = leaf;
    return 0;
  }
  int code = FindLeaf(memo, *dir, leaf, flags, found);
  if ((code != 0 || !found.exists) && kept) {
    // Missing from a directory kept from before, or a failed look there: the name's
    // directory as it stands now may be another one, or none.
    std::shared_ptr<Directory> now;
    if (int walked = walkDirectory(now); walked != 0) {
      memo.ForgetWalked(key);
      return walked;
    }
    if (now->device() != dir->device() || now->inode() != dir->inode()) {
      dir = now;
      memo.KeepWalked(key, dir);
      code = FindLeaf(memo, *dir, leaf, flags, found);
    }
  }
  if (code != 0) return code;
  found.dir = dir;
  if (found.exists && S_ISLNK(found.st.st_mode) && (flags & kFollowLink)) {
    // Where the link leads is walked from the root, with the directories it came through.
    components.push_back(found.leaf);
    FoundName target;
    if (int walked = Walk(memo, *root, components, flags, target); walked != 0) return walked;
    found = std::move(target);
  }
  return 0;
}

void DirectoryMemo::Changing(const Directory& dir) {
  Names* names = Kept(dir);
  if (names == nullptr) return;
  struct stat st{};
  names->current = fstat(dir.fd(), &st) == 0 && Nanoseconds(st.st_mtim) == names->modifiedNs;
}

void DirectoryMemo::Changed(const Directory& dir, const std::string& leaf, bool exists) {
  auto kept = names_.find(KeyOf(dir));
  if (kept == names_.end()) return;
  Names& names = kept->second;
  struct stat st{};
  if (!names.current || fstat(dir.fd(), &st) != 0) {
    names_.erase(kept);
    return;
  }
  const std::string key = UpperAscii(leaf);
  auto hit = names.byUpper.find(key);
  const bool known = hit != names.byUpper.end();
  bool followed = true;
  if (exists) {
    // A new name is added; a name already there stays. Another spelling beside known
    // ones cannot be placed without reading the directory.
    if (!known) {
      names.byUpper.emplace(key, Spellings{leaf, 1});
    } else if (hit->second.first != leaf) {
      followed = false;
    }
  } else if (known && hit->second.count == 1 && hit->second.first == leaf) {
    names.byUpper.erase(hit);
  } else if (known && hit->second.count > 1 && hit->second.first != leaf) {
    --hit->second.count;
  } else {
    followed = false;  // unknown, or the first spelling gone with others left
  }
  if (!followed) {
    names_.erase(kept);
    return;
  }
  // The directory's time is now that of the program's own change; any later change by
  // another program moves it on and is seen.
  names.modifiedNs = Nanoseconds(st.st_mtim);
}

}  // namespace vnt
