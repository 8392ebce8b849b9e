#pragma once
// A result that a worker thread computes and the main thread receives. RunAsync starts the work
// on a worker thread; the task becomes done, and its Then routines run, inside
// MainThreadQueue::Drain on the main thread, so game code reads IsDone()/Result() without locks
// and a task never changes in the middle of a frame.
//
// AsyncTask is a cheap shared handle: copies see the same task, and dropping every copy before
// the work ends is safe (Then routines already registered still run; the result is released
// after them). The result, and the Then routines with what they hold, are only ever released on
// the main thread: the worker hands everything over when it posts and keeps nothing. A task may
// outlive its queue (an engine that has gone): it stays as it was, and Then routines given to it
// afterwards never run. T must be copyable and not void; use bool for work that only succeeds or
// fails.

#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/MainThreadQueue.h"

namespace fl {

template <class T>
class AsyncTask {
  static_assert(!std::is_void_v<T>, "AsyncTask<void> is not supported; return a bool instead");

 public:
  // An empty task: never done, Then routines never run.
  AsyncTask() = default;

  // Main thread.
  bool IsDone() const { return state_ && state_->done; }
  // Main thread; only once IsDone().
  const T& Result() const {
    assert(IsDone() && "AsyncTask::Result() read before the task finished");
    return *state_->result;
  }
  // Main thread. Runs then(result) on the main thread once the task is done: during the Drain
  // that completes it, or at the next Drain if it is done already. Never, once the queue is gone.
  void Then(std::function<void(const T&)> then) {
    if (!state_) return;
    if (!state_->done) {
      state_->thens.push_back(std::move(then));
      return;
    }
    state_->queue.Post([state = state_, then = std::move(then)] { then(*state->result); });
  }
  // Main thread. A task that becomes done with next(result) as its result, on the main thread,
  // in the same Drain as this one (or the next, if this one is done already): a second step
  // that needs no worker of its own. Empty when this task is.
  template <class U>
  AsyncTask<U> ThenTask(std::function<U(const T&)> next) {
    if (!state_) return {};
    auto chained = std::make_shared<typename AsyncTask<U>::State>(state_->queue);
    Then([chained, next = std::move(next)](const T& result) {
      chained->result.emplace(next(result));
      chained->done = true;
      auto thens = std::move(chained->thens);
      chained->thens.clear();
      for (auto& then : thens) then(*chained->result);
    });
    return AsyncTask<U>(std::move(chained));
  }

 private:
  struct State {
    explicit State(MainThreadQueue::Link q) : queue(std::move(q)) {}
    MainThreadQueue::Link queue;
    // Touched only on the main thread.
    bool done = false;
    std::optional<T> result;
    std::vector<std::function<void(const T&)>> thens;
  };

  explicit AsyncTask(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;

  template <class U>
  friend class AsyncTask;
  template <class U>
  friend AsyncTask<U> RunAsync(MainThreadQueue& queue, std::function<U()> work);
};

// Main thread. Runs work on a worker thread owned by queue; work must not throw and must not
// touch game state. The queue must outlive the call's work (its destructor waits for it).
template <class T>
AsyncTask<T> RunAsync(MainThreadQueue& queue, std::function<T()> work) {
  using State = typename AsyncTask<T>::State;
  auto state = std::make_shared<State>(queue.GetLink());
  queue.RunOnWorker([&queue, state, work = std::move(work)]() mutable {
    T result = work();
    // Everything goes with the routine, which the main thread runs or drops.
    queue.Post([state = std::move(state), result = std::move(result)]() mutable {
      state->result.emplace(std::move(result));
      state->done = true;
      auto thens = std::move(state->thens);
      state->thens.clear();
      for (auto& then : thens) then(*state->result);
    });
  });
  return AsyncTask<T>(std::move(state));
}

namespace detail {
template <class F>
struct IsStdFunction : std::false_type {};
template <class R>
struct IsStdFunction<std::function<R()>> : std::true_type {};
}  // namespace detail

// The same for any callable, so callers need not spell out T: RunAsync(queue, [] { return 1; }).
template <class F>
requires(!detail::IsStdFunction<std::decay_t<F>>::value &&
         std::is_invocable_v<F&>) auto RunAsync(MainThreadQueue& queue, F&& work)
    -> AsyncTask<std::invoke_result_t<F&>> {
  return RunAsync<std::invoke_result_t<F&>>(
      queue, std::function<std::invoke_result_t<F&>()>(std::forward<F>(work)));
}

}  // namespace fl
