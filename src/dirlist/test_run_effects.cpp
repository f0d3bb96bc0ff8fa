#include "dirlist/test_run_effects.h"

#include <algorithm>

#include "fileio/run_error.h"
#include "platform/dos_codes.h"
#include "platform/host_file_system.h"
#include "util/general.h"

namespace vnt {

namespace {

constexpr int kAllAttributes = 63;

size_t NameStart(std::string_view name) {
  const size_t split = name.find_last_of("\\/:");
  return split == std::string_view::npos ? 0 : split + 1;
}

std::string Shown(std::string_view name) { return FoldDosName(name.substr(NameStart(name))); }

bool HasWildcards(std::string_view mask) {
  return mask.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

TestRunView::~TestRunView() {
  for (const DosHandle handle : held_) inner_.Close(handle);
}

const TestRunView::Picture* TestRunView::Changed(const std::string& name) const {
  const auto it = pictures_.find(FoldDosName(name));
  return it == pictures_.end() ? nullptr : &it->second;
}

int TestRunView::Look(const std::string& name, Picture& picture) {
  if (const Picture* changed = Changed(name)) {
    picture = *changed;
    return picture.kind == Picture::kGone ? kFileNotFound : 0;
  }
  // As a call on the name finds it: one that leads out of its drive is not found.
  FileIdentity identity;
  if (const int rc = inner_.Identify(name, identity); rc != 0) {
    return rc == kPathLeadsOut ? kPathNotFound : rc;
  }
  picture = Picture{Picture::kDisk, Shown(name), name};
  return 0;
}

void TestRunView::Give(const std::string& name, Picture picture) {
  picture.shown = Shown(name);
  pictures_[FoldDosName(name)] = std::move(picture);
}

int TestRunView::GiveEmpty(const std::string& name) {
  DosHandle file = kNoHandle;
  if (const int rc = inner_.CreateUnnamed(file); rc != 0) return rc;
  held_.push_back(file);
  Give(name, Picture{Picture::kOwn, {}, {}, file});
  return 0;
}

std::string TestRunView::WrittenName(DosHandle handle) const {
  const auto it = written_.find(handle);
  return it == written_.end() ? std::string() : it->second;
}

int TestRunView::Passed(int rc, DosHandle handle) {
  if (rc == 0) allowedHandles_.insert(handle);
  return rc;
}

int TestRunView::OpenIdentified(const std::string& name, int access, DosHandle& handle,
                                std::optional<FileIdentity>& opened) {
  opened.reset();
  if (Allowed(name)) {
    return Passed(inner_.OpenIdentified(name, access, handle, opened), handle);
  }
  const Picture* changed = Changed(name);
  if (changed != nullptr && changed->kind == Picture::kGone) return kFileNotFound;
  if (changed != nullptr && changed->kind == Picture::kOwn) {
    const int rc = inner_.ReopenUnnamed(changed->own, handle);
    if (rc != 0) return rc;
    own_.insert(handle);
    FileIdentity identity;
    if (inner_.IdentifyHandle(handle, identity) == 0) opened = identity;
    return 0;
  }
  // A link refused by a real run's open is refused here too.
  const int noLink = access & kOpenNoLink;
  const int rc = inner_.OpenIdentified(changed != nullptr ? changed->realName : name, noLink,
                                       handle, opened);
  if (rc == 0 && (access & ~kOpenNoLink) != 0) written_[handle] = name;
  return rc;
}

int TestRunView::Stat(const std::string& name, LookAt at, FileIdentity& identity) {
  // Whether a file may be made is the disk's directory's to say, and what is free its
  // file system's: the deeds of the run so far do not count.
  if (at == LookAt::kCreation || at == LookAt::kFileSystem) return inner_.Stat(name, at, identity);
  const Picture* changed = Changed(name);
  if (changed == nullptr) return inner_.Stat(name, at, identity);
  switch (changed->kind) {
    case Picture::kGone: return kFileNotFound;
    case Picture::kDisk: return inner_.Stat(changed->realName, at, identity);
    case Picture::kOwn: break;
  }
  if (const int rc = inner_.IdentifyHandle(changed->own, identity); rc != 0) return rc;
  // Unnamed, it has the one name the picture gives it.
  identity.links = 1;
  identity.spellings = 1;
  return 0;
}

int TestRunView::Find(const std::string& pattern, int attributes,
                      std::vector<std::string>& names) {
  const int rc = inner_.Find(pattern, attributes, names);
  if (pictures_.empty() || rc == kPathNotFound) return rc;
  const size_t start = NameStart(pattern);
  const std::string directory = FoldDosName(pattern.substr(0, start));
  const std::string mask = pattern.substr(start);
  std::erase_if(names, [&](const std::string& name) {
    const auto it = pictures_.find(directory + name);
    return it != pictures_.end() && it->second.kind == Picture::kGone;
  });
  auto add = [&](const Picture& picture) {
    if (picture.kind == Picture::kGone ||
        std::find(names.begin(), names.end(), picture.shown) != names.end()) {
      return;
    }
    names.push_back(picture.shown);
  };
  if (!HasWildcards(mask)) {
    if (const Picture* changed = Changed(pattern)) add(*changed);
  } else {
    for (auto it = pictures_.lower_bound(directory);
         it != pictures_.end() && it->first.compare(0, directory.size(), directory) == 0; ++it) {
      const std::string_view rest = std::string_view(it->first).substr(directory.size());
      if (rest.find('\\') == std::string_view::npos && DosWildcardMatch(mask, rest)) {
        add(it->second);
      }
    }
    std::sort(names.begin(), names.end());
  }
  if (!names.empty()) return 0;
  if (rc != 0) return rc;
  return HasWildcards(mask) ? kNoMoreFiles : kFileNotFound;
}

int TestRunView::Lock(const std::string& name, DosHandle handle, LockUse use) {
  // The run's lock changes no file and keeps a real run off the board while this one reads.
  if (use == LockUse::kHoldForRun || handle != kNoHandle) return inner_.Lock(name, handle, use);
  const Picture* changed = Changed(name);
  if (changed == nullptr) return inner_.LockedByOthers(name, kNoHandle);
  switch (changed->kind) {
    case Picture::kGone: return kFileNotFound;
    case Picture::kDisk: return inner_.LockedByOthers(changed->realName, kNoHandle);
    case Picture::kOwn: break;
  }
  return 0;
}

int TestRunView::Create(const std::string& name, Creation how, DosHandle& handle) {
  if (how == Creation::kUnnamed) return inner_.Create(name, how, handle);
  if (Allowed(name)) return Passed(inner_.CreateNew(name, handle), handle);
  // A name that stands, in the picture or on the disk, is taken, as in a real run.
  FileIdentity taken;
  if (Identify(name, taken) == 0) return kAccessDenied;
  // A creation fails where the directory is missing, in a test run as in a real one.
  if (const size_t start = NameStart(name); start > 0) {
    std::vector<std::string> names;
    if (inner_.Find(name.substr(0, start) + "*.*", kAllAttributes, names) == kPathNotFound) {
      return kPathNotFound;
    }
  }
  if (const int rc = GiveEmpty(name); rc != 0) return rc;
  return Open(name, 2, handle);
}

int TestRunView::Write(DosHandle handle, const char* buffer, size_t count, size_t& written) {
  if (written_.count(handle) != 0) {
    written = count;
    return 0;
  }
  return inner_.Write(handle, buffer, count, written);
}

int TestRunView::Close(DosHandle handle) {
  own_.erase(handle);
  allowedHandles_.erase(handle);
  written_.erase(handle);
  return inner_.Close(handle);
}

int TestRunView::SetLengthHere(DosHandle handle) {
  return Changeable(handle) ? inner_.SetLengthHere(handle) : kAccessDenied;
}

int TestRunView::Change(DosHandle handle, const FileChange& change) {
  return Changeable(handle) ? inner_.Change(handle, change) : kAccessDenied;
}

int TestRunView::CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) {
  copied = 0;
  return Changeable(out) ? inner_.CopyRange(in, out, count, copied) : kAccessDenied;
}

int TestRunView::Delete(const std::string& name) {
  return Allowed(name) ? inner_.Delete(name) : kAccessDenied;
}

int TestRunView::GiveName(const std::string& from, const std::string& to, Naming how) {
  return Allowed(from) && Allowed(to) ? inner_.GiveName(from, to, how) : kAccessDenied;
}

int TestRunEffects::Remove(const std::string& file) {
  TestRunView::Picture picture;
  if (const int rc = view_.Look(file, picture); rc != 0) return rc;
  view_.TakeAway(file);
  return 0;
}

bool TestRunEffects::MoveByRename(const std::string& source, const std::string& target) {
  // As a rename: never onto a name that stands.
  TestRunView::Picture moved, taken;
  if (view_.Look(target, taken) == 0 || view_.Look(source, moved) != 0) return false;
  view_.Give(target, moved);
  view_.TakeAway(source);
  return true;
}

CopyOutcome TestRunEffects::Copy(const std::string& source, const std::string& target,
                                 FileIdentity& read) {
  // The source is opened as for a real copy, and read is what that open saw.
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  int rc = view_.OpenIdentified(source, 0 | kOpenNoLink, handle, opened);
  if (rc != 0) RaiseRuntimeError(rc, "opening", source);
  if (opened) {
    read = *opened;
  } else {
    rc = view_.IdentifyHandle(handle, read);
  }
  view_.Close(handle);
  if (rc != 0) RaiseRuntimeError(rc, "opening", source);
  // The copy reads as its source does, under a name no file has.
  TestRunView::Picture copied, taken;
  if (view_.Look(target, taken) == 0) return CopyOutcome::kTaken;
  if (rc = view_.Look(source, copied); rc != 0) RaiseRuntimeError(rc, "copying", source);
  view_.Give(target, copied);
  return CopyOutcome::kNamed;
}

int TestRunEffects::ReplaceListing(const std::string& temporary, const std::string& listing,
                                   bool backup) {
  TestRunView::Picture text;
  if (backup) {
    // A listing whose extension is BAK is its own backup name: refused, as on the disk.
    if (FoldDosName(BackupName(listing)) == FoldDosName(listing)) {
      RaiseRuntimeError(kAccessDenied, "backing up", listing);
    }
    if (const int rc = view_.Look(listing, text); rc != 0) RaiseRuntimeError(rc, "backing up", listing);
    view_.Give(BackupName(listing), text);
  }
  if (const int rc = view_.Look(temporary, text); rc != 0) return rc;
  view_.Give(listing, text);
  view_.TakeAway(temporary);
  return 0;
}

int TestRunEffects::Truncate(DosHandle file) {
  // The handle the look opened for writing: its name gets an empty file of the run's own.
  const std::string name = view_.WrittenName(file);
  if (name.empty()) return view_.SetLengthHere(file);
  return view_.GiveEmpty(name);
}

}  // namespace vnt
