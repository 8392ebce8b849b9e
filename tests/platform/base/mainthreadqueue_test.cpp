#include "platform/base/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/AsyncTask.h"

namespace {

using fl::AsyncTask;
using fl::MainThreadQueue;
using fl::RunAsync;

// Waits (without a deadline: a hang is the failure) until a worker has posted.
void WaitForPending(const MainThreadQueue& q, size_t count) {
  while (q.Pending() < count) std::this_thread::yield();
}

TEST(MainThreadQueue, DrainRunsRoutinesInPostingOrderOnTheCallingThread) {
  MainThreadQueue q;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 5; ++i) {
    q.Post([&, i] {
      // The vectors need no lock: the routines run inside Drain on the test's own thread.
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(q.Pending(), 5u);
  EXPECT_EQ(q.Drain(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(q.Drain(), 0u);
}

TEST(MainThreadQueue, PostsFromManyThreadsAllArriveAndKeepEachThreadsOrder) {
  MainThreadQueue q;
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  // Holds the posters back until all eight exist, so that their posts overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      // Posters only enqueue; seen[t] is written by the draining thread, so it needs no lock. t
      // and i are captured by value because both change or end before the routine runs.
      for (int i = 0; i < kEach; ++i) q.Post([&, t, i] { seen[t].push_back(i); });
    });
  }
  go = true;
  // Counts up to 8 * 2000 = 16000 routines. A lost post would keep the loop below from ending, and
  // a duplicated one would show in the size or order checks.
  size_t ran = 0;
  // Drain while they post: batches split at arbitrary points.
  while (ran < size_t{kThreads} * kEach) ran += q.Drain();
  for (auto& p : posters) p.join();
  EXPECT_EQ(q.Drain(), 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t{kEach});
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(MainThreadQueue, RoutinesPostedWhileDrainingWaitForTheNextDrain) {
  MainThreadQueue q;
  std::vector<std::string> log;
  q.Post([&] {
    log.push_back("a");
    // Posted from inside Drain, so it lands behind "b" and outside the current batch: the first
    // Drain reports 2 and the second reports 1.
    q.Post([&] { log.push_back("c"); });
  });
  q.Post([&] { log.push_back("b"); });
  EXPECT_EQ(q.Drain(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(q.Drain(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AsyncTask, ResultAppearsOnlyDuringDrainOnTheMainThread) {
  MainThreadQueue q;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread::id workThread;
  // The work blocks on the future, so the first Drain below is certain to find the task
  // unfinished.
  AsyncTask<int> task = RunAsync<int>(q, std::function<int()>([&] {
                                        released.wait();
                                        workThread = std::this_thread::get_id();
                                        return 42;
                                      }));
  std::vector<std::string> log;
  const std::thread::id mainThread = std::this_thread::get_id();
  task.Then([&](const int& v) {
    log.push_back("then " + std::to_string(v));
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
  });
  q.Drain();
  EXPECT_FALSE(task.IsDone());

  release.set_value();
  WaitForPending(q, 1);
  // Finished on the worker, but not done until the main thread drains.
  EXPECT_FALSE(task.IsDone());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(q.Drain(), 1u);
  EXPECT_NE(workThread, mainThread);
  ASSERT_TRUE(task.IsDone());
  EXPECT_EQ(task.Result(), 42);
  EXPECT_EQ(log, (std::vector<std::string>{"then 42"}));

  // Registered after completion: runs at the next Drain, not at once.
  AsyncTask<int> copy = task;
  // The copy shares its state with task, so a routine registered through it still receives 42.
  copy.Then([&](const int& v) { log.push_back("late " + std::to_string(v)); });
  EXPECT_EQ(log.size(), 1u);
  q.Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"then 42", "late 42"}));
}

TEST(AsyncTask, ThenRoutinesRunOnTheDrainingThreadInRegistrationOrder) {
  MainThreadQueue q;
  auto task = RunAsync(q, [] { return std::string("fetched"); });
  std::vector<std::string> log;
  std::vector<std::thread::id> ids;
  // The worker may finish before, during or after these registrations. The outcome is the same,
  // since nothing is delivered until Drain.
  for (int i = 0; i < 3; ++i) {
    task.Then([&, i](const std::string& r) {
      log.push_back(r + std::to_string(i));
      ids.push_back(std::this_thread::get_id());
    });
  }
  WaitForPending(q, 1);
  q.Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"fetched0", "fetched1", "fetched2"}));
  for (auto id : ids) EXPECT_EQ(id, std::this_thread::get_id());
}

// Under the address sanitizer: no use after free and no leak when the handle goes first, or when
// the queue goes while work is still running.
TEST(AsyncTask, DroppingTheTaskOrTheQueueEarlyIsSafe) {
  // Counts owners: each work routine holds a copy, so a final count of 1 shows that both were
  // destroyed.
  auto payload = std::make_shared<int>(5);
  {
    MainThreadQueue q;
    bool ran = false;
    {
      auto task = RunAsync(q, [payload] { return std::vector<int>(1000, *payload); });
      task.Then([&](const std::vector<int>& v) { ran = v.size() == 1000; });
    }
    WaitForPending(q, 1);
    q.Drain();
    EXPECT_TRUE(ran);  // registered routines still run; nothing else holds the result
  }
  {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto q = std::make_unique<MainThreadQueue>();
    auto task = RunAsync(*q, [released, payload] {
      released.wait();
      return *payload;
    });
    // The release has to come from another thread, because q.reset() blocks this one until the
    // worker ends.
    std::thread late([&] {
      std::this_thread::yield();
      release.set_value();
    });
    q.reset();  // waits for the worker; its completion is dropped with the queue
    late.join();
    EXPECT_FALSE(task.IsDone());
  }
  EXPECT_EQ(payload.use_count(), 1);
}

// A finished task kept past its engine's queue (a menu holding on to a fetch): Then must not
// post into the queue that is gone. A new queue is likely to get the old one's memory, so
// nothing may turn up there either.
TEST(AsyncTask, ThenAfterTheQueueIsGoneRunsNothing) {
  auto q = std::make_unique<MainThreadQueue>();
  auto task = RunAsync(*q, [] { return 7; });
  WaitForPending(*q, 1);
  q->Drain();
  ASSERT_TRUE(task.IsDone());
  q.reset();
  auto fresh = std::make_unique<MainThreadQueue>();
  bool ran = false;
  task.Then([&](const int&) { ran = true; });
  EXPECT_EQ(fresh->Pending(), 0u);
  fresh->Drain();
  EXPECT_FALSE(ran);
  EXPECT_EQ(task.Result(), 7);  // still readable
}

// What a task computes may hold things only the main thread may let go of (engine objects,
// textures). The worker must keep nothing of it: here it is held up after its work, until the
// main thread has taken the result and dropped the task.
TEST(AsyncTask, TheResultIsReleasedOnTheMainThread) {
  struct Probe {
    explicit Probe(std::thread::id* where) : diedOn(where) {}
    std::thread::id* diedOn;
    ~Probe() { *diedOn = std::this_thread::get_id(); }
  };
  // The worker lets go of its work only once the gate opens; only the work holds the gate.
  struct Gate {
    explicit Gate(std::shared_future<void> o) : open(std::move(o)) {}
    std::shared_future<void> open;
    ~Gate() { open.wait(); }
  };
  std::thread::id diedOn;
  std::promise<void> open;
  auto q = std::make_unique<MainThreadQueue>();
  {
    auto task = RunAsync(*q, [gate = std::make_shared<Gate>(open.get_future().share()), &diedOn] {
      return std::make_shared<Probe>(&diedOn);
    });
    WaitForPending(*q, 1);
    q->Drain();
    ASSERT_TRUE(task.IsDone());
  }
  open.set_value();
  q.reset();  // the worker has finished
  EXPECT_EQ(diedOn, std::this_thread::get_id());
}

TEST(AsyncTask, EmptyTaskIsNeverDone) {
  AsyncTask<int> task;
  EXPECT_FALSE(task.IsDone());
  // With no work behind it, an empty task must never call the routine.
  task.Then([](const int&) { ADD_FAILURE() << "an empty task has nothing to report"; });
}

TEST(MainThreadQueue, ManyWorkersAreReapedAsTheyFinish) {
  MainThreadQueue q;
  int sum = 0;
  for (int i = 1; i <= 100; ++i) {
    // The handle is a temporary that dies at the end of this statement, so delivery can't depend
    // on the caller keeping it. The results add up to 100 * 101 / 2 = 5050, which ends the loop
    // below only once every routine has run.
    RunAsync(q, [i] { return i; }).Then([&](const int& v) { sum += v; });
  }
  while (sum < 5050) q.Drain();
  EXPECT_EQ(sum, 5050);
}

}  // namespace
