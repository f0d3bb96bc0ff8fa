// listing_floor: the least a rewrite of every listing can cost, for the benchmark.
//
//   listing_floor DIR        each file DIR/DIRn is copied to DIRn.$$$ and renamed over itself
//   listing_floor safe DIR   the same, with what a safe rewrite of a listing costs the file
//                            system: each listing is read whole, its copy created where
//                            nothing stands and put on stable storage, the listing asked
//                            twice whether another program locks it, looked at once by its
//                            name and through its handle, renamed over, and its directory
//                            synced, one listing after the other
//   listing_floor batch DIR  every copy written first, then one syncfs for all of them, then
//                            each listing looked at by its name and renamed over, then one
//                            sync of the directory
//   listing_floor job DIR FILES
//                            safe, with the looks the rewriting job of the benchmark needs
//                            besides: first every listing opened and its directory asked
//                            whether it takes a new file (the check before any change), then
//                            for each listing, before its rewrite, the download directory
//                            FILES/An of listing DIRn opened, a name that is not there looked
//                            at in it, and the directory read to its end (the look for a
//                            listed file in any letter case)
//
// Every file is reached through a handle on DIR (openat, fstatat, renameat), as a run
// reaches the names of a listing's directory. Nothing is read line by line: what each mode
// takes is what the file system alone costs for a board's listings, against which a real
// run's cost per listing is set.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kTemporarySuffix = ".$$$";

