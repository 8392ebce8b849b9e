#pragma once
// The component types of the particles part, for an engine's registry.

#include "platform/core/ComponentType.h"
#include "platform/particles/ParticleSystem.h"

namespace fl {

inline void RegisterParticleComponents(ComponentRegistry& registry) {
  registry.Add<ParticleSystem>();
}

}  // namespace fl
