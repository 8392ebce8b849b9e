#include "platform/base/MainThreadQueue.h"

#include <utility>

namespace fl {

MainThreadQueue::~MainThreadQueue() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Not under the lock: a worker finishing its job still has to Post.
  for (Worker& w : workers) w.thread.join();
}

void MainThreadQueue::Post(std::function<void()> routine) {
  std::lock_guard lock(mutex_);
  routines_.push_back(std::move(routine));
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  std::vector<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    batch.swap(routines_);
    for (size_t i = 0; i < workers_.size();) {
      if (workers_[i].finished->load(std::memory_order_acquire)) {
        finished.push_back(std::move(workers_[i]));
        workers_[i] = std::move(workers_.back());
        workers_.pop_back();
      } else {
        ++i;
      }
    }
  }
  // The flag is the thread's last act, so these joins return at once.
  for (Worker& w : finished) w.thread.join();
  // Run outside the lock: routines may Post (to the next Drain) and workers must not stall.
  for (auto& routine : batch) routine();
  return batch.size();
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return routines_.size();
}

void MainThreadQueue::RunOnWorker(std::function<void()> job) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([job = std::move(job), finished]() mutable {
    job();
    job = nullptr;  // release what it captured before anyone may see the worker as done
    finished->store(true, std::memory_order_release);
  });
  std::lock_guard lock(mutex_);
  workers_.push_back({std::move(thread), std::move(finished)});
}

}  // namespace fl
