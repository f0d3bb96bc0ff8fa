#include "actions/printer.h"
#include "platform/dos_codes.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vnt {

namespace {

// Far above any descriptor number, so printer handles never meet the wrapped ones.
constexpr DosHandle kFirstHandle = 0x40000000;
constexpr int kDeviceWriteFault = 160;

// Writes all bytes to the pipe. A print command that has gone away must give an
// error, not SIGPIPE, so the signal is held back and a pending one taken away.
int WriteAll(int fd, const char* buffer, size_t count, size_t& written) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  written = 0;
  int rc = 0;
  while (written < count) {
    ssize_t n = ::write(fd, buffer + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !wasPending) {
        timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
      }
      rc = kDeviceWriteFault;
      break;
    }
    written += static_cast<size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return rc;
}

}  // namespace

bool IsPrinterName(std::string_view name) {
  if (name.size() != 3) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(name[0]) == 'P' && upper(name[1]) == 'R' && upper(name[2]) == 'N';
}

std::string PrinterCommand(const char* value) {
  if (value == nullptr || *value == '\0') return "lpr";
  return value;
}

PrinterFileSystem::PrinterFileSystem(FileSystem& inner, std::string command)
    : inner_(inner), command_(std::move(command)) {}

PrinterFileSystem::~PrinterFileSystem() {
  // A run that stopped early leaves its report unclosed: the command gets what was
  // written and the end of its input, and finishes on its own.
  for (Job& job : jobs_) {
    if (job.fd >= 0) ::close(job.fd);
  }
}

int PrinterFileSystem::Start(DosHandle& handle) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return kDriveNotReady;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv),
                       environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (rc != 0) {
    ::close(ends[1]);
    return kDriveNotReady;
  }
  jobs_.push_back(Job{ends[1], pid, false});
  handle = kFirstHandle + static_cast<DosHandle>(jobs_.size() - 1);
  return 0;
}

PrinterFileSystem::Job* PrinterFileSystem::JobOf(DosHandle handle) {
  if (handle < kFirstHandle) return nullptr;
  size_t index = static_cast<size_t>(handle - kFirstHandle);
  return index < jobs_.size() ? &jobs_[index] : nullptr;
}

