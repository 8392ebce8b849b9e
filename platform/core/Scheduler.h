#pragma once
// Delayed calls by name, delayed removals and timed sequences, all in one place so that
// their order is defined: calls are kept sorted by (wake time, scheduling order), so two
// calls due at the same moment run in the order they were scheduled.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/core/Sequence.h"

namespace fl {

class Component;
class Engine;
class Object;
struct Operation;
struct Time;

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void Invoke(Component& component, const Operation& op, double wakeTime);
  void CancelInvoke(const Component& component, std::string_view op);  // "" = all
  bool IsInvoking(const Component& component, std::string_view op) const;
  void DestroyLater(Object& object, double wakeTime);
  void DestroyLater(Component& component, double wakeTime);

  void StartSequence(Component& component, Sequence sequence, const Time& time);
  void StopSequences(const Component& component);
  // Everything that belongs to a component that is going away.
  void Forget(const Component& component);

  // Runs the calls that are due at `now`; calls scheduled meanwhile wait for a later frame.
  void RunDelayedCalls(Engine& engine, double now);
  // Resumes each due sequence once.
  void RunSequences(const Time& time);

  size_t PendingCalls() const { return calls_.size() + incoming_.size(); }
  size_t RunningSequences() const;

 private:
  struct Call {
    double wake;
    uint64_t order;
    const Component* owner;  // identity only; `target` says whether it is still alive
    Ref<Component> target;
    Ref<Object> destroyObject;
    const Operation* op;  // null for removals
    bool destroyComponent;
    bool operator<(const Call& o) const { return wake != o.wake ? wake < o.wake : order < o.order; }
  };
  struct Running {
    const Component* owner;
    Ref<Component> target;
    Sequence::Handle handle;
    double wakeGame = 0, wakeReal = 0;
    int64_t wakeFrame = 0;
    bool dead = false;
  };

  void Add(Call call);
  void Arm(Running& r, const Time& time);
  bool Due(const Running& r, const Time& time) const;
  void Sweep();

  std::set<Call> calls_;
  std::vector<Call> incoming_;  // scheduled while calls were being run
  bool runningCalls_ = false;
  uint64_t nextOrder_ = 0;
  std::vector<Running> sequences_;
  bool runningSequences_ = false;
};

}  // namespace fl
