#include "platform/path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cstdlib>
#include <vector>

namespace vnt {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// DOS reads a name that ends in one dot as the name without it ("README." is README),
// and so does the directory search; "." and ".." and names ending in ".." stay.
bool EndsInOneDot(const std::string& component) {
  const size_t n = component.size();
  return n >= 2 && component[n - 1] == '.' && component[n - 2] != '.';
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The directory as it stands is the one seen before, and nothing was added to it or
// taken from it since: its time has not moved.
bool Unchanged(const struct stat& now, dev_t device, ino_t inode, int64_t modifiedNs) {
  return now.st_dev == device && now.st_ino == inode && Nanoseconds(now.st_mtim) == modifiedNs;
}

// A directory changed this long before it was read cannot change again without its
// time moving on, even on file systems with coarse time stamps.
constexpr int64_t kSettledNs = 1000000000;

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

PathResolver::PathResolver(EnvLookup env) : env_(std::move(env)) {}

PathResolver::~PathResolver() {
  if (held_.fd >= 0) close(held_.fd);
}

const std::optional<std::string>& PathResolver::DriveRoot(char drive) const {
  // The environment of a run does not change: each drive's is read once.
  const size_t at = static_cast<size_t>(drive - 'A');
  if ((drivesRead_ & (1u << at)) == 0) {
    driveRoots_[at] = env_(std::string("VNT_DRIVE_") + drive);
    drivesRead_ |= 1u << at;
  }
  return driveRoots_[at];
}

std::optional<std::string> PathResolver::FindEntry(const std::string& dir, const std::string& name,
                                                   Exact exact, bool* noDirectory,
                                                   struct stat* dirSeen) const {
  const std::string where = dir.empty() ? "." : dir;
  if (exact == Exact::kUnknown && Exists(Join(where, name))) return name;
  // The name as spelled, looked at only once another spelling is found: an exact match
  // wins.
  auto found = [&](const std::string& spelling) -> std::optional<std::string> {
    if (exact == Exact::kLookedLast && spelling != name && Exists(Join(where, name))) return name;
    return spelling;
  };
  struct stat st{};
  if (stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (noDirectory != nullptr) *noDirectory = true;
    return std::nullopt;
  }
  if (dirSeen != nullptr) *dirSeen = st;

  const std::string key = UpperAscii(name);
  auto it = listings_.find(where);
  if (it != listings_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino) {
    const Listing& known = it->second;
    auto hit = known.byUpper.find(key);
    // A name found before is checked, so a stale listing never gives a missing entry.
    if (hit != known.byUpper.end() && Exists(Join(where, hit->second.first))) {
      return found(hit->second.first);
    }
    if (hit == known.byUpper.end() && known.complete && known.modifiedNs == Nanoseconds(st.st_mtim)) {
      return std::nullopt;
    }
  }

  DIR* d = opendir(where.c_str());
  if (d == nullptr) return std::nullopt;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Listing listing;
  listing.device = st.st_dev;
  listing.inode = st.st_ino;
  listing.modifiedNs = Nanoseconds(st.st_mtim);
  listing.complete = Nanoseconds(now) - listing.modifiedNs > kSettledNs;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // Of several spellings that differ only in case, the smallest wins, so that the
    // choice does not depend on the order of the directory.
    Spellings& spellings = listing.byUpper[UpperAscii(entry)];
    if (spellings.count++ == 0 || entry < spellings.first) spellings.first = entry;
  }
  closedir(d);
  std::optional<std::string> spelling;
  if (auto hit = listing.byUpper.find(key); hit != listing.byUpper.end()) {
    spelling = hit->second.first;
  }
  listings_[where] = std::move(listing);
  if (spelling) return found(*spelling);
  return spelling;
}

PathResolver::Listings::iterator PathResolver::ListingOf(const std::string& hostPath) const {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return listings_.find(std::string_view("."));
  // The directory as Resolve spelled it when it joined the name on: with or without
  // the slash.
  const std::string_view path(hostPath);
  auto it = listings_.find(path.substr(0, slash == 0 ? 1 : slash));
  return it != listings_.end() ? it : listings_.find(path.substr(0, slash + 1));
}

bool PathResolver::KnownDirectory(const std::string& hostPath, dev_t& device, ino_t& inode) const {
  const auto it = ListingOf(hostPath);
  if (it == listings_.end()) return false;
  device = it->second.device;
  inode = it->second.inode;
  return true;
}

void PathResolver::Created(std::string_view dosName, const std::string& hostPath,
                           const struct stat& st) const {
  created_.name.assign(dosName);
  created_.path = hostPath;
  created_.st = st;
}

bool PathResolver::LookAtDirectory(Listings::iterator it, struct stat& st) const {
  const Listing& listing = it->second;
  if (held_.fd < 0 || held_.path != it->first || held_.device != listing.device ||
      held_.inode != listing.inode) {
    // The open by its path is the look at it; what is held is the directory kept.
    const int fd = open(it->first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return false;
    }
    if (st.st_dev != listing.device || st.st_ino != listing.inode) {
      close(fd);
      return true;  // another directory stands there: what was kept is not its own
    }
    if (held_.fd >= 0) close(held_.fd);
    held_ = {it->first, fd, listing.device, listing.inode};
    return true;
  }
  return fstat(held_.fd, &st) == 0;
}

void PathResolver::Changing(const std::string& hostPath, const struct stat* dirSeen) const {
  last_.name.clear();
  created_.name.clear();
  const auto it = ListingOf(hostPath);
  if (it == listings_.end()) return;
  Listing& listing = it->second;
  struct stat st{};
  if (dirSeen != nullptr) {
    st = *dirSeen;
  } else if (!LookAtDirectory(it, st)) {
    listing.current = false;
    return;
  }
  listing.current = Unchanged(st, listing.device, listing.inode, listing.modifiedNs);
}

void PathResolver::Moving(const std::string& from, const std::string& to) const {
  Changing(from);
  // Within one directory a look at it serves both names.
  if (ListingOf(to) != ListingOf(from)) Changing(to);
}

void PathResolver::Changed(const std::string& hostPath, bool exists) const {
  const Change change{hostPath, exists};
  Follow(ListingOf(hostPath), std::span(&change, 1));
}

void PathResolver::Moved(const std::string& from, const std::string& to) const {
  const Change changes[] = {{from, false}, {to, true}};
  const auto source = ListingOf(from), target = ListingOf(to);
  if (source == target) {
    Follow(source, changes);
    return;
  }
  // Dropping the source's listing leaves the target's where it is.
  Follow(source, std::span(changes, 1));
  Follow(target, std::span(changes + 1, 1));
}

void PathResolver::Follow(Listings::iterator it, std::span<const Change> changes) const {
  last_.name.clear();
  if (it == listings_.end()) return;
  Listing& listing = it->second;
  struct stat st{};
  bool followed = listing.current && LookAtDirectory(it, st);
  for (const Change& change : changes) {
    if (!followed) break;
    const std::string& hostPath = change.hostPath;
    const size_t slash = hostPath.rfind('/');
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    const std::string key = UpperAscii(name);
    auto hit = listing.byUpper.find(key);
    const bool known = hit != listing.byUpper.end();
    if (change.exists) {
      // A new name is added; a name already there stays. Another spelling beside
      // known ones cannot be placed without reading the directory.
      if (!known) {
        listing.byUpper.emplace(key, Spellings{name, 1});
      } else if (hit->second.first != name) {
        followed = false;
      }
    } else if (known && hit->second.count == 1 && hit->second.first == name) {
      listing.byUpper.erase(hit);
    } else if (known && hit->second.count > 1 && hit->second.first != name) {
      --hit->second.count;
    } else {
      followed = false;  // unknown, or the first spelling gone with others left
    }
  }
  if (!followed) {
    listings_.erase(it);
    return;
  }
  // The directory's time is now that of the program's own change. Another program's
  // change in the same tick of the file system's clock would hide behind it; any later
  // one moves the time on and is seen.
  listing.modifiedNs = Nanoseconds(st.st_mtim);
  listing.complete = true;
}

int PathResolver::Spell(std::string_view dosName, Spelling& out) const {
  // The host would read such a name only up to its NUL, and so reach another file.
  if (dosName.find('\0') != std::string_view::npos) return 3;
  std::string& name = out.name;
  name.assign(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }

  std::string& base = out.base;
  base.clear();
  size_t rest = 0;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    const char drive = UpperAscii(name[0]);
    const std::optional<std::string>& root = DriveRoot(drive);
    if (!root || root->empty()) {
      if (unmappedNotice_ && drivesNoticed_.find(drive) == std::string::npos) {
        drivesNoticed_ += drive;
        unmappedNotice_(drive);
      }
      return 3;
    }
    base = *root;
    rest = 2;
  } else if (dosName.starts_with('/')) {
    base = "/";
    rest = 1;
  } else if (name.starts_with('/')) {
    const std::optional<std::string>& root = DriveRoot('C');
    base = (root && !root->empty()) ? *root : "/";
    rest = 1;
  }
  out.rest = rest;

