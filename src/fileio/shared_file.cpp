#include "fileio/shared_file.h"
#include "platform/dos_codes.h"

#include <algorithm>
#include <charconv>

namespace vnt {
namespace {

constexpr int32_t kReportPauseMs = 3000;
constexpr char kEndMarker = 26;
constexpr int32_t kMarkerBlock = 128;

constexpr const char* kOperationNames[] = {"OPEN",  "CREAT", "CLOSE", "TIMES", "READ",
                                           "WRITE", "RSEEK", "LSEEK", "LOCK",  "UNLCK"};

// RETRY_COUNT: leading blanks, then exactly a signed decimal number; anything else is 0.
int16_t ParseRetryCount(const char* text) {
  if (text == nullptr) return 0;
  std::string_view rest(text);
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  if (rest.starts_with('+') && rest.size() > 1 && rest[1] != '-') rest.remove_prefix(1);
  int16_t value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size() || rest.empty()) return 0;
  return value;
}

// The directory that holds a DOS name, as a name of its own: "C:\PCB\" for
// "C:\PCB\CALLER", "." for a name without one.
std::string DirectoryOf(std::string_view name) {
  const size_t end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? "." : std::string(name.substr(0, end + 1));
}

// Milliseconds since midnight, to the clock's resolution.
int64_t MsOfDay(const ClockReading& r) {
  return ((r.hour * 60LL + r.minute) * 60 + r.second) * 1000 + r.hundredths * 10;
}

}  // namespace

SharedFile::SharedFile(FileSystem& fs, Clock& clock, ConsoleOutput& console,
                       const char* retryCountText)
    : fs_(fs), clock_(clock), console_(console) {
  const int16_t value = ParseRetryCount(retryCountText);
  retryCount_ = value == 0 ? 5 : value;
}

std::string SharedFile::PreparedName(std::string_view name) {
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
  return std::string(name);
}

bool SharedFile::PrepareName(std::string_view name) {
  std::string prepared = PreparedName(name);
  if (prepared.empty()) return false;
  currentFileName_ = std::move(prepared);
  return true;
}

DosHandle SharedFile::OpenShared(std::string_view name, int access) {
  lastOpenError_ = 65535;  // stays when no attempt is made
  for (int attempt = 1; attempt <= retryCount_; ++attempt) {
    if (!PrepareName(name)) return kNoHandle;
    DosHandle handle = kNoHandle;
    const int code = fs_.Open(currentFileName_, access, handle);
    lastOpenError_ = code;
    if (code == 0) return handle;
    if (code == kFileNotFound) return kNoHandle;
    ReportDosError(code, kOpOpen);
    if (code == kPathNotFound || (code == kAccessDenied && NeverAFile(currentFileName_, access))) {
      return kNoHandle;
    }
  }
  return kNoHandle;
}

DosHandle SharedFile::AdoptShared(std::string_view name, DosHandle handle) {
  if (!PrepareName(name)) {
    fs_.Close(handle);
    return kNoHandle;
  }
  lastOpenError_ = 0;
  return handle;
}

DosHandle SharedFile::CreateSharedNew(std::string_view name, bool quiet) {
  if (!PrepareName(name)) return kNoHandle;
  DosHandle handle = kNoHandle;
  const int code = fs_.CreateNew(currentFileName_, handle);
  if (code != 0 && quiet) {
    lastOpenError_ = code;
    return kNoHandle;
  }
  return Created(code, handle);
}

DosHandle SharedFile::CreateSharedBeside(std::string_view name, std::string_view temporary) {
  if (!PrepareName(name)) return kNoHandle;
  // The new file takes the name in one step once it is complete. What stands there now
  // must be a plain file of its own: a link, a pipe, a device, a directory or another
  // file's second name is refused before anything is written.
  FileIdentity standing;
  const int code = fs_.Identify(currentFileName_, standing);
  if (code == 0 && (standing.kind != FileKind::kRegular || standing.links != 1)) {
    return Created(kAccessDenied, kNoHandle);
  }
  if (code != 0 && code != kFileNotFound) {
    return Created(code == kPathLeadsOut ? kPathNotFound : code, kNoHandle);
  }
  const std::string made = PreparedName(temporary);
  DosHandle handle = kNoHandle;
  int created = fs_.CreateNew(made, handle);
  // One left by a run that stopped is removed, never followed, and made again.
  if (FileIdentity stale; created != 0 && fs_.Identify(made, stale) == 0) {
    fs_.Delete(made);
    created = fs_.CreateNew(made, handle);
  }
  return Created(created, handle);
}

