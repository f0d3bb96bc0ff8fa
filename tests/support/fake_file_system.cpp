/*
 * Holds files as shared objects under normalized names and answers file calls with DOS codes,
 * without touching the disk. Key turns a name into its map key, and Enter counts and logs the
 * call, runs the test's hook and looks for a planted fault; the real work comes after that. Names
 * and open handles point to the same file objects, so data outlives a deleted name while a handle
 * is open, and links share one content. Handles carry their own position and access. The setup and
 * query methods for tests bypass Enter and leave the log and counts alone.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <functional>

#include "platform/host_file_system.h"

namespace vnt::test {
namespace {


bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

}  // namespace

// The object's address serves as the file's identity, so two links compare equal. Links are
// counted by scanning the map for names of this object; a file that is open but already deleted,
// or unnamed, has 0.
FileIdentity FakeFileSystem::IdentityOf(const File& file) const {
  FileIdentity identity{file.kind, 1, reinterpret_cast<uintptr_t>(&file),
                        static_cast<int64_t>(file.data.size())};
  identity.links = static_cast<uint64_t>(std::count_if(files_.begin(), files_.end(),
                                                       [&](const auto& named) {
                                                         return named.second.get() == &file;
                                                       }));
  identity.modifiedNs = file.stamp.hostNs;
  identity.mode = file.mode;
  identity.owner = file.owner;
  identity.group = file.group;
  return identity;
}

// The result is the form in which the maps hold names, so look-ups must go through here:
// "c:/pcb/dir1/" becomes "C:\PCB\DIR1". A root such as "C:\" keeps its backslash, because without
// it the name would mean the drive's current directory.
std::string FakeFileSystem::Key(const std::string& name) {
  std::string key = Upper(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (key.size() > 1 && key.back() == '\\' && key[key.size() - 2] != ':') key.pop_back();
  // As DOS and the host resolver have it, "README." is README; patterns keep their dot.
  const size_t n = key.size();
  // One trailing dot goes, but "." and ".." stay, and so does a pattern such as "*.", where the
  // dot is part of the mask.
  if (n >= 2 && key[n - 1] == '.' && key[n - 2] != '.' && key[n - 2] != '\\' &&
      key[n - 2] != ':' && !HasWildcards(key)) {
    key.pop_back();
  }
  return key;
}

// "C:\PCB\DIR1" gives "C:\PCB", "C:\PCB" gives "C:\", "C:DIR1" gives "C:" and a bare "DIR1" gives
// the empty key, the working directory. A root is its own parent.
std::string FakeFileSystem::ParentKey(const std::string& key) {
  const size_t split = key.find_last_of("\\:");
  if (split == std::string::npos) return "";
  if (key[split] == ':' || split == 0 || key[split - 1] == ':') return key.substr(0, split + 1);
  return key.substr(0, split);
}

bool FakeFileSystem::DirectoryExists(const std::string& key) const {
  // The working directory and every drive's root always exist.
  if (key.empty() || key == "\\" || (key.size() <= 3 && key[1] == ':')) return true;
  return directories_.count(key) != 0;
}

void FakeFileSystem::AddDirectory(const std::string& name) {
  // Climbs from the directory towards the root and stops at the first one that exists. It ends
  // because roots and the empty key exist without being stored.
  for (std::string key = Key(name); !DirectoryExists(key); key = ParentKey(key)) {
    directories_.insert(key);
  }
}

// Overwriting puts a new object under the name. Handles opened earlier, and other links to the old
// file, keep the old object and its bytes.
void FakeFileSystem::AddFile(const std::string& name, const std::string& bytes, DosFileTime stamp,
                             int attributes) {
  const std::string key = Key(name);
  AddDirectory(ParentKey(key));
  auto file = std::make_shared<File>();
  file->spelled = name;
  file->data = bytes;
  file->stamp = stamp;
  file->attributes = attributes;
  files_[key] = file;
}

void FakeFileSystem::AddOtherKind(const std::string& name, FileKind kind) {
  AddFile(name, "");
  files_[Key(name)]->kind = kind;
}

bool FakeFileSystem::Exists(const std::string& name) const { return files_.count(Key(name)) != 0; }

std::string FakeFileSystem::Contents(const std::string& name) const {
  auto it = files_.find(Key(name));
  return it == files_.end() ? std::string() : it->second->data;
}

DosFileTime FakeFileSystem::TimeOf(const std::string& name) const {
  auto it = files_.find(Key(name));
  return it == files_.end() ? DosFileTime{} : it->second->stamp;
}

std::vector<std::string> FakeFileSystem::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [key, file] : files_) names.push_back(file->spelled);
  return names;
}

// The file must exist: at() throws std::out_of_range for an unknown name, so a misspelled name in
// a test shows at once. SetOwnership and IdentityOfName behave the same way.
void FakeFileSystem::Append(const std::string& name, const std::string& bytes) {
  files_.at(Key(name))->data += bytes;
}

void FakeFileSystem::SetOwnership(const std::string& name, uint32_t mode, uint32_t owner,
                                  uint32_t group) {
  File& file = *files_.at(Key(name));
  file.mode = mode;
  file.owner = owner;
  file.group = group;
}

FileIdentity FakeFileSystem::IdentityOfName(const std::string& name) const {
  return IdentityOf(*files_.at(Key(name)));
}

// The range is stored with both ends included: nth 2 with times 3 covers calls 2 to 4. The key
// stays empty, which tells Enter to match by call number.
void FakeFileSystem::FailNth(FsOp op, int nth, int code, int times) {
  Fault f;
  f.op = op;
  f.first = nth;
  f.last = times < 0 ? -1 : nth + times - 1;
  f.code = code;
  faults_.push_back(f);
}

// A key that is not empty makes Enter match by file and use remaining; first and last are then
// ignored.
void FakeFileSystem::FailFile(FsOp op, const std::string& name, int code, int times) {
  Fault f;
  f.op = op;
  f.key = Key(name);
  f.remaining = times;
  f.code = code;
  faults_.push_back(f);
}

void FakeFileSystem::ShortWriteNth(int nth, size_t keep) {
  Fault f;
  f.op = FsOp::kWrite;
  f.first = f.last = nth;
  f.shortWrite = true;
  f.keep = keep;
  faults_.push_back(f);
}

// The call is counted and logged before anything can fail, so failed calls show up too. The hook
// runs before the faults are searched, so a fault it adds can hit this same call. Faults are tried
// in the order they were added and the first match wins; later ones are not used up by this call.
int FakeFileSystem::Enter(FsOp op, const std::string& entry, const std::string& key,
                          const Fault** fired) {
  const int n = ++calls_[static_cast<int>(op)];
  log.push_back(entry);
  if (onCall) onCall(entry);
  for (Fault& f : faults_) {
    if (f.op != op) continue;
    if (f.key.empty()) {
      if (n < f.first || (f.last != -1 && n > f.last)) continue;
    } else {
      if (f.key != key || f.remaining == 0) continue;
      // A count of -1 is left as it is and so never runs out; a positive count drops to 0, after
      // which the fault is passed over.
      if (f.remaining > 0) --f.remaining;
    }
    if (fired != nullptr) *fired = &f;
    // A short write is no error, so it gives 0 and reaches Write through fired. That pointer leads
    // into faults_ and holds only until another fault is added.
    return f.shortWrite ? 0 : f.code;
  }
  return 0;
}

// Null means the handle is not open. The pointer stays valid while other handles come and go,
// since map nodes do not move, but not after its own handle is closed.
FakeFileSystem::Handle* FakeFileSystem::HandleOf(DosHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

int FakeFileSystem::OpenIdentified(const std::string& name, int access, DosHandle& handle,
                                   std::optional<FileIdentity>& opened) {
  handle = kNoHandle;
  opened.reset();
  const std::string key = Key(name);
  if (int code = Enter(FsOp::kOpen, "open " + name, key)) return code;
  // With the flag bits masked off, what is left must be 0 (read), 1 (write) or 2 (both); anything
  // else gives 12.
  access &= ~(kOpenNoLink | kOpenAppend);
  if (access < 0 || access > 2) return 12;
  auto it = files_.find(key);
  if (it == files_.end()) return DirectoryExists(key) ? 5 : Missing(key);
  if (it->second->kind != FileKind::kRegular) return 5;
  handle = nextHandle_++;
  // The handle shares ownership of the file, so deleting or replacing the name later does not take
  // the bytes from under it.
  handles_[handle] = Handle{it->second, name, key, access, 0};
  opened = IdentityOf(*it->second);
  return 0;
}

int FakeFileSystem::Create(const std::string& name, Creation how, DosHandle& handle) {
  handle = kNoHandle;
  // No entry is made in files_, so the file lives just as long as a handle to it. Its empty key
  // also keeps it out of OpenHandles.
  if (how == Creation::kUnnamed) {
    // Unnamed files are neither logged nor counted: no call of the program's own makes them.
    handle = nextHandle_++;
    handles_[handle] = Handle{std::make_shared<File>(), "", "", 2, 0};
    return 0;
  }
  const std::string key = Key(name);
  if (int code = Enter(FsOp::kCreateNew, "createnew " + name, key)) return code;
  if (!DirectoryExists(ParentKey(key))) return 3;
  if (DirectoryExists(key) || files_.count(key) != 0) return 5;
  auto& file = files_[key];
  file = std::make_shared<File>();
  file->spelled = name;
  handle = nextHandle_++;
  handles_[handle] = Handle{file, name, key, 2, 0};
  return 0;
}

// Files are told apart by the object that holds them: a link made by Link shares it.
int FakeFileSystem::Stat(const std::string& name, LookAt at, FileIdentity& identity) {
  const std::string key = Key(name);
  if (at == LookAt::kCreation) {
    if (int code = Enter(FsOp::kIdentify, "may create beside " + name, key)) return code;
    return DirectoryExists(ParentKey(key)) ? 0 : 3;
  }
  if (at == LookAt::kFileSystem) {
    if (int code = Enter(FsOp::kIdentify, "free space " + name, key)) return code;
    if (!DirectoryExists(key)) return 3;
    // The last field, which holds the size for a file, carries the free bytes here.
    identity = FileIdentity{FileKind::kDirectory, 1, 0, freeBytes};
    return 0;
  }
  if (int code = Enter(FsOp::kIdentify, "identify " + name, key)) return code;
  if (DirectoryExists(key)) {
    // Hashing the key gives a directory the same identity under different spellings, such as
    // "c:/pcb" and "C:\PCB".
    identity = FileIdentity{FileKind::kDirectory, 1, std::hash<std::string>{}(key)};
    return 0;
  }
  auto it = files_.find(key);
  if (it == files_.end()) return Missing(key);
  identity = IdentityOf(*it->second);
  return 0;
}

// Without a stamp the call is neither counted nor logged, and no planted fault can hit it. With
// one it counts as kTimes.
int FakeFileSystem::StatHandle(DosHandle handle, FileIdentity& identity, DosFileTime* stamp) {
  Handle* h = HandleOf(handle);
  if (stamp != nullptr) {
    // The stamp as it was given, packed words and all.
    if (int code = Enter(FsOp::kTimes, "gettime " + (h ? h->name : "?"), h ? h->key : "")) return code;
  }
  if (h == nullptr) return kBadHandle;
  identity = IdentityOf(*h->file);
  if (stamp != nullptr) *stamp = h->file->stamp;
  return 0;
}

// The handle is looked up before Enter so that the log and faults by file know its name; a bad
// handle is logged as "?". Reading at or past the end succeeds with got 0. With 10 bytes, position
// 8 and count 5, got is 2.
int FakeFileSystem::Read(DosHandle handle, char* buffer, size_t count, size_t& got) {
  got = 0;
  Handle* h = HandleOf(handle);
  if (int code = Enter(FsOp::kRead, "read " + (h ? h->name : "?"), h ? h->key : "")) return code;
  if (h == nullptr || h->access == 1) return h ? 5 : kBadHandle;
  const std::string& data = h->file->data;
  if (h->position < static_cast<int64_t>(data.size())) {
    got = std::min(count, data.size() - static_cast<size_t>(h->position));
    std::copy_n(data.data() + h->position, got, buffer);
    h->position += static_cast<int64_t>(got);
  }
  return 0;
}

int FakeFileSystem::Write(DosHandle handle, const char* buffer, size_t count, size_t& written) {
  written = 0;
  Handle* h = HandleOf(handle);
  const Fault* fired = nullptr;
  if (int code = Enter(FsOp::kWrite, "write " + (h ? h->name : "?"), h ? h->key : "", &fired)) {
    return code;
  }
  if (h == nullptr || h->access == 0) return h ? 5 : kBadHandle;
  // A short write of keep 10 on a count of 100 stores 10 bytes, moves the position by 10 and still
  // returns 0, so the caller can tell only from written.
  const size_t n = fired != nullptr ? std::min(count, fired->keep) : count;
  std::string& data = h->file->data;
  // Writing beyond the end fills the gap with zeros: 4 bytes of data, position 6 and n 2 give 8
  // bytes, with bytes 4 and 5 zero.
  if (data.size() < static_cast<size_t>(h->position) + n) data.resize(h->position + n, '\0');
  std::copy_n(buffer, n, data.begin() + h->position);
  h->position += static_cast<int64_t>(n);
  written = n;
  return 0;
}

// Origin 0 counts from the start, 1 from the current position, 2 from the end. A position past the
// end is allowed and does not grow the file; Write or SetLengthHere does that. On failure both
// positions keep their values.
int FakeFileSystem::Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) {
  Handle* h = HandleOf(handle);
  if (int code = Enter(FsOp::kSeek, "seek " + (h ? h->name : "?"), h ? h->key : "")) return code;
  if (h == nullptr) return kBadHandle;
  int64_t base = 0;
  if (origin == 1) base = h->position;
  else if (origin == 2) base = static_cast<int64_t>(h->file->data.size());
  else if (origin != 0) return 1;
  if (base + offset < 0) return 25;
  h->position = base + offset;
  position = h->position;
  return 0;
}

// The new length is the handle's position, so a caller seeks first. The file is cut there or
// extended with zeros.
int FakeFileSystem::SetLengthHere(DosHandle handle) {
  Handle* h = HandleOf(handle);
  if (int code = Enter(FsOp::kSetLength, "setlength " + (h ? h->name : "?"), h ? h->key : "")) {
    return code;
  }
  if (h == nullptr) return kBadHandle;
  if (h->access == 0) return 5;
  h->file->data.resize(static_cast<size_t>(h->position), '\0');
  return 0;
}

// A planted failure returns before the erase, so the handle stays open and OpenHandles still
// counts it.
int FakeFileSystem::Close(DosHandle handle) {
  Handle* h = HandleOf(handle);
  if (int code = Enter(FsOp::kClose, "close " + (h ? h->name : "?"), h ? h->key : "")) return code;
  if (h == nullptr) return kBadHandle;
  handles_.erase(handle);
  return 0;
}

int FakeFileSystem::ChangeOne(DosHandle handle, FsOp op, const char* verb,
                              const std::function<void(File&)>& make) {
  Handle* h = HandleOf(handle);
  if (int code = Enter(op, verb + (h ? h->name : "?"), h ? h->key : "")) return code;
  if (h == nullptr) return kBadHandle;
  make(*h->file);
  return 0;
}

// Owner, mode and time are applied in that order, each as a logged call of its own. The first
// failure ends the work, and changes already made remain.
int FakeFileSystem::Change(DosHandle handle, const FileChange& change) {
  if (change.owner) {
    const FileChange::Owner owner = *change.owner;
    if (int code = ChangeOne(handle, FsOp::kOwner, "setowner ", [&](File& file) {
          file.owner = owner.owner;
          file.group = owner.group;
        })) {
      return code;
    }
  }
  if (change.mode) {
    const uint32_t mode = *change.mode & 07777;
    if (int code = ChangeOne(handle, FsOp::kOwner, "setmode ", [&](File& file) { file.mode = mode; })) {
      return code;
    }
  }
  if (!change.time) return 0;
  const DosFileTime stamp = *change.time;
  return ChangeOne(handle, FsOp::kTimes, "settime ", [&](File& file) { file.stamp = stamp; });
}

// Nothing is buffered here, so syncing changes no data; the call exists to be logged, failed on
// demand and checked for a valid handle or directory.
int FakeFileSystem::Synchronize(const std::string& name, DosHandle handle, SyncScope scope) {
  if (scope == SyncScope::kDirectoryOf) {
    const std::string key = Key(name);
    if (int code = Enter(FsOp::kSyncDir, "syncdir " + name, key)) return code;
    return DirectoryExists(ParentKey(key)) ? 0 : 3;
  }
  Handle* h = HandleOf(handle);
  const std::string verb = scope == SyncScope::kFile ? "sync " : "syncfs ";
  if (int code = Enter(FsOp::kSync, verb + (h ? h->name : "?"), h ? h->key : "")) return code;
  return h == nullptr ? kBadHandle : 0;
}

int FakeFileSystem::CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) {
  copied = 0;
  Handle* from = HandleOf(in);
  Handle* to = HandleOf(out);
  const std::string entry = "copy " + (from ? from->name : "?") + " " + (to ? to->name : "?");
  // Faults by file match the source's key here, not the target's.
  if (int code = Enter(FsOp::kCopy, entry, from ? from->key : "")) return code;
  if (!copyRangeSupported) return 1;
  if (from == nullptr || to == nullptr) return kBadHandle;
  const std::string& data = from->file->data;
  // The start is held to the data's size because substr throws beyond it. At the end the piece is
  // empty, and the call succeeds with copied 0.
  const size_t start = static_cast<size_t>(std::min<int64_t>(from->position, data.size()));
  // The piece is a copy, so it survives the resize below even when both handles are on the same
  // file.
  const std::string piece = data.substr(start, count);
  std::string& target = to->file->data;
  if (target.size() < to->position + piece.size()) target.resize(to->position + piece.size(), '\0');
  std::copy(piece.begin(), piece.end(), target.begin() + to->position);
  from->position += static_cast<int64_t>(piece.size());
  to->position += static_cast<int64_t>(piece.size());
  copied = piece.size();
  return 0;
}

int FakeFileSystem::Delete(const std::string& name) {
  const std::string key = Key(name);
  if (int code = Enter(FsOp::kDelete, "delete " + name, key)) return code;
  // Only the name is erased; links and open handles keep the file itself. A directory cannot be
  // deleted this way and gives 5.
  if (files_.erase(key) == 0) return DirectoryExists(key) ? 5 : Missing(key);
  return 0;
}

int FakeFileSystem::GiveName(const std::string& from, const std::string& to, Naming how) {
  switch (how) {
    case Naming::kRename: return TakeName(FsOp::kRename, "rename ", from, to, /*replace=*/false);
    case Naming::kReplace: return TakeName(FsOp::kReplace, "replace ", from, to, /*replace=*/true);
    case Naming::kLink: break;
  }
  return MakeLink(from, to);
}

