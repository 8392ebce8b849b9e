#pragma once
// The component types of the animation part, for an engine's registry.

#include "platform/animation/Animator.h"
#include "platform/core/ComponentType.h"

namespace fl {

inline void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Add<Animator>();
}

}  // namespace fl
