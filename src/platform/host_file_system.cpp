#include "platform/host_file_system.h"
#include "platform/dos_codes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>

namespace vnt {
namespace {


// Any lock of another process on the open file: a record lock (OFD or classic, shared or
// exclusive, anywhere in it) or a flock. The flock probe is taken and given back at once.
bool HeldByOthers(int fd) {
  struct flock region{};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  int rc = fcntl(fd, F_OFD_GETLK, &region);
  if (rc != 0 && errno == EINVAL) {
    region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    rc = fcntl(fd, F_GETLK, &region);
  }
  if (rc == 0 && region.l_type != F_UNLCK) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock(fd, LOCK_UN);
  return false;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A call that a signal interrupted is made again: EINTR says nothing about the file.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    auto rc = call();
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

FileIdentity IdentityOf(const struct stat& st) {
  const FileKind kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                        : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                        : S_ISLNK(st.st_mode) ? FileKind::kLink
                                              : FileKind::kOther;
  FileIdentity identity{kind, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<int64_t>(st.st_size)};
  identity.links = static_cast<uint64_t>(st.st_nlink);
  identity.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.mode = static_cast<uint32_t>(st.st_mode & 07777);
  identity.owner = static_cast<uint32_t>(st.st_uid);
  identity.group = static_cast<uint32_t>(st.st_gid);
  return identity;
}

// The DOS words of a host time, in local time; DOS cannot go before 1980 or past 2107.
void PackLocal(time_t seconds, uint16_t& time, uint16_t& date) {
  tm local{};
  localtime_r(&seconds, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) {
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

time_t UnpackLocal(uint16_t time, uint16_t date) {
  tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  local.tm_isdst = -1;
  return mktime(&local);
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// One part (name or extension) against its pattern: "*" takes the rest, "?" one
// character or the end.
bool MatchPart(std::string_view pattern, std::string_view part) {
  size_t i = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || UpperAscii(p) != UpperAscii(part[i])) return false;
    ++i;
  }
  return i == part.size();
}

void SplitExtension(std::string_view name, std::string_view& base, std::string_view& ext) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

// The attribute bits a host entry shows as, as far as a search tells them apart; the
// entry's type from the directory saves a stat where the file system gives it. A link
// shows as what it points to (it is refused when it is acted on, should it lead out).
int AttributesOf(int dirFd, const char* name, unsigned char type = DT_UNKNOWN) {
  int attrs = name[0] == '.' ? kAttrHidden : 0;
  if (type == DT_UNKNOWN || type == DT_LNK) {
    struct stat st{};
    if (fstatat(dirFd, name, &st, 0) != 0) return attrs;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_CHR;
  }
  if (type == DT_DIR) {
    attrs |= kAttrDirectory;
  } else if (type != DT_REG) {
    attrs |= kAttrSystem;  // devices, pipes and sockets are no files to list
  }
  return attrs;
}

// Normal and read-only entries always match; hidden, system and directory entries
// only when the mask asks for them.
bool AttributesMatch(int entry, int mask) {
  const int special = entry & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~mask) == 0;
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view patternBase, patternExt, nameBase, nameExt;
  SplitExtension(pattern, patternBase, patternExt);
  SplitExtension(name, nameBase, nameExt);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExt, nameExt);
}

HostFileSystem::HostFileSystem(EnvLookup env) : drives_(std::move(env)) {}

int HostFileSystem::Look(const std::string& name, FoundName& found, int flags) {
  const int code = Resolve(drives_, memo_, name, found, flags);
  return code == kPathLeadsOut ? kPathNotFound : code;
}

HostFileSystem::~HostFileSystem() {
  if (runLock_ >= 0) close(runLock_);
}

int HostFileSystem::OpenIdentified(const std::string& name, int access, DosHandle& handle,
                                   std::optional<FileIdentity>& opened) {
  handle = kNoHandle;
  opened.reset();
  // A pipe or device must not hold the run up: the open does not wait, and what it
  // gives is refused below unless it is a regular file. A link has been followed (or
  // refused) by the resolution, so the open itself follows none.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  switch (access & 3) {
    case 0: flags |= O_RDONLY; break;
    case 1: flags |= O_WRONLY; break;
    case 2: flags |= O_RDWR; break;
    default: return 12;  // bad file access code
  }
  if ((access & kOpenAppend) != 0) flags |= O_APPEND;
  FoundName found;
  // A name there as spelled is opened at once, the open being its look; one that is not
  // (another spelling, a link) is looked for first and opened as it is found.
  int fd = -1;
  int err = ENOENT;
  if (Look(name, found, kNoLeafLook) == 0 && !found.exists && found.leaf != "." &&
      found.leaf != "..") {
    fd = Retried([&] { return openat(found.DirFd(), found.leaf.c_str(), flags); });
    err = fd < 0 ? errno : 0;
  }
  if (err == ENOENT || err == ELOOP) {
    const int look = (access & kOpenNoLink) ? 0 : kFollowLink;
    if (int code = Look(name, found, look); code != 0) return code;
    if (!found.exists) return kFileNotFound;
    if (S_ISLNK(found.st.st_mode)) return kAccessDenied;  // a link where a file was asked for
    fd = Retried([&] { return openat(found.DirFd(), found.leaf.c_str(), flags); });
    err = fd < 0 ? errno : 0;
  }
  if (fd < 0) {
    // A link put there since the look, or a FIFO without a reader that refuses a
    // write-only open that may not wait.
    if (err == ELOOP || err == ENXIO) return kAccessDenied;
    return DosCodeFromErrno(err);
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kAccessDenied;  // DOS opens no directory or device as a file
  }
  handle = fd;
  opened = IdentityOf(st);
  return 0;
}

int HostFileSystem::Create(const std::string& name, Creation how, DosHandle& handle) {
  handle = kNoHandle;
  if (how == Creation::kNew) return CreateNamed(name, handle);
  // In memory: nothing of it ever reaches a disk.
  const int fd = memfd_create("vnt", MFD_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno);
  handle = fd;
  return 0;
}

int HostFileSystem::CreateNamed(const std::string& name, DosHandle& handle) {
  handle = kNoHandle;
  // The name is made as spelled, in the directory that holds its place: O_EXCL is the
  // look, refusing whatever stands there (a link too, even one that points nowhere).
  // A directory kept from before that is gone is looked for again as it stands.
  int fd = -1;
  FoundName found;
  for (const int look : {kNoLeafLook, kAsSpelled}) {
    if (int code = Look(name, found, look); code != 0) return code;
    if (found.exists) return kAccessDenied;  // the name is taken, or is a directory
    memo_.Changing(*found.dir);
    fd = Retried([&] {
      return openat(found.DirFd(), found.leaf.c_str(),
                    O_RDWR | O_EXCL | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    });
    if (fd >= 0 || errno != ENOENT) break;
  }
  if (fd < 0) return errno == ELOOP || errno == ENXIO ? kAccessDenied : DosCodeFromErrno(errno);
  memo_.Changed(*found.dir, found.leaf, true);
  handle = fd;
  return 0;
}

int HostFileSystem::Stat(const std::string& name, LookAt at, FileIdentity& identity) {
  if (at == LookAt::kCreation) return MayCreateIn(name);
  if (at == LookAt::kFileSystem) return FileSystemOf(name, identity);
  const bool entry = at == LookAt::kEntry;
  FoundName found;
  const int flags = entry ? kCountSpellings : kFollowLink;
  if (int code = Resolve(drives_, memo_, name, found, flags); code != 0) return code;
  if (!found.exists) return kFileNotFound;
  identity = IdentityOf(found.st);
  if (entry) identity.spellings = std::max<uint32_t>(found.spellings, 1);
  return 0;
}

int HostFileSystem::StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) {
  struct stat st{};
  if (fstat(handle, &st) != 0) return DosCodeFromErrno(errno);
  identity = IdentityOf(st);
  if (stamp != nullptr) {
    PackLocal(st.st_mtim.tv_sec, stamp->time, stamp->date);
    stamp->hostNs = identity.modifiedNs;
  }
  return 0;
}

int HostFileSystem::Read(DosHandle handle, char* buffer, size_t count, size_t& got) {
  got = 0;
  const ssize_t n = Retried([&] { return read(handle, buffer, count); });
  if (n < 0) return DosCodeFromErrno(errno);
  got = static_cast<size_t>(n);
  return 0;
}

int HostFileSystem::Write(DosHandle handle, const char* buffer, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t n = write(handle, buffer + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosCodeFromErrno(errno);
    }
    if (n == 0) return kDiskFull;
    written += static_cast<size_t>(n);
  }
  return 0;
}

