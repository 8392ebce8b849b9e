/*
 * Ties a component to its object and engine: enabling goes through the engine's wake and sleep
 * steps, and delayed calls and sequences go to its scheduler under this component. Apart from
 * SetEnabled and IsActiveAndEnabled, owner_ is used without a null test, so the component has to
 * belong to an object first.
 */
#include "platform/core/Component.h"

#include "platform/base/Log.h"
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace fl {

Transform& Component::GetTransform() const {
  return owner_->transform;
}
Engine& Component::GetEngine() const {
  return owner_->GetEngine();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an owner only the flag is kept; Engine::Activate reads it later.
  if (!owner_ || destroyed_) return;
  if (enabled && owner_->ActiveInHierarchy()) GetEngine().WakeComponent(*this);
  // A component whose OnEnable never ran gets no OnDisable.
  if (!enabled && enabledState_) GetEngine().SleepComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::Invoke(std::string_view op, float delay) {
  const Operation* operation = Type().FindOp(op);
  if (!operation) {
    Log::Error("Invoke(\"" + std::string(op) + "\"): " + Type().Name() +
               " has no operation of that name");
    return;
  }
  Engine& e = GetEngine();
  // The scheduler takes an absolute game time: a delay of 0.5 asked at 12.0 is due at 12.5.
  e.GetScheduler().Invoke(*this, *operation, e.GetTime().time + static_cast<double>(delay));
}

void Component::CancelInvoke(std::string_view op) {
  if (!op.empty() && !Type().FindOp(op)) {
    Log::Error("CancelInvoke(\"" + std::string(op) + "\"): " + Type().Name() +
               " has no operation of that name");
    return;
  }
  GetEngine().GetScheduler().CancelInvoke(*this, op);
}

bool Component::IsInvoking(std::string_view op) const {
  return GetEngine().GetScheduler().IsInvoking(*this, op);
}

Random& Component::Rng() {
  // The path is read at the first draw only, so renaming or moving the object later leaves the
  // stream as it is.
  if (!rng_) rng_ = GetEngine().RandomStream(Type().Name() + " " + Owner().PathName());
  return *rng_;
}

const std::string* Component::OperationNamed(const Operation* op, const char* call) const {
  if (op) return &op->name;
  Log::Error(std::string(call) + ": " + Owner().PathName() + ": " + Type().Name() +
             " registers no operation for that method (add it with .Op in its type)");
  return nullptr;
}

void Component::StartSequence(Sequence sequence) {
  if (destroyed_) return;
  Engine& e = GetEngine();
  e.GetScheduler().StartSequence(*this, std::move(sequence), e.GetTime());
}

void Component::StopAllSequences() {
  GetEngine().GetScheduler().StopSequences(*this);
}

bool Component::ContainsWorldPoint(float x, float y) const {
  return owner_->transform.ContainsWorldPoint({x, y});
}

}  // namespace fl