// The file object moves to the new name unchanged, so its identity, stamp and open handles carry
// over. Handles keep the name and key they were opened with. Faults by file match the old name.
int FakeFileSystem::TakeName(FsOp op, const std::string& verb, const std::string& from,
                             const std::string& to, bool replace) {
  const std::string source = Key(from), target = Key(to);
  if (int code = Enter(op, verb + from + " " + to, source)) return code;
  auto it = files_.find(source);
  if (it == files_.end()) return Missing(source);
  if ((!replace && files_.count(target) != 0) || DirectoryExists(target)) return 5;
  if (!DirectoryExists(ParentKey(target))) return 3;
  // By default, moving "C:\PCB\A" to "C:\FILES\A" gives 17, while a new name within C:\PCB works.
  if (!oneFileSystem && ParentKey(source) != ParentKey(target)) return 17;
  auto file = it->second;
  files_.erase(it);
  file->spelled = to;
  files_[target] = file;
  return 0;
}

int FakeFileSystem::MakeLink(const std::string& from, const std::string& to) {
  const std::string source = Key(from), target = Key(to);
  if (int code = Enter(FsOp::kLink, "link " + from + " " + to, source)) return code;
  if (!linksSupported) return 1;
  auto it = files_.find(source);
  if (it == files_.end()) return Missing(source);
  if (files_.count(target) != 0 || DirectoryExists(target)) return 5;
  if (!DirectoryExists(ParentKey(target))) return 3;
  // Both names now hold one object: bytes written through either are seen through both, and
  // IdentityOf counts the extra link.
  files_[target] = it->second;
  return 0;
}