int HostFileSystem::Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) {
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return kInvalidFunction;
  }
  const off_t result = lseek(handle, static_cast<off_t>(offset), whence);
  if (result < 0) return DosCodeFromErrno(errno);
  position = result;
  return 0;
}

int HostFileSystem::SetLengthHere(DosHandle handle) {
  const off_t here = lseek(handle, 0, SEEK_CUR);
  if (here < 0) return DosCodeFromErrno(errno);
  return Retried([&] { return ftruncate(handle, here); }) == 0 ? 0 : DosCodeFromErrno(errno);
}

int HostFileSystem::Close(DosHandle handle) {
  // Linux frees the descriptor even when close reports EINTR, so it is not retried.
  if (close(handle) != 0 && errno != EINTR) return DosCodeFromErrno(errno);
  return 0;
}

int HostFileSystem::SetWriteTime(DosHandle handle, const DosFileTime& stamp) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // DOS keeps only the time of the last write
  if (stamp.hostNs != -1) {
    times[1].tv_sec = static_cast<time_t>(stamp.hostNs / 1000000000);
    times[1].tv_nsec = static_cast<long>(stamp.hostNs % 1000000000);
    if (times[1].tv_nsec < 0) {
      times[1].tv_nsec += 1000000000;
      --times[1].tv_sec;
    }
  } else {
    times[1].tv_sec = UnpackLocal(stamp.time, stamp.date);
    times[1].tv_nsec = 0;
  }
  return Retried([&] { return futimens(handle, times); }) == 0 ? 0 : DosCodeFromErrno(errno);
}

