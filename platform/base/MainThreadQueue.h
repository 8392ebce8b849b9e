#pragma once
// Hands work from other threads to the main thread. Worker threads (network fetches, SDK
// callbacks) Post completion routines; the main loop calls Drain() once per frame and the
// routines run there, in the order they were posted, so game code never needs a lock.
//
// The queue also owns the worker threads started through RunOnWorker (see AsyncTask.h): it
// joins finished ones as it drains, and its destructor waits for the rest, so a worker can never
// post into a queue that is gone.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fl {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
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

  // Main thread. Runs job on a new thread owned by this queue. The job must not throw.
  void RunOnWorker(std::function<void()> job);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> routines_;
  std::vector<Worker> workers_;  // guarded by mutex_
};

}  // namespace fl
