#pragma once
// Timed sequences: C++20 coroutines resumed only by the engine's scheduler, at most once
// per frame. A sequence is written as a member coroutine of a component:
//
//   fl::Sequence Controller::countDown() {
//     for (int i = 0; i < 25; ++i) {
//       co_await fl::WaitSeconds(0.005f);
//       ...
//     }
//   }
//
// and started with StartSequence(countDown()). It ends when its component is removed.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace fl {

// What a suspended sequence waits for, as requested; the scheduler turns the relative
// amounts into absolute times when the sequence suspends.
struct WaitRequest {
  enum class Kind { None, GameSeconds, RealSeconds, Frames, Until };
  Kind kind = Kind::None;
  double seconds = 0.0;
  int64_t frames = 0;
  std::function<bool()> until;
};

class Sequence {
 public:
  struct promise_type {
    WaitRequest request;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Game code does not throw; a throw inside a sequence is a programming error.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { h.promise().request = std::move(request); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (stands still while the time scale is 0).
inline detail::WaitAwaiter WaitSeconds(float seconds) {
  return {{WaitRequest::Kind::GameSeconds, static_cast<double>(seconds), 0, {}}};
}
// Waits `seconds` of unscaled time.
inline detail::WaitAwaiter WaitRealSeconds(float seconds) {
  return {{WaitRequest::Kind::RealSeconds, static_cast<double>(seconds), 0, {}}};
}
// Resumes on the next frame.
inline detail::WaitAwaiter NextFrame() {
  return {{WaitRequest::Kind::Frames, 0.0, 1, {}}};
}
// Resumes on the first frame on which `ready` answers true (checked once per frame).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> ready) {
  return {{WaitRequest::Kind::Until, 0.0, 0, std::move(ready)}};
}
// Waits for an asynchronous platform task (anything with IsDone()); its completion is
// delivered on the main thread, so the check is race-free.
template <class Task>
detail::WaitAwaiter WaitFor(Task task) {
  return WaitUntil([task = std::move(task)] { return task.IsDone(); });
}

}  // namespace fl
