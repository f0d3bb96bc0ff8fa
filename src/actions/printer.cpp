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

Printer::~Printer() {
  // A run that stopped early leaves its report unclosed: the command gets what was
  // written and the end of its input, and finishes on its own.
  if (fd_ >= 0) ::close(fd_);
}

int Printer::Start() {
  Finish();
  failed_ = false;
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
  fd_ = ends[1];
  pid_ = pid;
  return 0;
}

int Printer::Write(const char* buffer, size_t count, size_t& written) {
  written = 0;
  if (fd_ < 0) return kBadHandle;
  const int rc = WriteAll(fd_, buffer, count, written);
  if (rc != 0) failed_ = true;
  return rc;
}

int Printer::Finish() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ >= 0) {
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid_, &status, 0);
    } while (got < 0 && errno == EINTR);
    pid_ = -1;
    if (got < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed_ = true;
  }
  return failed_ ? kDeviceWriteFault : 0;
}

}  // namespace vnt
