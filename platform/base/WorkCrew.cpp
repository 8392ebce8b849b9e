/*
 * Shares a job out through one atomic counter: Run publishes the task under the mutex and wakes
 * the helpers, every thread draws piece numbers until none are left, and the last helper to finish
 * lets Run return.
 */
#include "platform/base/WorkCrew.h"

#include <algorithm>

#include "platform/base/Threads.h"

namespace fl {

WorkCrew::WorkCrew(int threads) {
  if constexpr (!kThreadsAvailable) threads = 1;
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { Help(i); });
}

WorkCrew::~WorkCrew() {
  {
    // Under the lock, so a helper about to sleep cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

int WorkCrew::ForThisMachine() {
  constexpr int kMost = 4;
  if constexpr (!kThreadsAvailable) return 1;
  // hardware_concurrency may give 0 for unknown, which becomes 1.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMost);
}

void WorkCrew::TakePieces(const Task& task, int pieces, int thread) {
  // Each thread overshoots once: 3 pieces on 2 threads leave next_ at 5.
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < pieces;
       i = next_.fetch_add(1, std::memory_order_relaxed))
    task(i, thread);
}

void WorkCrew::Run(int pieces, const Task& task) {
  if (helpers_.empty() || pieces <= 1) {
    for (int i = 0; i < pieces; ++i) task(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    pieces_ = pieces;
    next_.store(0, std::memory_order_relaxed);
    // Helpers that get no piece count too: until each reports back, it could still use the task or
    // advance next_.
    helping_ = static_cast<int>(helpers_.size());
    ++job_;
  }
  wake_.notify_all();
  TakePieces(task, pieces, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return helping_ == 0; });
  task_ = nullptr;
}

void WorkCrew::Help(int thread) {
  uint64_t seen = 0;
  for (;;) {
    const Task* task = nullptr;
    int pieces = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The job number keeps a helper from taking one job twice, and shows it a job announced
      // before it waited.
      wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
      if (stopping_) return;
      seen = job_;
      task = task_;
      pieces = pieces_;
    }
    TakePieces(*task, pieces, thread);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--helping_ == 0) done_.notify_one();
  }
}

}  // namespace fl
