// The crew that shares a frame's bands among threads: every piece done once, on more than
// one thread when it has them, and nothing left running when Run returns.

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/WorkCrew.h"

namespace {

TEST(WorkCrew, DoesEveryPieceOnceAndReturnsWhenAllAreDone) {
  struct Case {
    int threads, pieces;
  };
  for (const Case c : {Case{1, 5}, {4, 0}, {4, 1}, {4, 3}, {4, 64}, {3, 1000}}) {
    fl::WorkCrew crew(c.threads);
    EXPECT_EQ(crew.Threads(), c.threads);
    for (int job = 0; job < 20; ++job) {
      std::vector<int> done(c.pieces, 0);  // written by whichever thread takes the piece
      std::vector<int> by(c.pieces, -1);
      crew.Run(c.pieces, [&](int i, int thread) {
        ++done[i];
        by[i] = thread;
      });
      for (int i = 0; i < c.pieces; ++i)
        ASSERT_EQ(done[i], 1) << c.threads << " threads, " << c.pieces << " pieces, piece " << i;
      for (int t : by) ASSERT_TRUE(t >= 0 && t < c.threads) << "thread " << t;
    }
  }
}

TEST(WorkCrew, SharesPiecesAmongItsThreads) {
  fl::WorkCrew crew(4);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::set<int> numbers;
  std::atomic<int> waiting{0};
  // Each piece waits until four are under way at once: only four threads together get past
  // it soon (a crew that runs them one after another gives up after a while).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  crew.Run(4, [&](int, int thread) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen.insert(std::this_thread::get_id());
      numbers.insert(thread);
    }
    ++waiting;
    while (waiting.load() < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  });
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3})) << "each thread tells its own number";
  EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u) << "the caller works too";
}

}  // namespace