int PrinterFileSystem::Finish(Job& job) {
  if (job.fd >= 0) {
    ::close(job.fd);
    job.fd = -1;
  }
  if (job.pid >= 0) {
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(job.pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    job.pid = -1;
    if (got < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) job.failed = true;
  }
  return job.failed ? kDeviceWriteFault : 0;
}

int PrinterFileSystem::Open(const std::string& name, int access, DosHandle& handle) {
  if (!IsPrinterName(name)) return inner_.Open(name, access, handle);
  if ((access & 3) == 0) return kAccessDenied;
  return Start(handle);
}

int PrinterFileSystem::OpenIdentified(const std::string& name, int access, DosHandle& handle,
                                      std::optional<FileIdentity>& opened) {
  if (!IsPrinterName(name)) return inner_.OpenIdentified(name, access, handle, opened);
  return FileSystem::OpenIdentified(name, access, handle, opened);
}

int PrinterFileSystem::Create(const std::string& name, DosHandle& handle) {
  if (!IsPrinterName(name)) return inner_.Create(name, handle);
  return Start(handle);
}

int PrinterFileSystem::CreateNew(const std::string& name, DosHandle& handle) {
  if (IsPrinterName(name)) return kAccessDenied;
  return inner_.CreateNew(name, handle);
}

int PrinterFileSystem::Identify(const std::string& name, FileIdentity& identity) {
  return inner_.Identify(name, identity);
}

int PrinterFileSystem::IdentifyHandle(DosHandle handle, FileIdentity& identity) {
  if (JobOf(handle) == nullptr) return inner_.IdentifyHandle(handle, identity);
  identity = FileIdentity{FileKind::kOther, 0, 0};
  return 0;
}

int PrinterFileSystem::Read(DosHandle handle, char* buffer, size_t count, size_t& got) {
  if (JobOf(handle) == nullptr) return inner_.Read(handle, buffer, count, got);
  got = 0;
  return kAccessDenied;
}

int PrinterFileSystem::Write(DosHandle handle, const char* buffer, size_t count,
                             size_t& written) {
  Job* job = JobOf(handle);
  if (job == nullptr) return inner_.Write(handle, buffer, count, written);
  written = 0;
  if (job->fd < 0) return kBadHandle;
  int rc = WriteAll(job->fd, buffer, count, written);
  if (rc != 0) job->failed = true;
  return rc;
}

int PrinterFileSystem::Seek(DosHandle handle, int64_t offset, int origin, int64_t& position) {
  if (JobOf(handle) == nullptr) return inner_.Seek(handle, offset, origin, position);
  position = 0;
  return kInvalidFunction;
}

int PrinterFileSystem::SetLengthHere(DosHandle handle) {
  if (JobOf(handle) == nullptr) return inner_.SetLengthHere(handle);
  return kInvalidFunction;
}

int PrinterFileSystem::Close(DosHandle handle) {
  Job* job = JobOf(handle);
  if (job == nullptr) return inner_.Close(handle);
  return Finish(*job);
}

int PrinterFileSystem::GetFileTime(DosHandle handle, DosFileTime& stamp) {
  if (JobOf(handle) == nullptr) return inner_.GetFileTime(handle, stamp);
  return kInvalidFunction;
}

int PrinterFileSystem::SetFileTime(DosHandle handle, const DosFileTime& stamp) {
  if (JobOf(handle) == nullptr) return inner_.SetFileTime(handle, stamp);
  return kInvalidFunction;
}

int PrinterFileSystem::SetOwner(DosHandle handle, uint32_t owner, uint32_t group) {
  if (JobOf(handle) == nullptr) return inner_.SetOwner(handle, owner, group);
  return kInvalidFunction;
}

int PrinterFileSystem::SetMode(DosHandle handle, uint32_t mode) {
  if (JobOf(handle) == nullptr) return inner_.SetMode(handle, mode);
  return kInvalidFunction;
}

int PrinterFileSystem::SyncFileSystemOf(DosHandle handle) {
  if (JobOf(handle) == nullptr) return inner_.SyncFileSystemOf(handle);
  return 0;
}

int PrinterFileSystem::Sync(DosHandle handle) {
  Job* job = JobOf(handle);
  if (job == nullptr) return inner_.Sync(handle);
  return Finish(*job);
}

int PrinterFileSystem::CopyRange(DosHandle in, DosHandle out, size_t count, size_t& copied) {
  if (JobOf(in) == nullptr && JobOf(out) == nullptr) {
    return inner_.CopyRange(in, out, count, copied);
  }
  copied = 0;
  return kInvalidFunction;
}

int PrinterFileSystem::Delete(const std::string& name) {
  if (IsPrinterName(name)) return kAccessDenied;
  return inner_.Delete(name);
}

int PrinterFileSystem::Rename(const std::string& from, const std::string& to) {
  return inner_.Rename(from, to);
}

int PrinterFileSystem::Replace(const std::string& from, const std::string& to) {
  return inner_.Replace(from, to);
}

int PrinterFileSystem::Link(const std::string& from, const std::string& to) {
  return inner_.Link(from, to);
}

int PrinterFileSystem::SyncDirectoryOf(const std::string& name) {
  return inner_.SyncDirectoryOf(name);
}


int PrinterFileSystem::Find(const std::string& pattern, int attributes,
                            std::vector<std::string>& names) {
  return inner_.Find(pattern, attributes, names);
}

int PrinterFileSystem::IdentifyName(const std::string& name, FileIdentity& identity) {
  return inner_.IdentifyName(name, identity);
}

int PrinterFileSystem::LockedByOthers(const std::string& name) {
  return inner_.LockedByOthers(name);
}

int PrinterFileSystem::HoldRunLock(const std::string& name) { return inner_.HoldRunLock(name); }

}  // namespace vnt