int HostFileSystem::Change(DosHandle handle, const FileChange& change) {
  if (change.owner &&
      Retried([&] { return fchown(handle, change.owner->owner, change.owner->group); }) != 0) {
    return DosCodeFromErrno(errno);
  }
  if (change.mode &&
      Retried([&] { return fchmod(handle, static_cast<mode_t>(*change.mode & 07777)); }) != 0) {
    return DosCodeFromErrno(errno);
  }
  return change.time ? SetWriteTime(handle, *change.time) : 0;
}

int HostFileSystem::Synchronize(const std::string& name, DosHandle handle, SyncScope scope) {
  if (scope == SyncScope::kDirectoryOf) return SyncDirectoryHolding(name);
  // Of a file, its data and size.
  const int err = Retried([&] {
    return scope == SyncScope::kFile ? fdatasync(handle) : syncfs(handle);
  }) == 0 ? 0 : errno;
  if (err == 0) return 0;
  if (err == EINVAL || err == EROFS) return 0;  // a pipe or device has nothing to sync
  return DosCodeFromErrno(err);
}

int HostFileSystem::CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) {
  copied = 0;
  const ssize_t n = Retried([&] { return copy_file_range(in, nullptr, out, nullptr, count, 0); });
  if (n >= 0) {
    copied = static_cast<size_t>(n);
    return 0;
  }
  switch (errno) {
    case EXDEV: case ENOSYS: case EOPNOTSUPP: case EINVAL: case EPERM: return kInvalidFunction;
    default: return DosCodeFromErrno(errno);
  }
}

