#pragma once
// One thread that puts directories on stable storage for the whole program: the
// program goes on while a sync it started runs, and the syncs are made in the order
// asked. (A file's own sync is made by the thread that waits for it.)

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vnt {

class SyncThread {
 public:
  SyncThread();
  ~SyncThread();
  SyncThread(const SyncThread&) = delete;
  SyncThread& operator=(const SyncThread&) = delete;

  /// Starts fsync of fd after those asked before; nothing when it is already asked.
  void Start(int fd);
  /// Waits for the sync of fd started, or has one made now: 0 or the errno value.
  int Finish(int fd);
  /// True while a sync of fd is started and its result not yet taken by Finish.
  bool Started(int fd);
  /// True when the sync of fd started is made and its result waits for Finish.
  bool Done(int fd);
  /// Closes fd after the syncs asked before, once the next one is asked or the thread
  /// ends; the caller no longer uses it.
  void Release(int fd);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Task {
    int fd;
    bool release;  // a close, not a sync
  };
  std::deque<Task> queue_;
  std::set<int> asked_;
  std::map<int, int> results_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vnt
