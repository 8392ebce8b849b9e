#include "platform/animation/AnimatorSystem.h"

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/base/Log.h"

namespace fl {

void AnimatorSystem::AfterUpdate(Engine& engine) {
  // Animations may show and hide objects, which enables and disables animators: step a
  // copy, and skip any that went away or were switched off on the way.
  stepping_.assign(animators_.begin(), animators_.end());
  const Time& time = engine.GetTime();
  for (const Ref<Animator>& r : stepping_) {
    Animator* a = r.Get();
    if (!a || !a->IsActiveAndEnabled()) continue;
    a->Tick(a->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
  }
}

void AnimatorSystem::Add(Animator* animator) {
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end())
    animators_.push_back(animator);
}

void AnimatorSystem::Remove(Animator* animator) {
  auto it = std::find(animators_.begin(), animators_.end(), animator);
  if (it != animators_.end()) animators_.erase(it);
}

std::shared_ptr<const AnimatorController> AnimatorSystem::Load(Engine& engine,
                                                               std::string_view name,
                                                               const std::string& who) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  DocErrors errors;
  std::shared_ptr<const AnimatorController> controller =
      AnimatorController::Load(engine, name, errors);
  if (!controller) Log::Error(who + ": Animator: " + ErrorText(errors));
  cache_.emplace(std::string(name), controller);
  return controller;
}

}  // namespace fl