// Only the last part of the pattern is a mask; the directory must match exactly. Results are
// upper-case names without a path, files and directories sorted together.
int FakeFileSystem::Find(const std::string& pattern, int attributes, std::vector<std::string>& names) {
  names.clear();
  const std::string key = Key(pattern);
  if (int code = Enter(FsOp::kFind, "find " + pattern, key)) return code;
  const std::string dir = ParentKey(key);
  if (!DirectoryExists(dir)) return 3;
  const size_t split = key.find_last_of("\\:");
  const std::string mask = split == std::string::npos ? key : key.substr(split + 1);
  auto consider = [&](const std::string& entryKey, int attrs) {
    if (ParentKey(entryKey) != dir) return;
    const size_t cut = entryKey.find_last_of("\\:");
    const std::string last = cut == std::string::npos ? entryKey : entryKey.substr(cut + 1);
    if (!DosWildcardMatch(mask, last)) return;
    // A hidden, system or directory entry is listed only if attributes has that bit too. Other
    // bits, such as archive, do not keep an entry out.
    if ((attrs & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attributes) != 0) return;
    names.push_back(last);
  };
  for (const auto& [fileKey, file] : files_) consider(fileKey, file->attributes);
  for (const std::string& dirKey : directories_) consider(dirKey, kAttrDirectory);
  std::sort(names.begin(), names.end());
  if (!names.empty()) return 0;
  // When nothing matches, a mask with wildcards gives 18 (no more files) and a plain name gives 2
  // (file not found).
  return HasWildcards(mask) ? 18 : 2;
}