int HostFileSystem::Delete(const std::string& name) {
  FoundName found;
  if (int code = Look(name, found); code != 0) return code;
  if (!found.exists) return kFileNotFound;
  // A link is removed itself, never what it points to.
  if (S_ISDIR(found.st.st_mode)) return kAccessDenied;
  Directory& dir = *found.dir;
  memo_.Changing(dir);
  if (Retried([&] { return unlinkat(dir.fd(), found.leaf.c_str(), 0); }) != 0) {
    const int err = errno;
    memo_.Changed(dir, found.leaf, err == ENOENT ? false : true);
    return DosCodeFromErrno(err);
  }
  memo_.Changed(dir, found.leaf, false);
  return 0;
}

int HostFileSystem::RenameFile(const std::string& from, const std::string& to) {
  FoundName source, target;
  if (int code = Look(from, source); code != 0) return code;
  if (!source.exists) return kFileNotFound;
  if (int code = Look(to, target); code != 0) return code;
  if (target.exists) return kAccessDenied;  // DOS renames to no name that is taken
  Directory& sourceDir = *source.dir;
  Directory& targetDir = *target.dir;
  memo_.Changing(sourceDir);
  if (&targetDir != &sourceDir) memo_.Changing(targetDir);
  int rc = Retried([&] {
    return renameat2(sourceDir.fd(), source.leaf.c_str(), targetDir.fd(), target.leaf.c_str(),
                     RENAME_NOREPLACE);
  });
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot refuse to replace in one step: look first.
    struct stat st{};
    if (fstatat(targetDir.fd(), target.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
    } else {
      rc = Retried([&] {
        return renameat(sourceDir.fd(), source.leaf.c_str(), targetDir.fd(), target.leaf.c_str());
      });
    }
  }
  const int err = rc == 0 ? 0 : errno;
  memo_.Changed(sourceDir, source.leaf, err != 0);
  memo_.Changed(targetDir, target.leaf, err == 0);
  return DosCodeFromErrno(err);
}

