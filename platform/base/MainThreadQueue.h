#pragma once
// Hands work from other threads to the main thread. Worker threads (network fetches, SDK
// callbacks) Post completion routines; the main loop calls Drain() once per frame and the
// routines run there, in the order they were posted, so game code never needs a lock.
//
// The queue also owns the worker threads started through RunOnWorker (see AsyncTask.h): it
// joins finished ones as it drains, and its destructor waits for the rest, so a worker can never
// post into a queue that is gone. Whatever else outlives the queue posts through a Link, which
// drops the routine once the queue is gone.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fl {

class MainThreadQueue {
  struct Inbox;

 public:
  // Posts into the queue while it lives; afterwards Post drops the routine (destroyed on the
  // calling thread) and returns false. Cheap to copy; an empty Link never posts.
  class Link {
   public:
    Link() = default;
    bool Post(std::function<void()> routine) const;

   private:
    friend class MainThreadQueue;
    explicit Link(std::weak_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
    std::weak_ptr<Inbox> inbox_;
  };

  MainThreadQueue();
  // Waits for every worker still running. Routines still queued are dropped without running.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread.
  void Post(std::function<void()> routine);
  // Main thread. Runs every routine posted before the call, oldest first, and returns how many
  // ran; routines they post run at the next Drain.
  size_t Drain();
  // Any thread; a snapshot.
  size_t Pending() const;
  Link GetLink() const { return Link(inbox_); }

  // Main thread. Runs job on a new thread owned by this queue. The job must not throw. In a
  // build without threads (platform/base/Threads.h) it runs on the main thread instead, at the
  // start of the next Drain, so that what it posts runs in that same Drain.
  void RunOnWorker(std::function<void()> job);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  struct Inbox {
    std::mutex mutex;
    bool closed = false;  // the queue has gone; guarded by mutex
    std::vector<std::function<void()>> routines;
    bool Post(std::function<void()>& routine);
  };

  std::shared_ptr<Inbox> inbox_;
  mutable std::mutex mutex_;
  std::vector<Worker> workers_;                    // guarded by mutex_
  std::vector<std::function<void()>> jobsInline_;  // without threads: for the next Drain
};

}  // namespace fl
