#pragma once
// A few threads that share out the pieces of one job with the thread that hands it over,
// which works on it too and returns once every piece is done: a frame drawn on the CPU as
// bands of rows at once. Pieces are taken in turn by whoever is free, so a band that is
// slow to draw (where a bang is) holds up no one else.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fl {

class WorkCrew {
 public:
  // `threads` working on a job, the caller's included: 1 runs everything on the caller, as
  // does any number in a build without threads (platform/base/Threads.h).
  explicit WorkCrew(int threads);
  // Waits for nothing: a job is always finished before Run returns.
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // task(i, thread) for every i in [0, pieces), each once, on any of the crew's threads;
  // `thread` tells which (0 the caller's, up to Threads() - 1), so that a task can use what
  // that thread keeps for itself. Returns when all have returned. One job at a time, from
  // one thread.
  using Task = std::function<void(int piece, int thread)>;
  void Run(int pieces, const Task& task);

  // Threads worth drawing with on this machine: its cores, up to a few (more bands than
  // that cost more in each band's own work than they share out).
  static int ForThisMachine();

 private:
  void Help(int thread);
  void TakePieces(const Task& task, int pieces, int thread);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const Task* task_ = nullptr;
  int pieces_ = 0;
  uint64_t job_ = 0;  // counts the jobs handed over
  int helping_ = 0;   // helpers still on the current job
  bool stopping_ = false;
  std::atomic<int> next_{0};
  std::vector<std::thread> helpers_;  // last: they start once everything above is made
};

}  // namespace fl
