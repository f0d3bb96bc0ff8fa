#include "platform/sync_thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vnt {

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
    const int fd = queue_.front();
    queue_.pop_front();
    lock.unlock();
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
    queue_.push_back(fd);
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

bool SyncThread::Done(int fd) {
  const std::lock_guard lock(mutex_);
  return results_.contains(fd);
}

bool SyncThread::Started(int fd) {
  const std::lock_guard lock(mutex_);
  return asked_.contains(fd);
}

}  // namespace vnt