  // A name whose every component exists as spelled is what the walk gives for it, as
  // an exact match wins. Not so for "." and "..": the walk keeps ".." at a drive's
  // root, the host would climb above it.
  std::string& spelled = out.spelled;
  spelled.reserve(base.size() + name.size() + 1);
  spelled = base;
  out.last = std::string::npos;
  out.parentLength = 0;
  out.plain = true;
  for (size_t pos = rest; pos < name.size();) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view component(name.data() + pos, slash - pos);
    if (component == "." || component == "..") out.plain = false;
    if (slash > pos) {
      out.parentLength = spelled.size();
      out.last = pos;
      if (!spelled.empty() && spelled.back() != '/') spelled += '/';
      spelled += component;
    }
    pos = slash + 1;
  }
  if (spelled.empty()) spelled = ".";
  return 0;
}

bool PathResolver::AsSpelled(std::string_view dosName, std::string& hostPath) const {
  last_.name.clear();
  Spelling spelling;
  if (Spell(dosName, spelling) != 0 || !spelling.plain) return false;
  hostPath = std::move(spelling.spelled);
  return true;
}

int PathResolver::Resolve(std::string_view dosName, std::string& hostPath, Seen* given,
                          Hint hint) const {
  Seen local;
  Seen* seen = given != nullptr ? given : &local;
  seen->what = Seen::What::kNotLooked;
  if (hint == Hint::kCreatedHere && !created_.name.empty() && dosName == created_.name) {
    last_.name.clear();
    created_.name.clear();
    hostPath = std::move(created_.path);
    seen->what = Seen::What::kThere;
    seen->st = created_.st;
    return 0;
  }
  if (!last_.name.empty()) {
    const bool again = dosName == last_.name;
    last_.name.clear();
    if (again && last_.there && hint == Hint::kJustSeen) {
      hostPath = std::move(last_.path);
      seen->what = Seen::What::kThere;
      seen->st = last_.st;
      return 0;
    }
    if (again && !last_.there) {
      struct stat st{};
      const struct stat& before = last_.dir;
      if (stat(last_.dirPath.c_str(), &st) == 0 &&
          Unchanged(st, before.st_dev, before.st_ino, Nanoseconds(before.st_mtim))) {
        hostPath = std::move(last_.path);
        seen->what = Seen::What::kMissing;
        seen->dir = st;
        return 0;
      }
    }
  }
  Spelling spelling;
  if (int code = Spell(dosName, spelling); code != 0) return code;
  const std::string& name = spelling.name;
  const std::string& base = spelling.base;
  const size_t rest = spelling.rest;
  const size_t last = spelling.last;  // where the last component begins
  const bool plain = spelling.plain;
  std::string& spelled = spelling.spelled;
  // A plain name with a directory before its last component: when that directory is
  // there as spelled, only the last component is looked for in it.
  const bool inSpelledParent =
      plain && last != std::string::npos && last > rest && spelling.parentLength > 0;
  // A name about to be created is looked for in its directory first: one look there
  // serves when the directory holds no spelling of it.
  const bool parentFirst = hint == Hint::kToCreate && inSpelledParent;
  if (plain && !parentFirst) {
    struct stat st{};
    if (lstat(spelled.c_str(), &st) == 0) {
      seen->what = Seen::What::kThere;
      seen->st = st;
      // The next resolution of the same name may take this look instead of its own.
      last_.name.assign(dosName);
      last_.there = true;
      last_.path = spelled;
      last_.st = st;
      hostPath = std::move(spelled);
      return 0;
    }
  }
  const std::string spelledParent = spelled.substr(0, spelling.parentLength);

  // Walk the components; once one is missing the rest are taken as spelled. As on DOS,
  // ".." takes the last component back off, and at the root of a drive it stays there.
  // When the directory exists as spelled (a file about to be created), only the last
  // component is looked up.
  std::string path = base;
  bool matching = true;
  struct Level {
    size_t length;  // of path before the component
    bool matching;
  };
  std::vector<Level> levels;
  size_t pos = rest;
  // The name was just found missing as spelled, or is to be created.
  bool lastOnly = false;
  bool missing = false;  // the last component alone was looked for, and is not there
  if (inSpelledParent) {
    path = spelledParent;
    pos = last;
    lastOnly = true;
  }
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string component = name.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty()) continue;
    if (component == "..") {
      if (!levels.empty()) {
        path.resize(levels.back().length);
        matching = levels.back().matching;
        levels.pop_back();
        continue;
      }
      if (!base.empty()) continue;  // a root has no parent
      // Above the working directory: the host takes it from there.
      path = Join(path, component);
      continue;
    }
    levels.push_back({path.size(), matching});
    if (matching && component != "." && component != "..") {
      bool noDirectory = false;
      const Exact exact = !lastOnly      ? Exact::kUnknown
                          : parentFirst ? Exact::kLookedLast
                                        : Exact::kMissing;
      std::optional<std::string> found =
          FindEntry(path, component, exact, &noDirectory, &seen->dir);
      if (lastOnly && noDirectory) {
        // The directory is not there as spelled either: the whole name is walked.
        lastOnly = false;
        path = base;
        pos = rest;
        levels.clear();
        continue;
      }
      const bool lastLook = lastOnly;
      lastOnly = false;
      bool shortened = false;
      if (!found && EndsInOneDot(component)) {
        component.pop_back();
        shortened = true;
        found = FindEntry(path, component);
      }
      if (found) {
        component = *found;
      } else {
        matching = false;
        missing = lastLook && !shortened;
      }
    }
    path = Join(path, component);
  }
  if (path.empty()) path = ".";
  hostPath = path;
  if (missing && path == spelled) {
    seen->what = Seen::What::kMissing;
    last_.name.assign(dosName);
    last_.there = false;
    last_.path = path;
    last_.dirPath = spelledParent;
    last_.dir = seen->dir;
  }
  return 0;
}

}  // namespace vnt
