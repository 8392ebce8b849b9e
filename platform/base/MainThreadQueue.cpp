#include "platform/base/MainThreadQueue.h"

#include <utility>

#include "platform/base/Threads.h"

namespace fl {

MainThreadQueue::MainThreadQueue() : inbox_(std::make_shared<Inbox>()) {}

MainThreadQueue::~MainThreadQueue() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Not under the lock: a worker finishing its job still has to Post.
  for (Worker& w : workers) w.thread.join();
  // Routines still queued are dropped here, on this thread, whoever else still holds a Link.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->closed = true;
    dropped.swap(inbox_->routines);
  }
}

bool MainThreadQueue::Inbox::Post(std::function<void()>& routine) {
  std::lock_guard lock(mutex);
  if (closed) return false;
  routines.push_back(std::move(routine));
  return true;
}

bool MainThreadQueue::Link::Post(std::function<void()> routine) const {
  std::shared_ptr<Inbox> inbox = inbox_.lock();
  return inbox && inbox->Post(routine);
}

void MainThreadQueue::Post(std::function<void()> routine) {
  inbox_->Post(routine);
}

size_t MainThreadQueue::Drain() {
  // Jobs may give more jobs: those wait for the next Drain, as a thread's would.
  std::vector<std::function<void()>> jobs = std::move(jobsInline_);
  jobsInline_.clear();
  for (auto& job : jobs) job();
  std::vector<std::function<void()>> batch;
  std::vector<Worker> finished;
  {
    std::lock_guard lock(inbox_->mutex);
    batch.swap(inbox_->routines);
  }
  {
    std::lock_guard lock(mutex_);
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
  std::lock_guard lock(inbox_->mutex);
  return inbox_->routines.size();
}

void MainThreadQueue::RunOnWorker(std::function<void()> job) {
  if constexpr (!kThreadsAvailable) {
    jobsInline_.push_back(std::move(job));
    return;
  }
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