bool Fail(const std::string& what) {
  std::fprintf(stderr, "listing_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

bool IsListingName(std::string_view name) {
  return name.size() > 3 && name.starts_with("DIR") &&
         name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

// The listings of the directory, in the order the directory gives them.
bool ListingNames(int dir, const char* dirName, std::vector<std::string>& names) {
  const int copy = fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Fail(dirName);
  DIR* stream = fdopendir(copy);
  if (stream == nullptr) {
    close(copy);
    return Fail(dirName);
  }
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    if (IsListingName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  const bool ok = errno == 0;
  if (!ok) Fail(dirName);
  closedir(stream);
  return ok;
}

// The whole of an open file, read into the front of text, which only grows.
bool ReadWhole(int fd, std::vector<char>& text, size_t& used) {
  used = 0;
  for (;;) {
    if (used == text.size()) text.resize(std::max<size_t>(text.size() * 2, 64 * 1024));
    const ssize_t got = read(fd, text.data() + used, text.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  return true;
}

bool WriteWhole(int fd, const std::vector<char>& text, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t put = write(fd, text.data() + done, length - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

int CreateTemporary(int dir, const std::string& temporary) {
  return openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

// Whether another program locks the open listing, asked as a run asks it: an open-file
// record lock's test over the whole file, and a flock tried and given back at once.
bool LockedByAnother(int fd, bool& failed) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
    failed = true;
    return false;
  }
  if (probe.l_type != F_UNLCK) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return true;
    failed = true;
    return false;
  }
  if (flock(fd, LOCK_UN) != 0) failed = true;
  return false;
}

bool Unlocked(int fd, const std::string& name) {
  bool failed = false;
  if (LockedByAnother(fd, failed)) {
    std::fprintf(stderr, "listing_floor: %s: locked by another program\n", name.c_str());
    return false;
  }
  return !failed || Fail(name);
}

// The default: open, copy and rename, and nothing else.
bool CopyOver(int dir, const std::string& name, std::vector<char>& buffer) {
  const std::string temporary = name + kTemporarySuffix;
  const Fd in(openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return Fail(name);
  const Fd out(CreateTemporary(dir, temporary));
  if (!out.ok()) return Fail(temporary);
  if (buffer.size() < 64 * 1024) buffer.resize(64 * 1024);
  for (;;) {
    const ssize_t got = read(in.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 || write(out.get(), buffer.data(), static_cast<size_t>(got)) != got)
      return Fail(name);
  }
  if (renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) return Fail(temporary);
  return true;
}

// What a safe rewrite of one listing costs the file system.
bool SafeOver(int dir, const std::string& name, std::vector<char>& text) {
  const std::string temporary = name + kTemporarySuffix;
  const Fd in(openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return Fail(name);
  if (!Unlocked(in.get(), name)) return false;
  size_t length = 0;
  if (!ReadWhole(in.get(), text, length)) return Fail(name);
  Fd out(CreateTemporary(dir, temporary));
  if (!out.ok()) return Fail(temporary);
  if (!WriteWhole(out.get(), text, length)) return Fail(temporary);
  if (fdatasync(out.get()) != 0) return Fail(temporary);
  if (!Unlocked(in.get(), name)) return false;
  struct stat held {}, named {};
  if (fstat(in.get(), &held) != 0) return Fail(name);
  if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Fail(name);
  if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    std::fprintf(stderr, "listing_floor: %s: replaced while it was copied\n", name.c_str());
    return false;
  }
  if (renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) return Fail(temporary);
  if (fsync(dir) != 0) return Fail("directory sync");
  return out.Close() || Fail(temporary);
}

// The check before any change: every listing opens, and its directory takes a new file.
bool CheckAll(int dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const Fd in(openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {};
    if (!in.ok() || fstat(in.get(), &held) != 0) return Fail(name);
    if (faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return Fail("directory");
  }
  return true;
}

// A name looked for in a download directory and found in no spelling.
bool LookForMissing(int files, const std::string& listing, std::vector<char>& entries) {
  const std::string area = "A" + listing.substr(3);
  const Fd at(openat(files, area.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!at.ok() || fstat(at.get(), &st) != 0) return Fail(area);
  if (fstatat(at.get(), "MISSING.ZIP", &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    return Fail(area + "/MISSING.ZIP");
  }
  const Fd read(openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!read.ok() || fstat(read.get(), &st) != 0) return Fail(area);
  entries.resize(32 * 1024);
  for (;;) {
    const ssize_t got = getdents64(read.get(), entries.data(), entries.size());
    if (got < 0) return Fail(area);
    if (got == 0) return true;
  }
}

// Every copy written, one syncfs, every listing looked at and renamed, one directory sync.
bool BatchOver(int dir, const std::vector<std::string>& names, std::vector<char>& text) {
  for (const std::string& name : names) {
    const std::string temporary = name + kTemporarySuffix;
    Fd in(openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return Fail(name);
    size_t length = 0;
    if (!ReadWhole(in.get(), text, length)) return Fail(name);
    in.Close();
    Fd out(CreateTemporary(dir, temporary));
    if (!out.ok()) return Fail(temporary);
    if (!WriteWhole(out.get(), text, length)) return Fail(temporary);
    if (!out.Close()) return Fail(temporary);
  }
  if (syncfs(dir) != 0) return Fail("syncfs");
  for (const std::string& name : names) {
    const std::string temporary = name + kTemporarySuffix;
    struct stat named {};
    if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Fail(name);
    if (!S_ISREG(named.st_mode)) {
      std::fprintf(stderr, "listing_floor: %s: not a regular file\n", name.c_str());
      return false;
    }
    if (renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) return Fail(temporary);
  }
  if (fsync(dir) != 0) return Fail("directory sync");
  return true;
}

int Usage() {
  std::fputs("usage: listing_floor [safe|batch] DIR\n       listing_floor job DIR FILES\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { kCopy, kSafe, kBatch, kJob } mode = Mode::kCopy;
  const char* filesName = nullptr;
  if (argc == 4 && std::string_view(argv[1]) == "job") {
    mode = Mode::kJob;
    filesName = argv[3];
    --argc;
  } else if (argc == 3) {
    const std::string_view word = argv[1];
    if (word == "safe") {
      mode = Mode::kSafe;
    } else if (word == "batch") {
      mode = Mode::kBatch;
    } else {
      return Usage();
    }
  } else if (argc != 2) {
    return Usage();
  }
  const char* dirName = argv[argc - 1];
  const Fd dir(open(dirName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) {
    Fail(dirName);
    return 1;
  }
  std::vector<std::string> names;
  if (!ListingNames(dir.get(), dirName, names)) return 1;
  std::vector<char> buffer, entries;
  if (mode == Mode::kBatch) return BatchOver(dir.get(), names, buffer) ? 0 : 1;
  const Fd files(mode == Mode::kJob ? open(filesName, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
  if (mode == Mode::kJob) {
    if (!files.ok()) {
      Fail(filesName);
      return 1;
    }
    if (!CheckAll(dir.get(), names)) return 1;
  }
  for (const std::string& name : names) {
    if (mode == Mode::kJob && !LookForMissing(files.get(), name, entries)) return 1;
    const bool ok = mode == Mode::kCopy ? CopyOver(dir.get(), name, buffer)
                                        : SafeOver(dir.get(), name, buffer);
    if (!ok) return 1;
  }
  return 0;
}
