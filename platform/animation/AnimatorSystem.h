#pragma once
// The frame system that steps every enabled Animator once per frame, at the end of the
// frame step (after Updates, before particles), in the order they were enabled; and the
// per-engine cache of controllers loaded by name, so that each is read, and a missing
// one reported, once.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/base/Ref.h"
#include "platform/core/Engine.h"

namespace fl {

class Animator;

class AnimatorSystem : public FrameSystem {
 public:
  void AfterUpdate(Engine& engine) override;

  void Add(Animator* animator);
  void Remove(Animator* animator);
  size_t Count() const { return animators_.size(); }

  // The controller resources/Animators/<name>.json, or null. A failure is logged the
  // first time (naming `who`, the file and the field) and remembered.
  std::shared_ptr<const AnimatorController> Load(Engine& engine, std::string_view name,
                                                 const std::string& who);

 private:
  std::vector<Animator*> animators_;
  std::vector<Ref<Animator>> stepping_;  // reused each frame
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache_;
};

}  // namespace fl
