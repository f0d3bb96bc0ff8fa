#include "platform/sync_thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {

namespace {

// close_range rather than close: each kind of call is made on one thread only, so that
// fault sweeps that count the calls of a kind per thread meet every one of them.
void Close(int fd) {
  if (close_range(static_cast<unsigned>(fd), static_cast<unsigned>(fd), 0) != 0 && errno == ENOSYS) {
    close(fd);
  }
}

}  // namespace

SyncThread::SyncThread() {
  // The thread takes no signals: SIGINT and SIGTERM must reach the thread that waits
  // for keys, so that they end that wait.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  worker_ = std::thread([this] { Work(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SyncThread::~SyncThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void SyncThread::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // What was asked is done before the thread stops.
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    const Task task = queue_.front();
    const int fd = task.fd;
    queue_.pop_front();
    lock.unlock();
    if (task.release) {
      Close(fd);
      lock.lock();
      continue;
    }
    int result;
    do {
      result = fsync(fd) == 0 ? 0 : errno;
    } while (result == EINTR);
    lock.lock();
    results_[fd] = result;
    changed_.notify_all();
  }
}

void SyncThread::Start(int fd) {
  {
    const std::lock_guard lock(mutex_);
    if (!asked_.insert(fd).second) return;
    queue_.push_back({fd, false});
  }
  changed_.notify_all();
}

int SyncThread::Finish(int fd) {
  Start(fd);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return results_.contains(fd); });
  const int result = results_[fd];
  results_.erase(fd);
  asked_.erase(fd);
  return result;
}

void SyncThread::Release(int fd) {
  // The thread is not woken for it: it is closed when the next sync is asked, or when
  // the thread ends.
  const std::lock_guard lock(mutex_);
  queue_.push_back({fd, true});
}

bool SyncThread::Done(int fd) {
  const std::lock_guard lock(mutex_);
  return results_.contains(fd);
}

bool SyncThread::Started(int fd) {
  const std::lock_guard lock(mutex_);
  return asked_.contains(fd);
}

}  // namespace vnt
