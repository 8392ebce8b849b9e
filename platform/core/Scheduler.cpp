/*
 * Holds delayed calls and coroutine sequences for components and runs what has come due when it is
 * handed the clock. Calls enter through Add into a sorted set and leave in RunDelayedCalls; a
 * sequence runs at once in StartSequence up to its first wait, and RunSequences resumes it from
 * then on. Both passes run code that may call back into the scheduler, so two flags hold changes
 * back: new calls wait in a side list, and ended sequences are only marked dead until Sweep.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace fl {

Scheduler::~Scheduler() {
  for (auto& r : sequences_)
    if (r.handle) r.handle.destroy();
}

void Scheduler::Add(Call call) {
  // The number is given out even to a held-back call, so after the merge it still sorts behind
  // earlier calls with the same wake time. Without it, calls with equal times would be duplicates
  // to the set and one would be dropped.
  call.order = nextOrder_++;
  // A callee that reschedules itself with no delay would otherwise be due again in the same pass,
  // and the loop would not end.
  if (runningCalls_) {
    incoming_.push_back(std::move(call));
  } else {
    calls_.insert(std::move(call));
  }
}

void Scheduler::Invoke(Component& component, const Operation& op, double wakeTime) {
  Add({wakeTime, 0, &component, Ref<Component>(&component), {}, &op, false});
}

void Scheduler::DestroyLater(Object& object, double wakeTime) {
  Add({wakeTime, 0, nullptr, {}, Ref<Object>(&object), nullptr, false});
}

void Scheduler::DestroyLater(Component& component, double wakeTime) {
  Add({wakeTime, 0, nullptr, Ref<Component>(&component), {}, nullptr, true});
}

namespace {
// Removals carry no op and so never match: CancelInvoke and Forget leave a pending DestroyLater in
// place.
bool Matches(const Component* owner, const Operation* op, const Component& who,
             std::string_view name) {
  return owner == &who && op && (name.empty() || op->name == name);
}
}  // namespace

void Scheduler::CancelInvoke(const Component& component, std::string_view op) {
  std::erase_if(calls_, [&](const Call& c) { return Matches(c.owner, c.op, component, op); });
  std::erase_if(incoming_, [&](const Call& c) { return Matches(c.owner, c.op, component, op); });
}

bool Scheduler::IsInvoking(const Component& component, std::string_view op) const {
  auto match = [&](const Call& c) { return Matches(c.owner, c.op, component, op); };
  return std::any_of(calls_.begin(), calls_.end(), match) ||
         std::any_of(incoming_.begin(), incoming_.end(), match);
}

void Scheduler::RunDelayedCalls(Engine& engine, double now) {
  runningCalls_ = true;
  while (!calls_.empty() && calls_.begin()->wake <= now) {
    // Copied and erased before it runs, since the callee may cancel calls and so erase entries of
    // this same set.
    Call call = *calls_.begin();
    calls_.erase(calls_.begin());
    if (call.op) {
      Component* c = call.target.Get();
      if (c && !c->IsDestroyed()) call.op->call(*c);
    } else if (call.destroyComponent) {
      if (Component* c = call.target.Get()) engine.Destroy(c);
    } else if (Object* o = call.destroyObject.Get()) {
      engine.Destroy(o);
    }
  }
  runningCalls_ = false;
  for (auto& c : incoming_) calls_.insert(std::move(c));
  incoming_.clear();
}

// Fixes the wake point from the clock at the moment of suspension. A WaitSeconds(0.005) made in
// frame 10 at time 2.0 sets wakeGame to 2.005 and wakeFrame to 11, so both must be reached.
void Scheduler::Arm(Running& r, const Time& time) {
  WaitRequest& req = r.handle.promise().request;
  switch (req.kind) {
    case WaitRequest::Kind::GameSeconds:
      r.wakeGame = time.time + req.seconds;
      break;
    case WaitRequest::Kind::RealSeconds:
      r.wakeReal = time.unscaledTime + req.seconds;
      break;
    case WaitRequest::Kind::Frames:
      r.wakeFrame = time.frameCount + req.frames;
      break;
    case WaitRequest::Kind::Until:
    case WaitRequest::Kind::None:
      break;
  }
  // Never resumed twice in one frame, whatever it waits for.
  r.wakeFrame = std::max(r.wakeFrame, time.frameCount + 1);
}

// The frame test comes first, so an Until predicate is not called before its first allowed frame.
// An empty predicate counts as true.
bool Scheduler::Due(const Running& r, const Time& time) const {
  if (time.frameCount < r.wakeFrame) return false;
  const WaitRequest& req = r.handle.promise().request;
  switch (req.kind) {
    case WaitRequest::Kind::GameSeconds:
      return time.time >= r.wakeGame;
    case WaitRequest::Kind::RealSeconds:
      return time.unscaledTime >= r.wakeReal;
    case WaitRequest::Kind::Until:
      return !req.until || req.until();
    case WaitRequest::Kind::Frames:
    case WaitRequest::Kind::None:
      return true;
  }
  return true;
}

void Scheduler::StartSequence(Component& component, Sequence sequence, const Time& time) {
  Sequence::Handle h = sequence.Release();
  if (!h) return;
  sequences_.push_back({&component, Ref<Component>(&component), h});
  size_t index = sequences_.size() - 1;
  // A running sequence may start another. Only the outermost call clears the flag and sweeps; an
  // inner one doing so could destroy a frame that is still executing.
  bool outer = !runningSequences_;
  runningSequences_ = true;
  h.resume();
  // The vector may have grown while the sequence ran; look the entry up again.
  Running& r = sequences_[index];
  if (r.handle.done())
    r.dead = true;
  else if (!r.dead)
    Arm(r, time);
  if (outer) {
    runningSequences_ = false;
    Sweep();
  }
}

// A sequence may stop its own component's sequences: it is marked dead, runs on to its next wait
// and is not armed again.
void Scheduler::StopSequences(const Component& component) {
  for (auto& r : sequences_)
    if (r.owner == &component) r.dead = true;
  if (!runningSequences_) Sweep();
}

void Scheduler::Forget(const Component& component) {
  CancelInvoke(component, {});
  StopSequences(component);
}

void Scheduler::RunSequences(const Time& time) {
  runningSequences_ = true;
  size_t count = sequences_.size();  // started during this pass: next frame
  for (size_t i = 0; i < count; ++i) {
    if (sequences_[i].dead) continue;
    Component* c = sequences_[i].target.Get();
    if (!c || c->IsDestroyed()) {
      sequences_[i].dead = true;
      continue;
    }
    if (!Due(sequences_[i], time)) continue;
    Sequence::Handle h = sequences_[i].handle;
    h.resume();
    Running& r = sequences_[i];
    if (h.done())
      r.dead = true;
    else if (!r.dead)
      Arm(r, time);
  }
  runningSequences_ = false;
  Sweep();
}

// Coroutine frames are destroyed only here, never while one of them is running.
void Scheduler::Sweep() {
  for (auto& r : sequences_)
    if (r.dead && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
  std::erase_if(sequences_, [](const Running& r) { return r.dead; });
}

// Leaves out dead entries, which can linger in the vector until the current pass ends.
size_t Scheduler::RunningSequences() const {
  return static_cast<size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                           [](const Running& r) { return !r.dead; }));
}

}  // namespace fl