DosHandle SharedFile::OpenSharedToAppend(std::string_view name, bool& created) {
  created = false;
  if (PreparedName(name).empty()) return kNoHandle;
  if (!FileExists(name)) {
    // Made where nothing stands. A name taken after all (a node's new log, a link that
    // leads nowhere) is opened as it stands instead.
    const DosHandle handle = CreateSharedNew(name, /*quiet=*/true);
    FileIdentity standing;
    const bool taken = handle == kNoHandle && lastOpenError_ == kAccessDenied &&
                       fs_.Identify(currentFileName_, standing) == 0;
    if (!taken) {
      created = true;
      if (handle == kNoHandle) return Created(lastOpenError_, kNoHandle);
      if (const int code = GiveDirectoryOwner(handle); code != 0) {
        return Refused(handle, code, kOpCreate);
      }
      return handle;
    }
  }
  const DosHandle handle = OpenShared(name, 2 | kOpenNoLink);
  if (handle == kNoHandle) return kNoHandle;
  // Appended to through a second name, another file would grow.
  FileIdentity identity;
  const int code = fs_.IdentifyHandle(handle, identity);
  if (code == 0 && identity.links == 1) return handle;
  return Refused(handle, code != 0 ? code : kAccessDenied, kOpOpen);
}

DosHandle SharedFile::Refused(DosHandle handle, int code, int operation) {
  fs_.Close(handle);
  lastOpenError_ = code;
  ReportDosError(code, operation);
  return kNoHandle;
}

int SharedFile::GiveDirectoryOwner(DosHandle handle) {
  // A log that a run as root creates stays one that the board's own user can append to.
  // Only root may give a file away; for others it stays their own.
  FileIdentity directory;
  if (fs_.IdentifyName(DirectoryOf(currentFileName_), directory) != 0) return 0;
  const int code = fs_.SetOwner(handle, directory.owner, directory.group);
  return code == kAccessDenied ? 0 : code;
}

DosHandle SharedFile::Created(int code, DosHandle handle) {
  lastOpenError_ = code;
  if (code == 0) return handle;
  ReportDosError(code, kOpCreate);
  return kNoHandle;
}

int32_t SharedFile::ReadShared(DosHandle handle, char* buffer, uint32_t count) {
  // At least one read is made, also when RETRY_COUNT asks for none.
  const int attempts = std::max<int>(retryCount_, 1);
  for (int attempt = 1;; ++attempt) {
    size_t got = 0;
    const int code = fs_.Read(handle, buffer, count, got);
    if (code == 0) return static_cast<int32_t>(std::min<size_t>(got, count));
    ReportDosError(code, kOpRead);
    if (code != kAccessDenied || attempt >= attempts) return -1;
  }
}

bool SharedFile::WriteShared(DosHandle handle, const char* buffer, uint32_t count) {
  size_t written = 0;
  const int code = fs_.Write(handle, buffer, count, written);
  // A full disk stores less without a DOS error, so it shows no line; the caller
  // still learns of it.
  if (code != 0 && code != kDiskFull) ReportDosError(code, kOpWrite);
  return code == 0 && written == count;
}

bool SharedFile::StartDevice(std::string_view name, TextDevice& device) {
  if (!PrepareName(name)) return false;
  lastOpenError_ = device.Start();
  if (lastOpenError_ != 0) ReportDosError(lastOpenError_, kOpCreate);
  return lastOpenError_ == 0;
}

bool SharedFile::WriteDevice(TextDevice& device, const char* buffer, uint32_t count) {
  size_t written = 0;
  const int code = device.Write(buffer, count, written);
  if (code != 0 && code != kDiskFull) ReportDosError(code, kOpWrite);
  return code == 0 && written == count;
}