// No lock is recorded; the answers come from runLockHeldElsewhere and lockedByOthers, which the
// test sets. A valid handle is checked by the key it was opened under, even if the file has since
// been renamed.
int FakeFileSystem::Lock(const std::string& name, DosHandle handle, LockUse use) {
  if (use == LockUse::kHoldForRun) {
    const std::string key = Key(name);
    if (int code = Enter(FsOp::kLock, "runlock " + name, key)) return code;
    if (files_.count(key) == 0) return Missing(key);
    return runLockHeldElsewhere ? kLockViolation : 0;
  }
  if (handle != kNoHandle) {
    Handle* h = HandleOf(handle);
    if (h == nullptr) return kBadHandle;
    if (int code = Enter(FsOp::kLock, "locked " + h->name, h->key)) return code;
    return LockedKey(h->key) ? kLockViolation : 0;
  }
  const std::string key = Key(name);
  if (int code = Enter(FsOp::kLock, "locked " + name, key)) return code;
  if (files_.count(key) == 0) return Missing(key);
  return LockedKey(key) ? kLockViolation : 0;
}

bool FakeFileSystem::LockedKey(const std::string& key) const {
  for (const std::string& locked : lockedByOthers) {
    // The set holds names as the test spelled them, so each is normalized before it is compared.
    if (Key(locked) == key) return true;
  }
  return false;
}

int FakeFileSystem::OpenHandles() const {
  return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                        [](const auto& open) { return !open.second.key.empty(); }));
}

// The new handle shares the file's bytes but starts at position 0 and moves on its own. Like the
// creation of an unnamed file, this is not logged or counted.
int FakeFileSystem::ReopenUnnamed(DosHandle file, DosHandle& handle) {
  Handle* of = HandleOf(file);
  if (of == nullptr) return kBadHandle;
  handle = nextHandle_++;
  handles_[handle] = Handle{of->file, "", "", 2, 0};
  return 0;
}

}  // namespace vnt::test