int HostFileSystem::ReplaceFile(const std::string& from, const std::string& to) {
  FoundName source, target;
  if (int code = Look(to, target); code != 0) return code;
  if (int code = Look(from, source); code != 0) return code;
  if (!source.exists) return kFileNotFound;
  Directory& sourceDir = *source.dir;
  Directory& targetDir = *target.dir;
  // The new file takes the old one's place for the board too: its owner and its rights,
  // so that nodes running as another user can still write a rewritten listing. Only root
  // may give a file away; for others the owner stays their own. Any other failure stops
  // the replacement, so the listing keeps its old text and its rights rather than taking
  // new rights in silence. The rights are given through a descriptor of the new file
  // itself, never through a name that something else may have been put at.
  const struct stat& old = target.st;
  const struct stat& ours = source.st;
  if (target.exists && S_ISREG(old.st_mode) &&
      !(S_ISREG(ours.st_mode) && ours.st_uid == old.st_uid && ours.st_gid == old.st_gid &&
        (ours.st_mode & 07777) == (old.st_mode & 07777))) {
    const int fd = Retried([&] {
      return openat(sourceDir.fd(), source.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    });
    if (fd < 0) return errno == ELOOP ? kAccessDenied : DosCodeFromErrno(errno);
    struct stat st{};
    int err = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EACCES : 0;
    if (err == 0 && (st.st_uid != old.st_uid || st.st_gid != old.st_gid) &&
        Retried([&] { return fchown(fd, old.st_uid, old.st_gid); }) != 0 && errno != EPERM) {
      err = errno;
    }
    if (err == 0 && Retried([&] { return fchmod(fd, old.st_mode & 07777); }) != 0) err = errno;
    close(fd);
    if (err != 0) return DosCodeFromErrno(err);
  }
  memo_.Changing(sourceDir);
  if (&targetDir != &sourceDir) memo_.Changing(targetDir);
  const int rc = Retried([&] {
    return renameat(sourceDir.fd(), source.leaf.c_str(), targetDir.fd(), target.leaf.c_str());
  });
  const int err = rc == 0 ? 0 : errno;
  memo_.Changed(sourceDir, source.leaf, err != 0);
  memo_.Changed(targetDir, target.leaf, err == 0 || target.exists);
  return DosCodeFromErrno(err);
}

int HostFileSystem::GiveName(const std::string& from, const std::string& to, Naming how) {
  switch (how) {
    case Naming::kRename: return RenameFile(from, to);
    case Naming::kReplace: return ReplaceFile(from, to);
    case Naming::kLink: break;
  }
  return LinkFile(from, to);
}

int HostFileSystem::LinkFile(const std::string& from, const std::string& to) {
  FoundName source, target;
  if (int code = Look(from, source); code != 0) return code;
  if (!source.exists) return kFileNotFound;
  if (int code = Look(to, target); code != 0) return code;
  if (target.exists) return kAccessDenied;
  Directory& targetDir = *target.dir;
  memo_.Changing(targetDir);
  const int rc = Retried([&] {
    return linkat(source.DirFd(), source.leaf.c_str(), targetDir.fd(), target.leaf.c_str(), 0);
  });
  const int err = rc == 0 ? 0 : errno;
  memo_.Changed(targetDir, target.leaf, err == 0);
  switch (err) {
    case 0: return 0;
    case EPERM: case ENOTSUP: case EXDEV: case EMLINK: case ENOSYS: return kInvalidFunction;
    default: return DosCodeFromErrno(err);
  }
}

namespace {

// 0 for a directory sync that went well or that the file system does not make.
int DirectorySyncCode(int err) { return err == 0 || err == EINVAL ? 0 : DosCodeFromErrno(err); }

}  // namespace

int HostFileSystem::SyncDirectoryHolding(const std::string& name) {
  FoundName found;
  if (int code = Look(name, found, kAsSpelled); code != 0) return code;
  const int fd = Retried([&] { return openat(found.DirFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DosCodeFromErrno(errno);
  const int rc = DirectorySyncCode(Retried([&] { return fsync(fd); }) == 0 ? 0 : errno);
  close(fd);
  return rc;
}

int HostFileSystem::Find(const std::string& pattern, int attributes, std::vector<std::string>& names) {
  names.clear();
  const size_t split = pattern.find_last_of("\\/:");
  const std::string dirName = split == std::string::npos ? "" : pattern.substr(0, split + 1);
  const std::string mask = split == std::string::npos ? pattern : pattern.substr(split + 1);
  FoundName where;
  if (int code = Look(dirName, where, kDirectory); code != 0) {
    return code == kFileNotFound ? kPathNotFound : code;
  }
  const int dirFd = where.DirFd();
  if (mask.empty()) return kNoMoreFiles;

  if (!HasWildcards(mask)) {
    // One name: look it up instead of reading the whole directory.
    FoundName found;
    if (int code = Look(pattern, found); code != 0) return code;
    if (!found.exists || found.leaf == "." || found.leaf == "..") return kFileNotFound;
    // The look has told the type already; only a link is followed by another stat.
    const struct stat& st = found.st;
    const unsigned char type = S_ISLNK(st.st_mode)  ? DT_LNK
                               : S_ISDIR(st.st_mode) ? DT_DIR
                               : S_ISREG(st.st_mode) ? DT_REG
                                                     : DT_CHR;
    if (!AttributesMatch(AttributesOf(found.DirFd(), found.leaf.c_str(), type), attributes)) {
      return kFileNotFound;
    }
    std::string shown = found.leaf;
    std::transform(shown.begin(), shown.end(), shown.begin(), UpperAscii);
    names.push_back(shown);
    return 0;
  }

  const int fd = Retried([&] { return openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return DosCodeFromErrno(errno);
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    const int err = errno;
    close(fd);
    return DosCodeFromErrno(err);
  }
  // A directory that cannot be read to its end must not pass for one with fewer files.
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (e == nullptr) {
      if (errno != 0) {
        const int code = DosCodeFromErrno(errno);
        closedir(d);
        names.clear();
        return code;
      }
      break;
    }
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (!DosWildcardMatch(mask, entry)) continue;
    if (!AttributesMatch(AttributesOf(dirFd, e->d_name, e->d_type), attributes)) continue;
    std::string shown(entry);
    std::transform(shown.begin(), shown.end(), shown.begin(), UpperAscii);
    names.push_back(shown);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names.empty() ? kNoMoreFiles : 0;
}

int HostFileSystem::OpenToLook(const std::string& name, int& fd) {
  fd = -1;
  FoundName found;
  if (int code = Look(name, found, kFollowLink); code != 0) return code;
  if (!found.exists) return kFileNotFound;
  fd = Retried([&] {
    return openat(found.DirFd(), found.leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd < 0) return errno == ELOOP ? kAccessDenied : DosCodeFromErrno(errno);
  return 0;
}

int HostFileSystem::Lock(const std::string& name, DosHandle handle, LockUse use) {
  return use == LockUse::kAskOthers ? LockedElsewhere(name, handle) : HoldLock(name);
}

int HostFileSystem::LockedElsewhere(const std::string& name, DosHandle handle) {
  if (handle != kNoHandle) return HeldByOthers(handle) ? kLockViolation : 0;
  int fd = -1;
  if (int code = OpenToLook(name, fd); code != 0) return code;
  const bool held = HeldByOthers(fd);
  close(fd);
  return held ? kLockViolation : 0;
}

int HostFileSystem::ReopenUnnamed(DosHandle file, DosHandle& handle) {
  // Only a file that CreateUnnamed made is opened again: it alone has seals to tell.
  if (fcntl(file, F_GET_SEALS) < 0) return errno == EBADF ? kBadHandle : kAccessDenied;
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  const int fd = Retried([&] { return open(path.c_str(), O_RDWR | O_CLOEXEC); });
  if (fd < 0) return DosCodeFromErrno(errno);
  handle = fd;
  return 0;
}

int HostFileSystem::HoldLock(const std::string& name) {
  int fd = -1;
  if (int code = OpenToLook(name, fd); code != 0) return code;
  // A flock belongs to this open file alone: no other open or close of the file by this
  // run gives it up, record locks of the board's nodes do not meet it, and it goes with
  // the process however that ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? kLockViolation : DosCodeFromErrno(err);
  }
  if (runLock_ >= 0) close(runLock_);
  runLock_ = fd;
  return 0;
}

int HostFileSystem::MayCreateIn(const std::string& name) {
  // Only the directory is asked about: the leaf is not looked at.
  FoundName found;
  if (int code = Look(name, found, kNoLeafLook); code != 0) return code;
  // Asked of the directory's own handle, as the kernel would judge a creation in it.
  if (faccessat(found.DirFd(), ".", W_OK | X_OK, AT_EACCESS) != 0) return DosCodeFromErrno(errno);
  return 0;
}

int HostFileSystem::FileSystemOf(const std::string& directory, FileIdentity& identity) {
  FoundName found;
  if (int code = Look(directory, found, kDirectory); code != 0) {
    return code == kFileNotFound ? kPathNotFound : code;
  }
  struct stat st{};
  struct statvfs space{};
  if (fstat(found.DirFd(), &st) != 0 || fstatvfs(found.DirFd(), &space) != 0) {
    return DosCodeFromErrno(errno);
  }
  identity = IdentityOf(st);
  identity.size = static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize);
  return 0;
}

std::string HostFileSystem::ShownPath(const std::string& name) {
  // Looking would tell of the unmapped drive once more.
  if (name.size() >= 2 && name[1] == ':' && !drives_.IsMapped(name[0])) return {};
  std::string head = name, tail;
  for (;;) {
    FoundName found;
    if (Look(head, found) == 0) {
      std::string path = found.HostPath() + tail;
      // A name without a drive is the working directory's: shown from the host's root.
      if (!path.starts_with('/')) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) {
          if (path == ".") {
            path = cwd;
          } else {
            path = std::string(cwd) + (path.starts_with("./") ? path.substr(1) : "/" + path);
          }
        }
      }
      return path;
    }
    const size_t split = head.find_last_of("\\/");
    if (split == std::string::npos) return {};
    std::string parent = head.substr(0, split);
    if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) parent += head[split];
    if (parent == head) return {};
    if (split + 1 < head.size()) tail = "/" + head.substr(split + 1) + tail;
    head = std::move(parent);
  }
}

}  // namespace vnt
