#pragma once
// One thread that puts directories on stable storage for the whole program: the
// program goes on while a sync it started runs, and the syncs are made in the order
// asked. (A file's own sync is made by the thread that waits for it.) What is asked
// within a short while is made together, so that a run of many small listings wakes
// the thread once for many of them rather than for each.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vnt {

class SyncThread {
 public:
  /// How long a task asked waits for others to be made with it, at most; how many wait.
  static constexpr std::chrono::milliseconds kGather{20};
  static constexpr size_t kBatch = 16;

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
  /// True while the sync of fd started has not begun: it will cover every change made
  /// until then.
  bool Pending(int fd);
  /// True when the sync of fd started is made and its result waits for Finish.
  bool Done(int fd);
  /// Closes fd after the syncs asked before, with them; the caller no longer uses it.
  void Release(int fd);

 private:
  void Work();
  // A task joins the queue; the lock is held.
  void Queue(int fd, bool release);

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Task {
    int fd;
    bool release;  // a close, not a sync
  };
  std::deque<Task> queue_;
  std::chrono::steady_clock::time_point firstQueued_;  // of the tasks in the queue
  bool idle_ = false;   // the thread waits for a task
  bool hurry_ = false;  // somebody waits for a result: no more gathering
  std::set<int> asked_;
  std::set<int> begun_;
  std::map<int, int> results_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vnt