bool SharedFile::SeekShared(DosHandle handle, int32_t offset, int origin) {
  int64_t position = 0;
  const int code = fs_.Seek(handle, offset, origin, position);
  if (code != 0) {
    lastPosition_ = -1;
    ReportDosError(code, kOpLSeek);
    return false;
  }
  lastPosition_ = static_cast<int32_t>(position);
  return true;
}

void SharedFile::CloseShared(DosHandle handle) { fs_.Close(handle); }

bool SharedFile::FileTimes(DosHandle handle, int action, uint16_t& time, uint16_t& date) {
  DosFileTime stamp{time, date, -1};
  if (!FileTimes(handle, action, stamp)) return false;
  time = stamp.time;
  date = stamp.date;
  return true;
}

bool SharedFile::FileTimes(DosHandle handle, int action, DosFileTime& stamp) {
  int code;
  if (action == 0) {
    DosFileTime got;
    code = fs_.GetFileTime(handle, got);
    if (code == 0) stamp = got;
  } else {
    code = fs_.SetFileTime(handle, stamp);
  }
  if (code != 0) ReportDosError(code, kOpTimes);
  return code == 0;
}

bool SharedFile::FileTimesOf(std::string_view name, DosHandle handle, int action,
                             DosFileTime& stamp) {
  PrepareName(name);
  return FileTimes(handle, action, stamp);
}

bool SharedFile::FileExists(std::string_view name) {
  if (!PrepareName(name)) return false;
  std::vector<std::string> names;
  return fs_.Find(currentFileName_, 63, names) == 0 && !names.empty();
}

int SharedFile::IdentifyShared(std::string_view name, FileIdentity& identity) {
  if (!PrepareName(name)) return kFileNotFound;
  const int code = fs_.Identify(currentFileName_, identity);
  if (code != 0 && !IsNotFound(code)) ReportDosError(code, kOpOpen);
  return code;
}

// A directory, pipe or device does not turn into a file by waiting, nor does a link
// where the open refused one: no retries.
bool SharedFile::NeverAFile(const std::string& name, int access) {
  FileIdentity identity;
  if (fs_.Identify(name, identity) != 0) return false;
  return identity.kind == FileKind::kDirectory || identity.kind == FileKind::kOther ||
         (identity.kind == FileKind::kLink && (access & kOpenNoLink) != 0);
}

void SharedFile::SeekToEndMarker(DosHandle handle) {
  if (!SeekShared(handle, 0, 2)) return;
  const int32_t last = lastPosition_ - 1;
  if (last < 0) return;
  const int32_t blockStart = last & ~(kMarkerBlock - 1);
  if (!SeekShared(handle, blockStart, 0)) return;
  char block[kMarkerBlock];
  const int32_t got = ReadShared(handle, block, kMarkerBlock);
  if (got < 0) {
    // The last block is unknown: append at the end rather than over it.
    SeekShared(handle, 0, 2);
    return;
  }
  const int32_t marker =
      static_cast<int32_t>(std::find(block, block + got, kEndMarker) - block);
  SeekShared(handle, blockStart + marker, 0);
}

void SharedFile::ReportDosError(int code, int operation) {
  std::string codeText;
  switch (code) {
    case kFileNotFound: codeText = "FILE NOT FOUND"; break;
    case kPathNotFound: case kPathLeadsOut: codeText = "DIR NOT FOUND"; break;
    case kAccessDenied: codeText = "ACCESS DENIED"; break;
    default: codeText = std::to_string(code);
  }
  const char* opName = operation >= 0 && operation <= kOpUnlock ? kOperationNames[operation] : "";
  console_.WriteFailedCall(" DOS error [" + codeText + "] on file [" + currentFileName_ +
                               "] during [" + opName + "]",
                           currentFileName_);
  PauseMs(kReportPauseMs);
}

void SharedFile::PauseMs(int32_t ms) {
  const int64_t start = MsOfDay(clock_.Now());
  const int64_t until = start + ms;
  for (;;) {
    const int64_t now = MsOfDay(clock_.Now());
    // A reading below the start means the clock passed midnight: the pause ends there.
    if (now < start || now >= until) return;
    clock_.Sleep(static_cast<int32_t>(std::min<int64_t>(until - now, 50)));
  }
}

}  // namespace vnt
